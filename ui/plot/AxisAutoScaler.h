#pragma once

#include <QList>
#include <QPointer>

#include <Qt>

class QValueAxis;
class QXYSeries;

namespace kvo::ui {

// Fits a value axis round the points of the series drawn against it, with bounds on whole steps
// of 1, 2 or 5 times a power of ten and about eight steps across the data.
class AxisAutoScaler
{
public:
    struct Range
    {
        double min = 0;
        double max = 0;
        double step = 0;
    };

    // Vertical reads the y values of the series, horizontal their x values.
    explicit AxisAutoScaler(QValueAxis *axis, Qt::Orientation orientation = Qt::Vertical);

    void addSeries(QXYSeries *series);
    // Sets the axis round every finite point of the visible series; without one it stays as it is.
    void rescale() const;

    // The bounds round min to max; an empty span is widened by half its value (0.5 round 0).
    static Range niceRange(double min, double max, int maxSteps = 8);

private:
    QPointer<QValueAxis> m_axis; // owned by the chart
    Qt::Orientation m_orientation;
    QList<QPointer<QXYSeries>> m_series;
};

} // namespace kvo::ui

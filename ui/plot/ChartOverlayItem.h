#pragma once

#include <QGraphicsObject>
#include <QPointer>

class QChart;
class QValueAxis;

namespace kvo::ui {

// The base of what we draw over a chart's plot area in the values of two of its value axes
// (markers, the tracker, step runs). It is a child item of the chart and follows it: a new plot
// area or a new range of either axis redraws it where the values now lie. Painting is clipped
// to the plot area. GUI thread only.
class ChartOverlayItem : public QGraphicsObject
{
    Q_OBJECT
public:
    // The chart takes the item as its child; the axes are the chart's.
    ChartOverlayItem(QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis);
    ~ChartOverlayItem() override;

    QRectF boundingRect() const override;

    // The plot area in chart (and item) coordinates.
    QRectF plotArea() const;
    // A value of the two axes to chart coordinates, and back; a collapsed axis maps to its
    // left or bottom edge.
    QPointF toPosition(const QPointF &value) const;
    QPointF toValue(const QPointF &position) const;

protected:
    QChart *chart() const;

private:
    void onGeometryChanged();

    QPointer<QChart> m_chart;     // our parent item
    QPointer<QValueAxis> m_xAxis; // owned by the chart
    QPointer<QValueAxis> m_yAxis;
    QRectF m_bounds; // the plot area as the scene last learnt it
};

} // namespace kvo::ui

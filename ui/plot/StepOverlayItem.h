#pragma once

#include "ui/plot/ChartOverlayItem.h"

#include <QLineF>
#include <QList>
#include <QPen>
#include <QPointF>

namespace kvo::ui {

// A stepped curve: each sample's value holds until the next sample, where a vertical step leads to
// the next value, and the band between each level and zero is filled with a light shade of the
// pen's colour, so that a level and every change of it can be read even when the value changes
// at almost every sample. It draws the samples it was last given, which should be the visible
// window only.
class StepOverlayItem : public ChartOverlayItem
{
    Q_OBJECT
public:
    StepOverlayItem(QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis);
    ~StepOverlayItem() override;

    void setSamples(const QList<QPointF> &samples);
    QList<QPointF> samples() const { return m_samples; }
    void setPen(const QPen &pen);
    QPen pen() const { return m_pen; }

    // The curve's horizontal runs and vertical steps, in values, in the order drawn. Samples
    // whose value is not a number break the curve.
    static QList<QLineF> steps(const QList<QPointF> &samples);
    // What is drawn: the steps in chart coordinates, cut to the plot area.
    QList<QLineF> lines() const;
    // The filled bands under the horizontal runs, down to zero, cut to the plot area.
    QList<QRectF> bands() const;
    // The bands' colour: the pen's, mostly transparent.
    QColor bandColor() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QList<QPointF> m_samples;
    QPen m_pen;
};

} // namespace kvo::ui

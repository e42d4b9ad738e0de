#pragma once

#include "ui/ChartOverlayItem.h"

#include <QLineF>
#include <QList>
#include <QPen>
#include <QPointF>

namespace kvo::ui {

// A stepped curve without its vertical steps: one line per pair of consecutive samples of equal
// value, so every change of value shows as a gap. It draws the samples it was last given, which
// should be the visible window only.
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

    // The runs between consecutive samples of equal value, in values.
    static QList<QLineF> runs(const QList<QPointF> &samples);
    // What is drawn: the runs in chart coordinates, cut to the plot area.
    QList<QLineF> lines() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QList<QPointF> m_samples;
    QPen m_pen;
};

} // namespace kvo::ui

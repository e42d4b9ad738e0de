/*
 * Draws the flat stretches of a sample series as horizontal lines over a chart. runs keeps each
 * pair of neighbouring samples with equal y, lines maps them to chart positions and clips them to
 * the plot area, and paint draws them antialiased with the set pen. setSamples and setPen both
 * repaint through update().
 */
#include "ui/StepOverlayItem.h"

#include <QPainter>

#include <algorithm>

namespace kvo::ui {

StepOverlayItem::StepOverlayItem(QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis)
    : ChartOverlayItem(chart, xAxis, yAxis)
{
}

StepOverlayItem::~StepOverlayItem() = default;

void StepOverlayItem::setSamples(const QList<QPointF> &samples)
{
    m_samples = samples;
    update();
}

void StepOverlayItem::setPen(const QPen &pen)
{
    m_pen = pen;
    update();
}

QList<QLineF> StepOverlayItem::runs(const QList<QPointF> &samples)
{
    QList<QLineF> result;
    for (qsizetype i = 1; i < samples.size(); ++i) {
        // Samples (0,1), (1,1), (2,2) give one run, from (0,1) to (1,1).
        if (samples[i - 1].y() == samples[i].y())
            result.append(QLineF(samples[i - 1], samples[i]));
    }
    return result;
}

QList<QLineF> StepOverlayItem::lines() const
{
    const QRectF area = plotArea();
    QList<QLineF> result;
    for (const QLineF &run : runs(m_samples)) {
        const QPointF from = toPosition(run.p1());
        const QPointF to = toPosition(run.p2());
        const qreal y = from.y();
        // Either x order works; a run from x 50 to 300 in an area spanning 100 to 250 is cut to
        // 100 to 250.
        const qreal left = std::max(std::min(from.x(), to.x()), area.left());
        const qreal right = std::min(std::max(from.x(), to.x()), area.right());
        // Runs above or below the area, or wholly left or right of it, are dropped.
        if (y < area.top() || y > area.bottom() || left > right)
            continue;
        result.append(QLineF(left, y, right, y));
    }
    return result;
}

void StepOverlayItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    painter->drawLines(lines());
}

} // namespace kvo::ui

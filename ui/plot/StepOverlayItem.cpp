/*
 * Draws samples as a step curve over the chart: each level holds until the next sample's x, then
 * jumps. steps() turns samples into horizontal runs and vertical jumps in axis values; lines()
 * maps them to chart coordinates and clips them to the plot area; bands() tints the area between
 * each run and the zero line. paint() draws the bands first, so the lines lie on top; setSamples()
 * and setPen() repaint.
 */
#include "ui/plot/StepOverlayItem.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kvo::ui {

namespace {

// How much of the pen's colour shows in the bands: enough to tell a level from zero at a glance,
// little enough for the curves drawn across them.
constexpr int BAND_ALPHA = 60;

bool finite(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

} // namespace

StepOverlayItem::StepOverlayItem(QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis)
    : ChartOverlayItem(chart, xAxis, yAxis)
{}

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

QColor StepOverlayItem::bandColor() const
{
    QColor color = m_pen.color();
    color.setAlpha(BAND_ALPHA);
    return color;
}

// Example: samples (0, 1) and (2, 3) give the run (0, 1) to (2, 1) and the jump (2, 1) to (2, 3).
// A pair holding a non-finite point adds nothing, leaving a gap.
QList<QLineF> StepOverlayItem::steps(const QList<QPointF> &samples)
{
    QList<QLineF> result;
    for (qsizetype i = 1; i < samples.size(); ++i) {
        const QPointF &from = samples[i - 1];
        const QPointF &to = samples[i];
        if (!finite(from) || !finite(to))
            continue;
        result.append(QLineF(from, QPointF(to.x(), from.y())));
        if (to.y() != from.y())
            result.append(QLineF(QPointF(to.x(), from.y()), to));
    }
    return result;
}

QList<QLineF> StepOverlayItem::lines() const
{
    const QRectF area = plotArea();
    QList<QLineF> result;
    for (const QLineF &step : steps(m_samples)) {
        const QPointF from = toPosition(step.p1());
        const QPointF to = toPosition(step.p2());
        // Runs and jumps are clipped by hand against the plot area; a run reduced to a single
        // point is kept, a jump of zero length is not.
        if (from.y() == to.y()) {
            const qreal left = std::max(std::min(from.x(), to.x()), area.left());
            const qreal right = std::min(std::max(from.x(), to.x()), area.right());
            if (from.y() >= area.top() && from.y() <= area.bottom() && left <= right)
                result.append(QLineF(left, from.y(), right, from.y()));
        } else {
            const qreal top = std::max(std::min(from.y(), to.y()), area.top());
            const qreal bottom = std::min(std::max(from.y(), to.y()), area.bottom());
            if (from.x() >= area.left() && from.x() <= area.right() && top < bottom)
                result.append(from.y() < to.y() ? QLineF(from.x(), top, from.x(), bottom)
                                                : QLineF(from.x(), bottom, from.x(), top));
        }
    }
    return result;
}

QList<QRectF> StepOverlayItem::bands() const
{
    const QRectF area = plotArea();
    // Clamping keeps bands reaching the plot edge when zero lies outside the visible y range.
    const qreal zero = std::clamp(toPosition(QPointF(0, 0)).y(), area.top(), area.bottom());
    QList<QRectF> result;
    for (const QLineF &step : steps(m_samples)) {
        // Jumps enclose no area, so only runs get a band.
        if (step.p1().y() != step.p2().y())
            continue;
        // normalized() is needed because a level below zero lies beneath the zero line.
        QRectF band = QRectF(toPosition(step.p1()), QPointF(toPosition(step.p2()).x(), zero)).normalized();
        band = band.intersected(area);
        if (!band.isEmpty())
            result.append(band);
    }
    return result;
}

void StepOverlayItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(bandColor());
    for (const QRectF &band : bands())
        painter->drawRect(band);
    // Set after the bands, so only the lines are antialiased.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawLines(lines());
}

} // namespace kvo::ui

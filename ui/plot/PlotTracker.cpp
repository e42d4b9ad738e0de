/*
 * Draws the axis values under the mouse as text beside the cursor. Hover events feed track(),
 * which stores the position in m_mouse; text() and textRect() derive what to show and where from
 * that position, and paint() draws it. The item takes no mouse buttons, so hovering is its only
 * input.
 */
#include "ui/plot/PlotTracker.h"

#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>

#include <algorithm>

namespace kvo::ui {

namespace {

constexpr qreal MARGIN = 5;

} // namespace

PlotTracker::PlotTracker(QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis)
    : ChartOverlayItem(chart, xAxis, yAxis)
{
    // Without this the scene sends the item no hover events, and the text never appears.
    setAcceptHoverEvents(true);
}

PlotTracker::~PlotTracker() = default;

QString PlotTracker::text() const
{
    if (!m_mouse || !plotArea().contains(*m_mouse))
        return {};
    const QPointF value = toValue(*m_mouse);
    return QStringLiteral("%1, %2").arg(value.x(), 0, 'f', 4).arg(value.y(), 0, 'f', 4);
}

QRectF PlotTracker::textRect() const
{
    const QString shown = text();
    if (shown.isEmpty())
        return {};
    const QRectF area = plotArea();
    QRectF rect(QPointF(), QFontMetricsF(chart()->font()).size(Qt::TextSingleLine, shown));
    // The right and bottom limits are applied before the left and top ones, so text wider or
    // taller than the plot area sticks to its left or top edge. Example: cursor at (100, 200) and
    // text 80 by 14 gives x 105 to 185, y 181 to 195.
    rect.moveBottomLeft(*m_mouse + QPointF(MARGIN, -MARGIN));
    rect.moveRight(std::min(rect.right(), area.right() - MARGIN));
    rect.moveBottom(std::min(rect.bottom(), area.bottom() - MARGIN));
    rect.moveLeft(std::max(rect.left(), area.left() + MARGIN));
    rect.moveTop(std::max(rect.top(), area.top() + MARGIN));
    return rect;
}

void PlotTracker::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF rect = textRect();
    if (rect.isEmpty())
        return;
    painter->setFont(chart()->font());
    painter->setPen(Qt::black);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text());
}

void PlotTracker::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    track(event->pos());
}

void PlotTracker::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    track(event->pos());
}

void PlotTracker::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    track(std::nullopt);
}

void PlotTracker::track(const std::optional<QPointF> &position)
{
    update(textRect()); // where the text was
    m_mouse = position;
    // Repainting both old and new rectangles erases the stale text and draws the fresh one.
    update(textRect());
}

} // namespace kvo::ui

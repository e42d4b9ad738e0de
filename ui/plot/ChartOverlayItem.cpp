#include "ui/plot/ChartOverlayItem.h"

#include <QChart>
#include <QValueAxis>

namespace kvo::ui {

namespace {

// Above the chart's own items (grid, axes, series, legend).
constexpr qreal OVERLAY_Z = 100;

// Where value lies between min and max, 0 to 1; a collapsed range gives 0.
qreal fraction(qreal value, qreal min, qreal max)
{
    return max > min ? (value - min) / (max - min) : 0.0;
}

} // namespace

ChartOverlayItem::ChartOverlayItem(QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis)
    : QGraphicsObject(chart)
    , m_chart(chart)
    , m_xAxis(xAxis)
    , m_yAxis(yAxis)
    , m_bounds(chart->plotArea())
{
    setZValue(OVERLAY_Z);
    setAcceptedMouseButtons(Qt::NoButton); // clicks go to the chart beneath
    setFlag(ItemClipsToShape);
    connect(chart, &QChart::plotAreaChanged, this, &ChartOverlayItem::onGeometryChanged);
    connect(xAxis, &QValueAxis::rangeChanged, this, &ChartOverlayItem::onGeometryChanged);
    connect(yAxis, &QValueAxis::rangeChanged, this, &ChartOverlayItem::onGeometryChanged);
}

ChartOverlayItem::~ChartOverlayItem() = default;

QRectF ChartOverlayItem::boundingRect() const
{
    return m_bounds;
}

QChart *ChartOverlayItem::chart() const
{
    return m_chart;
}

QRectF ChartOverlayItem::plotArea() const
{
    return m_chart ? m_chart->plotArea() : QRectF();
}

QPointF ChartOverlayItem::toPosition(const QPointF &value) const
{
    if (!m_xAxis || !m_yAxis)
        return {};
    const QRectF area = plotArea();
    return {area.left() + fraction(value.x(), m_xAxis->min(), m_xAxis->max()) * area.width(),
            area.bottom() - fraction(value.y(), m_yAxis->min(), m_yAxis->max()) * area.height()};
}

QPointF ChartOverlayItem::toValue(const QPointF &position) const
{
    if (!m_xAxis || !m_yAxis)
        return {};
    const QRectF area = plotArea();
    const qreal x = area.width() > 0 ? (position.x() - area.left()) / area.width() : 0.0;
    const qreal y = area.height() > 0 ? (area.bottom() - position.y()) / area.height() : 0.0;
    return {m_xAxis->min() + x * (m_xAxis->max() - m_xAxis->min()),
            m_yAxis->min() + y * (m_yAxis->max() - m_yAxis->min())};
}

// The scene must learn of a new bounding rectangle before boundingRect() returns it, so that the
// area left behind is repainted too.
void ChartOverlayItem::onGeometryChanged()
{
    prepareGeometryChange();
    m_bounds = plotArea();
    update();
}

} // namespace kvo::ui

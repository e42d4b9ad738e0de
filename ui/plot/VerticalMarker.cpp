#include "ui/plot/VerticalMarker.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace kvo::ui {

namespace {

constexpr qreal SYMBOL_SIZE = 7;
// The label keeps clear of the symbol's half width plus this much from the line and the bottom.
constexpr qreal LABEL_SPACING = 2;
constexpr qreal LABEL_OFFSET = SYMBOL_SIZE / 2 + LABEL_SPACING;

} // namespace

VerticalMarker::VerticalMarker(QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis)
    : ChartOverlayItem(chart, xAxis, yAxis)
{}

VerticalMarker::~VerticalMarker() = default;

void VerticalMarker::setValue(const QPointF &value)
{
    m_value = value;
    update();
}

void VerticalMarker::setLabel(const QString &text)
{
    m_label = text;
    update();
}

void VerticalMarker::setLabelColor(const QColor &color)
{
    m_labelColor = color;
    update();
}

void VerticalMarker::setLabelFont(const QFont &font)
{
    m_labelFont = font;
    update();
}

QLineF VerticalMarker::line() const
{
    const QRectF area = plotArea();
    const qreal x = toPosition(m_value).x();
    if (area.isEmpty() || x < area.left() || x > area.right())
        return {};
    return {x, area.top(), x, area.bottom()};
}

QRectF VerticalMarker::symbolRect() const
{
    QRectF symbol(0, 0, SYMBOL_SIZE, SYMBOL_SIZE);
    symbol.moveCenter(toPosition(m_value));
    return symbol.intersects(plotArea()) ? symbol : QRectF();
}

QString VerticalMarker::shownLabel() const
{
    // Upright, the text runs along the line: it gets the plot's height less the spacing at the bottom.
    const qreal room = plotArea().height() - LABEL_OFFSET;
    return QFontMetricsF(m_labelFont).elidedText(m_label, Qt::ElideRight, std::max<qreal>(room, 0));
}

QRectF VerticalMarker::labelRect() const
{
    const QLineF at = line();
    const QString text = shownLabel();
    if (at.isNull() || text.isEmpty())
        return {};
    // Turned upright, the text's height is the rectangle's width and its width the height.
    const QSizeF size = QFontMetricsF(m_labelFont).size(Qt::TextSingleLine, text);
    const QRectF area = plotArea();
    const qreal top = std::max(area.top(), area.bottom() - LABEL_OFFSET - size.width());
    // Left of the line; right of it where the plot ends on the left.
    qreal left = at.x1() - LABEL_OFFSET - size.height();
    if (left < area.left())
        left = at.x1() + LABEL_OFFSET;
    return {left, top, size.height(), std::min(size.width(), area.bottom() - top)};
}

void VerticalMarker::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QLineF at = line();
    if (!at.isNull()) {
        painter->setPen(QPen(Qt::black, 1, Qt::DashDotDotLine));
        painter->drawLine(at);
    }
    if (const QRectF symbol = symbolRect(); !symbol.isEmpty()) {
        const QPointF c = symbol.center();
        const qreal r = SYMBOL_SIZE / 2;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::green, 1));
        painter->setBrush(Qt::green);
        painter->drawPolygon(
            QPolygonF({{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}}));
    }
    if (const QRectF text = labelRect(); !text.isEmpty()) {
        painter->save();
        painter->translate(text.bottomLeft());
        painter->rotate(-90);
        painter->setFont(m_labelFont);
        painter->setPen(m_labelColor);
        painter->drawText(QRectF(0, 0, text.height(), text.width()), Qt::AlignLeft | Qt::AlignVCenter,
                          shownLabel());
        painter->restore();
    }
}

} // namespace kvo::ui

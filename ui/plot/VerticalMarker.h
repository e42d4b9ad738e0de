#pragma once

#include "ui/plot/ChartOverlayItem.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QString>

namespace kvo::ui {

// A vertical line at one x value (black, dash-dot-dot) with a green diamond at (x, y) and a
// label rotated by -90 degrees, standing at the bottom of the plot area left of the line (right
// of it at the plot's left edge), always inside the plot area. Hide it
// with hide(); a marker whose x lies outside the x axis draws nothing.
class VerticalMarker : public ChartOverlayItem
{
    Q_OBJECT
public:
    VerticalMarker(QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis);
    ~VerticalMarker() override;

    void setValue(const QPointF &value);
    QPointF value() const { return m_value; }
    void setLabel(const QString &text);
    QString label() const { return m_label; }
    void setLabelColor(const QColor &color);
    void setLabelFont(const QFont &font);

    // Where the parts are drawn, in chart coordinates; a null line or empty rectangle where
    // nothing of that part lies in the plot area.
    QLineF line() const;
    QRectF symbolRect() const;
    QRectF labelRect() const;
    // The label as drawn: cut short with an ellipsis where the plot is not tall enough for it.
    QString shownLabel() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPointF m_value;
    QString m_label;
    QColor m_labelColor = Qt::black;
    QFont m_labelFont;
};

} // namespace kvo::ui

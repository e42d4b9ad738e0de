#pragma once

#include "ui/plot/ChartOverlayItem.h"

#include <QString>

#include <optional>

namespace kvo::ui {

// Shows the values under the mouse as "x, y" with four decimals beside the cursor while it is
// over the plot area. It only reads the mouse: clicks and drags go to the chart as before.
class PlotTracker : public ChartOverlayItem
{
    Q_OBJECT
public:
    PlotTracker(QChart *chart, QValueAxis *xAxis, QValueAxis *yAxis);
    ~PlotTracker() override;

    // Empty while the mouse is not over the plot area.
    QString text() const;
    // Where the text is drawn, in chart coordinates: above right of the cursor, kept inside the
    // plot area.
    QRectF textRect() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void track(const std::optional<QPointF> &position);

    std::optional<QPointF> m_mouse; // chart coordinates
};

} // namespace kvo::ui

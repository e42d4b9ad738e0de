#pragma once

#include <QAbstractScrollArea>
#include <QChartView>

namespace kvo::ui {

// A chart view whose preferred size does not follow its scene. The scene follows the view's size,
// so a plain chart view prefers whatever size it was last given; in a view of fixed size policy
// that became the window's smallest size once the window had been large.
class ChartView : public QChartView
{
    Q_OBJECT
public:
    using QChartView::QChartView;

    QSize sizeHint() const override { return QAbstractScrollArea::sizeHint(); }
};

} // namespace kvo::ui

#pragma once

#include <QScrollArea>

class QStackedWidget;

namespace kvo::ui {

// Holds the window's stack of module views: a view taller or wider than the room it has scrolls,
// and only that view. GUI thread only.
class ViewScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit ViewScrollArea(QWidget *parent);

    // Takes the stack, which has left its former place.
    void setStack(QStackedWidget &stack);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Sizes the stack to the room it has, or to what its current view needs where that is more
    // (the largest view's needs do not count).
    void fitStackToCurrentView();

    QStackedWidget *m_stack = nullptr;
};

} // namespace kvo::ui

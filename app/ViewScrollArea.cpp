#include "app/ViewScrollArea.h"

#include <QApplication>
#include <QEvent>
#include <QLayoutItem>
#include <QStackedWidget>
#include <QStyle>

namespace kvo::ui {

ViewScrollArea::ViewScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void ViewScrollArea::setStack(QStackedWidget &stack)
{
    m_stack = &stack;
    setWidget(&stack);
    stack.installEventFilter(this);
    connect(&stack, &QStackedWidget::currentChanged, this, &ViewScrollArea::fitStackToCurrentView);
}

void ViewScrollArea::resizeEvent(QResizeEvent *event)
{
    fitStackToCurrentView(); // the room changed
    QScrollArea::resizeEvent(event);
}

bool ViewScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // What the views need changed: a view was added or built, rows were shown or hidden.
    if (watched == m_stack && event->type() == QEvent::LayoutRequest)
        fitStackToCurrentView();
    return QScrollArea::eventFilter(watched, event);
}

bool ViewScrollArea::focusNextPrevChild(bool next)
{
    // A control that disables itself while it has the focus (a Start or Stop button as it is
    // pressed) hands the focus on through here. The view stays where the user is: scrolling to
    // wherever the focus lands would take the pressed button and its neighbours out of sight.
    const QWidget *focused = QApplication::focusWidget();
    if (focused && !focused->isEnabled() && isAncestorOf(focused))
        return QWidget::focusNextPrevChild(next);
    return QScrollArea::focusNextPrevChild(next);
}

void ViewScrollArea::fitStackToCurrentView()
{
    // The stack fills the scroll area, and is larger where its current view needs more. Not the
    // scroll area's own resizing: the stack's layout asks for the room of its largest view, so
    // one tall view would make every view scroll.
    QWidget *view = m_stack ? m_stack->currentWidget() : nullptr;
    if (!view)
        return;
    const QSize needed = QWidgetItem(view).minimumSize(); // as its size policy lets it shrink
    QSize room = maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A scroll bar takes its room from the other direction.
    const bool vertical = needed.height() > room.height();
    if (vertical)
        room.rwidth() -= bar;
    if (needed.width() > room.width()) {
        room.rheight() -= bar;
        if (!vertical && needed.height() > room.height())
            room.rwidth() -= bar;
    }
    m_stack->resize(room.expandedTo(needed));
}

} // namespace kvo::ui

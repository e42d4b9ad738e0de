/*
 * Blinks one tree row by timer: blink() starts a coarse timer, each tick raises the count and
 * repaints the row, and drawRow() skips the row on odd counts. Ticks 1, 3 and 5 hide it; tick 7
 * passes the maximum of 6, stops the timer and resets both fields to idle.
 */
#include "app/TreeViewWithBlinking.h"

#include <QTimerEvent>

TreeViewWithBlinking::TreeViewWithBlinking(const QWidget *)
    : QTreeView(nullptr)
{}

TreeViewWithBlinking::~TreeViewWithBlinking() = default;

void TreeViewWithBlinking::blink(const QModelIndex &index)
{
    if (m_blinkCount >= 0)
        return;
    m_blinkIndex = index;
    m_blinkCount = 0;
    m_timerId = startTimer(m_blinkInterval, Qt::CoarseTimer);
}

void TreeViewWithBlinking::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QTreeView::timerEvent(event);
        return;
    }
    if (++m_blinkCount > m_maxBlinkCount) {
        killTimer(m_timerId);
        m_timerId = m_idleValue;
        m_blinkCount = m_idleValue;
    }
    // This also runs after the last tick, so the row is drawn again.
    dataChanged(m_blinkIndex, m_blinkIndex);
}

void TreeViewWithBlinking::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // Only a running blink hides the row: the idle count is negative, and -1 is odd too.
    if (m_blinkCount > 0 && m_blinkCount % 2 == 1 && index == m_blinkIndex)
        return;
    QTreeView::drawRow(painter, option, index);
}

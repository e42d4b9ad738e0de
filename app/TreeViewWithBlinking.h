#pragma once

#include <QModelIndex>
#include <QTreeView>

// The view of the module tree in the main window's form. It can make one row blink to draw the
// user's eye to a module. GUI thread only.
class TreeViewWithBlinking : public QTreeView
{
public:
    // Built without a parent: the form's layout adopts the view.
    explicit TreeViewWithBlinking(const QWidget *parent);
    ~TreeViewWithBlinking() override;

    // Makes the row of index vanish three times for half a second, 3.5 s in all. A request while
    // a blink runs is ignored; an invalid index blinks no row but still takes the whole time.
    void blink(const QModelIndex &index);

protected:
    void timerEvent(QTimerEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;

private:
    int m_timerId = -1;        // the running blink timer; m_idleValue when none runs
    int m_blinkCount = -1;     // ticks of the current blink; m_idleValue when none runs
    QModelIndex m_blinkIndex;  // the tree is never changed while the program runs
    int m_maxBlinkCount = 6;   // the last tick of a blink
    int m_blinkInterval = 500; // ms
    int m_idleValue = -1;
};

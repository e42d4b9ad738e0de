#include "app/ViewScrollArea.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

// The scroll area that holds the window's views, as the focus moves within a view taller than
// the area: a Start and a Stop at the top, a field far below.
class tst_ViewScrollArea : public QObject
{
    Q_OBJECT
private slots:
    void focusMoved_data();
    void focusMoved();
};

void tst_ViewScrollArea::focusMoved_data()
{
    QTest::addColumn<bool>("byTab"); // else the focused Start disables itself, as it does when pressed
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("Start disables itself") << false << false;
    QTest::newRow("Tab") << true << true;
}

// The user's Tab shows where the focus went; a button that disables itself leaves the view where
// the user pressed it, although the focus moves on to the field out of sight.
void tst_ViewScrollArea::focusMoved()
{
    QFETCH(bool, byTab);
    QFETCH(bool, scrolls);
    QWidget window;
    auto *area = new kvo::ui::ViewScrollArea(&window);
    auto *stack = new QStackedWidget;
    auto *view = new QWidget;
    auto *start = new QPushButton(QStringLiteral("Start"), view);
    auto *stop = new QPushButton(QStringLiteral("Stop"), view);
    auto *field = new QLineEdit(view);
    auto *layout = new QVBoxLayout(view);
    layout->addWidget(start);
    layout->addWidget(stop);
    layout->addSpacing(600);
    layout->addWidget(field);
    stack->addWidget(view);
    area->setStack(*stack);
    area->resize(300, 200);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    stop->setEnabled(false); // between runs
    start->setFocus(Qt::TabFocusReason);
    QCOMPARE(area->verticalScrollBar()->value(), 0);

    if (byTab)
        QTest::keyClick(start, Qt::Key_Tab);
    else
        start->setEnabled(false);
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(area->verticalScrollBar()->value() > 0, scrolls);
}

QTEST_MAIN(tst_ViewScrollArea)
#include "tst_ViewScrollArea.moc"

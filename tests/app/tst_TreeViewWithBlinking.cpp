#include "app/TreeViewWithBlinking.h"
#include "support/RowPixels.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTest>
#include <QTimerEvent>

#include <algorithm>
#include <memory>
#include <set>

namespace {

QList<QAbstractEventDispatcher::TimerInfo> timersOf(QObject *object)
{
    return QAbstractEventDispatcher::instance()->registeredTimers(object);
}

bool isRegistered(QObject *object, int timerId)
{
    const auto timers = timersOf(object);
    return std::any_of(timers.cbegin(), timers.cend(),
                       [timerId](const auto &timer) { return timer.timerId == timerId; });
}

// After each timer tick, what the two watched rows look like.
struct Tick
{
    int timerId;
    qint64 elapsedMs;
    bool blinkRowDrawn;
    bool otherRowDrawn;
};

class RecordingTree : public TreeViewWithBlinking
{
public:
    RecordingTree()
        : TreeViewWithBlinking(nullptr)
    {}
    QModelIndex blinkRow;
    QModelIndex otherRow;
    QElapsedTimer clock;
    QList<Tick> ticks;

protected:
    void timerEvent(QTimerEvent *event) override
    {
        TreeViewWithBlinking::timerEvent(event);
        ticks.append(
            {event->timerId(), clock.elapsed(), rowDrawn(*this, blinkRow), rowDrawn(*this, otherRow)});
    }
};

} // namespace

// One blink as the user sees it: the row vanishes at the odd ticks of a 500 ms coarse timer,
// comes back for good after the seventh, and no second blink starts meanwhile.
class tst_TreeViewWithBlinking : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void blinkTimeline();
    void invalidIndexStillTakesTheTime();

private:
    // The timer that blink() started; 0 when none or several.
    int startedTimer(const QList<QAbstractEventDispatcher::TimerInfo> &before) const;

    std::unique_ptr<QStandardItemModel> m_model;
    std::unique_ptr<RecordingTree> m_tree;
};

void tst_TreeViewWithBlinking::init()
{
    m_model = std::make_unique<QStandardItemModel>();
    for (const char *text : {"Power Settings", "LPCD Settings", "Discovery"})
        m_model->appendRow(new QStandardItem(QString::fromLatin1(text)));
    m_tree = std::make_unique<RecordingTree>();
    m_tree->setModel(m_model.get());
    m_tree->setHeaderHidden(true);
    m_tree->blinkRow = m_model->index(0, 0);
    m_tree->otherRow = m_model->index(2, 0);
    m_tree->resize(240, 120);
    m_tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
}

void tst_TreeViewWithBlinking::cleanup()
{
    m_tree.reset();
    m_model.reset();
}

int tst_TreeViewWithBlinking::startedTimer(const QList<QAbstractEventDispatcher::TimerInfo> &before) const
{
    std::set<int> known;
    for (const auto &timer : before)
        known.insert(timer.timerId);
    int started = 0;
    for (const auto &timer : timersOf(m_tree.get())) {
        if (known.count(timer.timerId))
            continue;
        if (started != 0 || timer.interval != 500 || timer.timerType != Qt::CoarseTimer)
            return 0;
        started = timer.timerId;
    }
    return started;
}

void tst_TreeViewWithBlinking::blinkTimeline()
{
    RecordingTree &tree = *m_tree;
    QVERIFY(rowDrawn(tree, tree.blinkRow));
    QVERIFY(rowDrawn(tree, tree.otherRow));

    const auto before = timersOf(&tree);
    tree.ticks.clear(); // timer ids are reused
    tree.clock.start();
    tree.blink(tree.blinkRow);
    const int blinkTimer = startedTimer(before);
    QVERIFY(blinkTimer != 0);
    QVERIFY(rowDrawn(tree, tree.blinkRow)); // shown at 0 ms

    // A request during the blink is ignored: no second timer, and the other row never vanishes.
    const auto during = timersOf(&tree);
    tree.blink(tree.otherRow);
    QCOMPARE(timersOf(&tree).size(), during.size());

    QTRY_VERIFY_WITH_TIMEOUT(!isRegistered(&tree, blinkTimer), 10000);

    QList<bool> blinkRow;
    QList<bool> otherRow;
    for (const Tick &tick : std::as_const(tree.ticks)) {
        // Once the blink timer is gone, another timer may get its id.
        if (tick.timerId != blinkTimer || blinkRow.size() == 7)
            continue;
        // Coarse timers may fire up to 5 % early, rounded from whole milliseconds, and each tick
        // is timed from the one before: up to 26 ms early per tick; the clock reads whole
        // milliseconds too.
        QVERIFY2(
            tick.elapsedMs >= (blinkRow.size() + 1) * 474 - 1,
            qPrintable(QStringLiteral("tick %1 after %2 ms").arg(blinkRow.size() + 1).arg(tick.elapsedMs)));
        blinkRow.append(tick.blinkRowDrawn);
        otherRow.append(tick.otherRowDrawn);
    }
    // Ticks at 500 ... 3500 ms: hidden at 500, 1500 and 2500 ms, the timer stopped at 3500 ms.
    QCOMPARE(blinkRow, (QList<bool>{false, true, false, true, false, true, true}));
    QCOMPARE(otherRow, QList<bool>(7, true));

    // After the end the row stays, and the next request is taken.
    QVERIFY(rowDrawn(tree, tree.blinkRow));
    const auto after = timersOf(&tree);
    tree.blink(tree.otherRow);
    QVERIFY(startedTimer(after) != 0);
}

void tst_TreeViewWithBlinking::invalidIndexStillTakesTheTime()
{
    RecordingTree &tree = *m_tree;
    const auto before = timersOf(&tree);
    tree.ticks.clear();
    tree.clock.start();
    tree.blink(QModelIndex());
    const int blinkTimer = startedTimer(before);
    QVERIFY(blinkTimer != 0);
    tree.blink(tree.blinkRow);
    QCOMPARE(timersOf(&tree).size(), before.size() + 1);

    // The first tick would hide the row of a valid index.
    const auto firstTick = [&tree, blinkTimer] {
        return std::find_if(tree.ticks.cbegin(), tree.ticks.cend(),
                            [blinkTimer](const Tick &tick) { return tick.timerId == blinkTimer; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(firstTick() != tree.ticks.cend(), 5000);
    QVERIFY(firstTick()->blinkRowDrawn);
    QVERIFY(firstTick()->otherRowDrawn);
    QVERIFY(isRegistered(&tree, blinkTimer));
}

QTEST_MAIN(tst_TreeViewWithBlinking)
#include "tst_TreeViewWithBlinking.moc"

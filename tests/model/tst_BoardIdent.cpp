/*
 * Tests BoardIdent, a process-wide singleton that stores the current board identity and emits
 * updateBoardIdent on every setBoardIdent call, even when nothing changed. An empty ident is
 * posted as "<unknown>" with its details dropped, and it clears isSet. A post made on a worker
 * thread reaches a GUI-thread listener queued, once this thread's event loop runs, and it is
 * delivered on the GUI thread. init resets the singleton before each test so tests do not see each
 * other's state.
 */
#include "model/BoardIdent.h"

#include <QSignalSpy>
#include <QTest>

using namespace kvo::model;

namespace {

// A status-bar stand-in on the GUI thread: records each post and the thread that delivered it.
class Listener : public QObject
{
    Q_OBJECT
public:
    // One received emission; thread is the thread that ran the slot, compared later against the
    // GUI thread.
    struct Post
    {
        QString ident;
        QString details;
        QThread *thread;
    };
    // Kept in arrival order, so at(0) is the first post delivered.
    QList<Post> posts;

public slots:
    void onUpdateBoardIdent(const QString &ident, const QString &details)
    {
        // Reading the current thread inside the slot shows which thread delivered the post.
        posts.append({ident, details, QThread::currentThread()});
    }
};

} // namespace

class tst_BoardIdent : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void instanceIsShared();
    void posts_data();
    void posts();
    void workerPostReachesGuiQueued();

private:
    // Recreated by each init, so the listener from the previous test is destroyed and its
    // connection with it.
    std::unique_ptr<Listener> m_listener;
};

void tst_BoardIdent::init()
{
    // The singleton outlives each test function, so it is cleared first; this clearing post is
    // emitted before the new listener connects and is never recorded.
    BoardIdent::instance()->setBoardIdent(QString(), QString());
    m_listener = std::make_unique<Listener>();
    connect(BoardIdent::instance(), &BoardIdent::updateBoardIdent, m_listener.get(),
            &Listener::onUpdateBoardIdent);
}

void tst_BoardIdent::instanceIsShared()
{
    QCOMPARE(BoardIdent::instance(), BoardIdent::instance());
    // With no parent, no object tree deletes the singleton.
    QVERIFY(!BoardIdent::instance()->parent());
    // A separately constructed BoardIdent, not the instance, starts unset.
    QCOMPARE(BoardIdent().isSet(), false);
}

void tst_BoardIdent::posts_data()
{
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("shownIdent");
    QTest::addColumn<QString>("shownDetails");
    QTest::addColumn<bool>("isSet");
    QTest::newRow("board") << "KVO7XXKEB"
                           << "Board name: KVO7XXKEB"
                           << "KVO7XXKEB"
                           << "Board name: KVO7XXKEB" << true;
    QTest::newRow("board without details") << "KVO716KIOTEB"
                                           << ""
                                           << "KVO716KIOTEB"
                                           << "" << true;
    // An empty ident shows as "<unknown>" and the details are discarded, so stale text cannot stay
    // beside it.
    QTest::newRow("empty ident drops details") << ""
                                               << "stale details"
                                               << "<unknown>"
                                               << "" << false;
}

void tst_BoardIdent::posts()
{
    QFETCH(QString, ident);
    QFETCH(QString, details);
    QFETCH(QString, shownIdent);
    QFETCH(QString, shownDetails);
    QFETCH(bool, isSet);
    BoardIdent *board = BoardIdent::instance();
    // A set board is seeded first, so the empty-ident row really moves from set to unset.
    board->setBoardIdent(QStringLiteral("KVO7XXKEB"), QString()); // a board was posted before
    QSignalSpy spy(board, &BoardIdent::updateBoardIdent);

    board->setBoardIdent(ident, details);
    board->setBoardIdent(ident, details); // no change, posted again all the same

    // There are two posts although the second call changes nothing; at(1) checks the repeated one.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1), (QVariantList{shownIdent, shownDetails}));
    QCOMPARE(board->isSet(), isSet);
}

void tst_BoardIdent::workerPostReachesGuiQueued()
{
    bool setSeenByWorker = false;
    std::unique_ptr<QThread> worker(QThread::create([&setSeenByWorker] {
        BoardIdent::instance()->setBoardIdent(QStringLiteral("KVO7XXKEB"), QStringLiteral("Chip: KVO741K"));
        // isSet is read on the worker right after the set, so the value is stored at once and only
        // the signal is deferred.
        setSeenByWorker = BoardIdent::instance()->isSet();
    }));
    worker->start();
    // wait gives up after 10 s and returns false, failing the test instead of hanging it.
    QVERIFY(worker->wait(10000));

    QVERIFY(setSeenByWorker);
    QVERIFY(BoardIdent::instance()->isSet());
    // The worker has finished, yet nothing has arrived: the emission waits in this thread's queue
    // until QTRY_COMPARE spins the event loop.
    QVERIFY(m_listener->posts.isEmpty()); // not delivered on the worker, nor before the GUI's loop runs
    QTRY_COMPARE(m_listener->posts.size(), 1);
    QCOMPARE(m_listener->posts.at(0).ident, QStringLiteral("KVO7XXKEB"));
    QCOMPARE(m_listener->posts.at(0).details, QStringLiteral("Chip: KVO741K"));
    QCOMPARE(m_listener->posts.at(0).thread, QThread::currentThread());

    // The board applications close their ports on their threads too.
    std::unique_ptr<QThread> closer(QThread::create([] { BoardIdent::instance()->setBoardIdent({}, {}); }));
    closer->start();
    QVERIFY(closer->wait(10000));
    // Clearing from another thread takes effect at once; its "<unknown>" post follows through the
    // queue.
    QVERIFY(!BoardIdent::instance()->isSet());
    QTRY_COMPARE(m_listener->posts.size(), 2);
    QCOMPARE(m_listener->posts.at(1).ident, QStringLiteral("<unknown>"));
}

QTEST_GUILESS_MAIN(tst_BoardIdent)
#include "tst_BoardIdent.moc"

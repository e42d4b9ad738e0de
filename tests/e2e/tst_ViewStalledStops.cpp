#include "e2e/ViewRunTable.h"
#include "support/ModalAnswerer.h"
#include "support/OverrideCursors.h"
#include "support/WorkerHold.h"

#include "apps/HipAbortException.h"
#include "apps/HipMeasurement.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

using kvo::apps::HipAbortException;
using kvo::apps::HipAbortStatus;
using kvo::apps::HipMeasurement;

// The race table's slow column, apart so that each program stays well within its time: the board
// never answers the stop and the worker stays busy, so abort() gives up after its limit. Each row
// is one of the ten views.
class tst_ViewStalledStops : public QObject, private ViewRunBench
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(setUpBench()); }
    void init() { QVERIFY(plugBoard()); }
    void cleanup() { tearDownBench(); }

    void stopOutlastsAbortLimit_data() { viewruns::addRows(viewruns::allViews()); }
    void stopOutlastsAbortLimit();
};

// The view waits in abort() for its limit and no longer: its time-out box, the view idle and no
// cursor while the worker is still held. Once the worker goes on, nothing more of its run reaches
// the view, and the application goes when the worker has ended.
void tst_ViewStalledStops::stopOutlastsAbortLimit()
{
    QFETCH(ViewRun, run);
    open(run);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok).press(QDialogButtonBox::Ok);
    if (run.stopButton) {
        QVERIFY(startAndWaitRunning());
        QVERIFY(QTest::qWaitFor([&] { return run.settled(board()); }, RUN_TIMEOUT_MS));
    }
    // The stop's reply is an event, so the worker goes on waiting for it, and is held there. The
    // signal detector's run is one measurement, whose reply never comes: the window's stop meets it.
    WorkerHold hold(QStringLiteral("Discarded event packet received during command transaction"));
    board().answerNextWith(run.stopCommand, viewruns::STRAY_EVENT);
    if (!run.stopButton) {
        run.start(m_view);
        QVERIFY(hold.waitHeld(RUN_TIMEOUT_MS));
    }
    const QPointer<HipMeasurement> app = m_view->application();
    QVERIFY(app);

    QElapsedTimer timer;
    timer.start();
    run.stop(m_view);
    const qint64 waited = timer.elapsed();
    // abort() returned on its limit: the worker is still held.
    QVERIFY(hold.holding());
    const qint64 limit = HipMeasurement::ABORT_TIMEOUT.count();
    QVERIFY2(waited >= limit - 50, qPrintable(QStringLiteral("%1 ms").arg(waited)));
    QVERIFY(waitIdle());
    QVERIFY(hold.holding());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen().at(0).text,
             QString::fromUtf8(HipAbortException(HipAbortStatus::DisconnectTimeout,
                                                 kvo::hip::StatusCode::gui(kvo::hip::SUCCESS), {})
                                   .what()));
    QCOMPARE(overrideCursorDepth(), 0);
    QCOMPARE(status(), QStringLiteral("Application %1 stopped").arg(m_view->name()));

    hold.release();
    QVERIFY(QTest::qWaitFor([&] { return !app; }, RUN_TIMEOUT_MS));
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(m_run.idle(m_view));
    QCOMPARE(statusTexts().count(QStringLiteral("Application %1 stopped").arg(m_view->name())), 1);
}

QTEST_MAIN(tst_ViewStalledStops)
#include "tst_ViewStalledStops.moc"

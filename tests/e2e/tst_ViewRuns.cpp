#include "e2e/ViewRunTable.h"
#include "support/BoardTranscript.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/OverrideCursors.h"
#include "support/Screenshots.h"
#include "support/WorkerHold.h"

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "apps/HipMeasurement.h"
#include "model/AppModel.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/SystemConfig.h"
#include "model/settingsutils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using kvo::apps::Cache;
using kvo::apps::HipAbortException;
using kvo::apps::HipAbortStatus;
using kvo::model::AppModel;
using kvo::ui::KvoWidget;
using kvo::vboard::VirtualBoard;
using Bytes = std::vector<uint8_t>;
using PortPair = std::pair<QString, QString>;

// Views run against the virtual board through their own buttons: start, the data shown, stop,
// and the ways a run ends badly. Each row is one view. The races columns take all ten views: the
// run's end already queued when Stop comes, Stop twice, the board gone during the start.
class tst_ViewRuns : public QObject, private ViewRunBench
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runPattern_data() { viewruns::addRows(viewruns::stopButtonViews()); }
    void runPattern();
    void corruptEventShowsBox_data() { viewruns::addRows(viewruns::stopButtonViews()); }
    void corruptEventShowsBox();
    void unplugMidRun_data() { viewruns::addRows(viewruns::stopButtonViews()); }
    void unplugMidRun();
    void stalledStopEndsInTime_data() { viewruns::addRows(viewruns::stopButtonViews()); }
    void stalledStopEndsInTime();

    void stopRacesQueuedEnd_data() { viewruns::addRows(viewruns::allViews()); }
    void stopRacesQueuedEnd();
    void stopPressedTwice_data() { viewruns::addRows(viewruns::allViews()); }
    void stopPressedTwice();
    void unplugDuringStart_data();
    void unplugDuringStart();

    void replugSendsRecordsAgain_data();
    void replugSendsRecordsAgain();
    void secondRunSendsOnlyWhatChanged_data() { replugSendsRecordsAgain_data(); }
    void secondRunSendsOnlyWhatChanged();

    void felicaEndLineRacesRunEnd();
    void gpioLevelsLive();

private:
    QPushButton *startButton() const { return child<QPushButton>(m_view, m_run.startButton); }
    QPushButton *stopButton() const { return child<QPushButton>(m_view, m_run.stopButton); }
};

namespace {

QString abortText(HipAbortStatus status)
{
    return QString::fromUtf8(
        HipAbortException(status, kvo::hip::StatusCode::gui(kvo::hip::SUCCESS), {}).what());
}

} // namespace

void tst_ViewRuns::initTestCase()
{
    QVERIFY(setUpBench());
}

void tst_ViewRuns::init()
{
    QVERIFY(plugBoard());
}

void tst_ViewRuns::cleanup()
{
    tearDownBench();
}

void tst_ViewRuns::runPattern()
{
    QFETCH(ViewRun, run);
    open(run);
    const QString name = m_view->name();
    QTest::mouseClick(startButton(), Qt::LeftButton);
    // Checked port stored, navigation locked, start disabled.
    QCOMPARE(Cache::instance()->get<PortPair>(), PortPair(m_fixture.portName(), QString()));
    QCOMPARE(AppModel::instance()->measurementRunning(), m_view);
    QVERIFY(!startButton()->isEnabled());
    QCOMPARE(status(), QStringLiteral("Starting %1 application...").arg(name));
    QVERIFY(QTest::qWaitFor([this] { return stopButton()->isEnabled(); }, RUN_TIMEOUT_MS));
    QCOMPARE(statusTexts().last(), QStringLiteral("%1 started").arg(name));
    if (!run.logClearsStatus)
        QCOMPARE(status(), QStringLiteral("%1 started").arg(name));
    QCOMPARE(overrideCursorDepth(), 0);
    QCOMPARE(AppModel::instance()->measurementRunning(), m_view);
    QVERIFY(run.boardRunning(board()));

    // A worker that did not stop would leave abort() to give up on it, with a box saying so.
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle());
    QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).text));
    QCOMPARE(status(), QStringLiteral("Application %1 stopped").arg(name));
    QVERIFY(!run.boardRunning(board()));
    QCOMPARE(overrideCursorDepth(), 0);
    QCOMPARE(statusTexts(), QStringList({QStringLiteral("Starting %1 application...").arg(name),
                                         QStringLiteral("%1 started").arg(name),
                                         QStringLiteral("Application %1 stopped").arg(name)}));
    // The next run starts as the first did.
    QVERIFY2(startAndWaitRunning(), qPrintable(answerer.seen().value(0).text));
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle());
}

void tst_ViewRuns::corruptEventShowsBox()
{
    QFETCH(ViewRun, run);
    open(run);
    QVERIFY(startAndWaitRunning());
    // An event that comes while a command waits for its reply is not the run's to see.
    QVERIFY(QTest::qWaitFor([&] { return run.settled(board()); }, RUN_TIMEOUT_MS));
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    run.corruptEvent(board());
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen().at(0).text, abortText(HipAbortStatus::CommunicationError));
    QVERIFY(waitIdle());
}

void tst_ViewRuns::unplugMidRun()
{
    QFETCH(ViewRun, run);
    open(run);
    QVERIFY(startAndWaitRunning());
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    board().unplug();
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    // The loss itself ends the run, not a command's time-out.
    QCOMPARE(answerer.seen().at(0).text, abortText(HipAbortStatus::ConnectionLost));
    QVERIFY(waitIdle());
}

// The board takes the stop and never answers: the run still ends within the abort limit, with
// the failure shown.
void tst_ViewRuns::stalledStopEndsInTime()
{
    QFETCH(ViewRun, run);
    open(run);
    QVERIFY(startAndWaitRunning());
    QVERIFY(QTest::qWaitFor([&] { return run.settled(board()); }, RUN_TIMEOUT_MS));
    board().dropNextReply();
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle());
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Critical);
    // The worker gave up on the answer itself, before abort() gave up on the worker.
    QCOMPARE(answerer.seen().at(0).text,
             QString::fromUtf8(HipAbortException(HipAbortStatus::CriticalError,
                                                 kvo::hip::StatusCode::gui(kvo::hip::GENERAL_ERROR), {})
                                   .what()));
}

// The run ends on the board's side just as Stop is pressed: its end is already queued when Stop
// comes. The end is handled once, its box shown once, and nothing of the run is left.
void tst_ViewRuns::stopRacesQueuedEnd()
{
    QFETCH(ViewRun, run);
    open(run);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok).press(QDialogButtonBox::Ok);
    if (run.corruptEvent) {
        QVERIFY(startAndWaitRunning());
        QVERIFY(QTest::qWaitFor([&] { return run.settled(board()); }, RUN_TIMEOUT_MS));
        run.corruptEvent(board());
    } else {
        run.start(m_view); // one measurement, which ends by itself
    }
    QVERIFY(waitWorkerEnded());

    run.stop(m_view);
    QVERIFY(waitIdle());
    QCOMPARE(overrideCursorDepth(), 0);
    QCOMPARE(answerer.seen().size(), run.corruptEvent ? 1 : 0);
    if (run.corruptEvent) {
        QCOMPARE(answerer.seen().at(0).title, m_view->name());
        QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Critical);
    }
    QCOMPARE(statusTexts().last(), QStringLiteral("Application %1 stopped").arg(m_view->name()));
}

// Stop again while the first Stop processes the pending events, and once more after it has waited
// for the worker but before the run's end is handled: one stop reaches the board, and the view
// ends idle without a box or a cursor left.
void tst_ViewRuns::stopPressedTwice()
{
    QFETCH(ViewRun, run);
    open(run);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QVERIFY(startAndWaitRunning());
    QVERIFY(QTest::qWaitFor([&] { return run.settled(board()); }, RUN_TIMEOUT_MS));
    board().clearTranscript();

    // The user's second press where the button still takes one, and the window's stop.
    QMetaObject::invokeMethod(
        m_view,
        [&] {
            run.stop(m_view);
            m_view->stopApp();
        },
        Qt::QueuedConnection);
    run.stop(m_view);
    m_view->stopApp();
    QVERIFY(waitIdle());
    QCOMPARE(overrideCursorDepth(), 0);
    QVERIFY(answerer.seen().isEmpty());
    QVERIFY(!run.boardRunning(board()) || !run.stopButton);
    int stops = 0;
    for (const Bytes &frame : hostFrames(board(), run.stopCommand))
        stops += frame.size() > 3 && frame[3] == 0;
    QCOMPARE(stops, run.stopButton ? 1 : 0); // the signal detector's measurement needs no stop
}

void tst_ViewRuns::unplugDuringStart_data()
{
    QTest::addColumn<ViewRun>("run");
    QTest::addColumn<bool>("inCheck"); // else while the board answers the first configuration
    for (const auto &[name, run] : viewruns::allViews()) {
        QTest::addRow("%s, board check", name) << run << true;
        QTest::addRow("%s, configuration", name) << run << false;
    }
}

// The board goes away while the run starts, at a point the worker is held at: whatever failed on
// the way, the user is told the connection was lost, once, and the view is idle again.
void tst_ViewRuns::unplugDuringStart()
{
    QFETCH(ViewRun, run);
    QFETCH(bool, inCheck);
    open(run);
    // The last line of a board's description, just before the mode switch; or the first
    // configuration command left waiting for its reply.
    WorkerHold hold(inCheck ? QStringLiteral("boardData.siliconDesignStep")
                            : QStringLiteral("Discarded event packet received during command transaction"));
    if (!inCheck)
        board().answerNextWith(run.configCommand, viewruns::STRAY_EVENT);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok).press(QDialogButtonBox::Ok);
    run.start(m_view);
    QVERIFY(hold.waitHeld(RUN_TIMEOUT_MS));
    QVERIFY(!run.shownStarted(m_view) || !run.stopButton);
    board().unplug();
    hold.release();

    QVERIFY(waitIdle());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).text, abortText(HipAbortStatus::ConnectionLost));
    QCOMPARE(overrideCursorDepth(), 0);
}

void tst_ViewRuns::replugSendsRecordsAgain_data()
{
    QTest::addColumn<ViewRun>("run");
    QTest::addColumn<QList<uint8_t>>("records"); // the system record, and the polling record
    const QList<uint8_t> reader{0x89, 0x9D};
    const QList<uint8_t> measurement{0x89};
    for (const auto &[name, run] : viewruns::allViews()) {
        if (run.stopButton) // the signal detector's measurement needs neither
            QTest::newRow(name) << run
                                << (run.stopCommand == viewruns::READER_APPLICATION &&
                                            run.configCommand != viewruns::GPIO_CONFIG
                                        ? reader
                                        : measurement);
    }
}

// The board is unplugged and plugged again between two runs of an unchanged project, as a board
// that lost what it was sent: the second run sends it every record its application needs again.
void tst_ViewRuns::replugSendsRecordsAgain()
{
    QFETCH(ViewRun, run);
    QFETCH(QList<uint8_t>, records);
    open(run);
    Cache::instance()->attachCacheUpdaters(&project());
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(startAndWaitRunning());
        QStringList missing;
        for (const uint8_t record : records) {
            if (!board().lastRecord(record))
                missing.append(QStringLiteral("0x%1").arg(record, 2, 16));
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("run %1 sent no %2").arg(round).arg(missing.join(' '))));
        run.stop(m_view);
        QVERIFY(waitIdle());
        board().unplug();
        QVERIFY(board().plug());
    }
}

// Runs on the same board: the second, of an unchanged project, sends none of the records the
// first sent; after a change of the system settings the third sends that record alone.
void tst_ViewRuns::secondRunSendsOnlyWhatChanged()
{
    QFETCH(ViewRun, run);
    QFETCH(QList<uint8_t>, records);
    open(run);
    Cache::instance()->attachCacheUpdaters(&project());
    // The records among ids the board took since its transcript was cleared, as "0x89 0x9d".
    const auto sent = [this](const QList<uint8_t> &ids, bool all = false) {
        QStringList found;
        for (const uint8_t id : ids) {
            if (all || !hostFrames(board(), id).empty())
                found.append(QStringLiteral("0x%1").arg(id, 2, 16));
        }
        return found.join(' ');
    };
    QVERIFY(startAndWaitRunning());
    QCOMPARE(sent(records), sent(records, true));
    run.stop(m_view);
    QVERIFY(waitIdle());

    board().clearTranscript();
    QVERIFY(startAndWaitRunning());
    QCOMPARE(sent(records), QString());
    run.stop(m_view);
    QVERIFY(waitIdle());

    kvo::model::SystemConfig *system = project().systemConfig();
    kvo::model::setSetting(system, system->shutdownTempEnabled, !system->shutdownTempEnabled);
    board().clearTranscript();
    QVERIFY(startAndWaitRunning());
    QCOMPARE(sent(records), QStringLiteral("0x89"));
    run.stop(m_view);
    QVERIFY(waitIdle());
}

// The FeliCa view presses Stop by itself, 100 ms after the board's end-of-test line; here the run
// ends by itself within those 100 ms. The press then finds no run, and leaves no wait cursor.
void tst_ViewRuns::felicaEndLineRacesRunEnd()
{
    open(viewruns::rowNamed("FeliCa"));
    kvo::vboard::EngineSettings slowTest = board().engineSettings();
    slowTest.felica.lineInterval = std::chrono::seconds(1); // the board's own end-of-test line stays away
    board().setEngineSettings(slowTest);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QVERIFY(startAndWaitRunning());
    QVERIFY(QTest::qWaitFor([this] { return m_run.settled(board()); }, RUN_TIMEOUT_MS));

    qobject_cast<kvo::ui::FeliCaWidget *>(m_view)->consoleMessage(QStringLiteral("Test finished!"));
    QVERIFY(stopButton()->isDown()); // pressed, clicked in 100 ms
    m_run.corruptEvent(board());
    QVERIFY(waitWorkerEnded());
    QCoreApplication::sendPostedEvents(); // the run's end, before the press
    QVERIFY(answerer.done());
    QTRY_VERIFY_WITH_TIMEOUT(!stopButton()->isDown(), RUN_TIMEOUT_MS);
    QVERIFY(m_run.idle(m_view));
    QCOMPARE(overrideCursorDepth(), 0);
}

// While the GPIO application runs: a level the board reports for an input shows in its column,
// marks the project and goes back to the board; an edited output goes to the board at once.
void tst_ViewRuns::gpioLevelsLive()
{
    const ViewRun run = viewruns::gpioRun();
    open(run);
    auto *grid = child<QGridLayout>(m_view, "gridGpio");
    const auto control = [grid](int row, int number) { return grid->itemAtPosition(row, number)->widget(); };
    kvo::model::GpioSetting &pin3 = *project().gpioSettings().at(2);
    QVERIFY(pin3.input);
    QVERIFY(!pin3.value);
    QVERIFY(startAndWaitRunning());
    QVERIFY(QTest::qWaitFor([&] { return run.settled(board()); }, RUN_TIMEOUT_MS));
    project().setUpdated(false);

    board().setGpioInputs({false, false, true, false, false, false, false, false});
    QVERIFY(QTest::qWaitFor([&] { return pin3.value; }, RUN_TIMEOUT_MS));
    QVERIFY(qobject_cast<QRadioButton *>(control(5, 3))->isChecked());
    QVERIFY(project().updated());
    QVERIFY(QTest::qWaitFor([&] { return board().lastRecord(0x87).value_or(Bytes()).at(7) == 1; },
                            RUN_TIMEOUT_MS));

    // Pin 1 becomes an output driven high.
    qobject_cast<QCheckBox *>(control(1, 1))->click();
    QTest::mouseClick(control(5, 1), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto record = board().lastRecord(0x87).value_or(Bytes());
            return record.size() == 24 && record[0] == 1 && record[1] == 1;
        },
        RUN_TIMEOUT_MS));
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("gpio-running")));
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle());
}

QTEST_MAIN(tst_ViewRuns)
#include "tst_ViewRuns.moc"

#include "apps/Cache.h"
#include "apps/HipApplication.h"
#include "hip/CommException.h"
#include "hip/HipCmdException.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/StatusCode.h"
#include "hip/SystemConfig.h"

#include "model/FileFixtures.h"
#include "support/AppRunFixture.h"
#include "support/ByteText.h"
#include "support/FrameTestApp.h"
#include "support/FrameTestView.h"
#include "support/TestSettings.h"
#include "support/WorkerHold.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using kvo::apps::Cache;
using kvo::apps::HipAbortStatus;
using kvo::apps::RequiredConfiguration;
using kvo::hip::StatusCode;
using kvo::vboard::VirtualBoard;
using Bytes = std::vector<uint8_t>;

// Prepares the board (and the cache) before the application is made.
using BoardSetup = std::function<void(VirtualBoard &)>;
// Arms the application before it starts, or acts once it runs.
using AppStep = std::function<void(FrameTestApp &, VirtualBoard &)>;
Q_DECLARE_METATYPE(BoardSetup)
Q_DECLARE_METATYPE(AppStep)

// The application frame against the virtual board, through a minimal application and a view
// stand-in: how every run ends, what a start sends, the event loop's reading and dispatch, the
// requests a view hands over, and stopping.
class tst_HipApplication : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void portPairNeededToConstruct();
    void startSendsOnlyWhatChanged();
    void boardPluggedInAgainGetsRecordsAgain();
    void runEndsOnce_data();
    void runEndsOnce();
    void rfFileFifoEndsRun();
    void systemStatusEvent_data();
    void systemStatusEvent();
    void badFrameEndsRun_data();
    void badFrameEndsRun();
    void zeroLengthByteCarries256Bytes();
    void unplugMidRun();
    void requestsSentInNextPass();
    void settingRequestNeverWaitsForBoard();
    void abortDuringFirmwareQuestion();
    void deletedDuringFirmwareQuestion();
    void boardIdentText_data();
    void boardIdentText();
    // The two cases that take the 6-second limits of the frame.
    void passAtLeastEveryWakePeriod();
    void hungWorkerReportedOnceAndLeftBehind();

private:
    VirtualBoard &board() { return m_run.board(); }
    // A new application and view, the view attached.
    FrameTestApp &makeApp(RequiredConfiguration required = RequiredConfiguration::Rf |
                                                           RequiredConfiguration::System |
                                                           RequiredConfiguration::Polling);
    [[nodiscard]] bool startAndWaitRunning();
    // Waits for the run's end and for everything it sent the view.
    [[nodiscard]] bool waitEnded();
    // Sends an event the application has no handler for and waits for the pass it causes.
    [[nodiscard]] bool causePass();

    AppRunFixture m_run;
    FrameTestView *m_view = nullptr; // kept by m_run
    std::unique_ptr<FrameTestApp> m_app;
};

namespace {

constexpr uint8_t START_STOP = 0x9C;
constexpr uint8_t GPIO_RECORD = 0x87;
constexpr uint8_t UNHANDLED_EVENT = 0x44;

QList<uint8_t> ids(std::initializer_list<uint8_t> list)
{
    return QList<uint8_t>(list);
}

// Holds the worker inside a pass of its event loop (in handleUpdateRequests, the pass lock taken)
// until released.
struct PassHold
{
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<bool> armed{false};

    void install(FrameTestApp &app)
    {
        app.duringPass = [this] {
            if (armed.exchange(false)) {
                entered.release();
                gate.tryAcquire(1, 30000);
            }
        };
    }
    // Has the board cause a pass and waits until the worker is held in it.
    [[nodiscard]] bool holdNextPass(VirtualBoard &board)
    {
        armed = true;
        board.injectEvent(UNHANDLED_EVENT, {0x01});
        return entered.tryAcquire(1, RUN_TIMEOUT_MS);
    }
    void release() { gate.release(); }
};

} // namespace

void tst_HipApplication::initTestCase()
{
    isolateSettings();
}

void tst_HipApplication::init()
{
    QVERIFY2(m_run.setUp(), qPrintable(m_run.error()));
}

void tst_HipApplication::cleanup()
{
    m_app.reset();
    m_run.tearDown();
}

FrameTestApp &tst_HipApplication::makeApp(RequiredConfiguration required)
{
    m_app.reset();
    m_app = std::make_unique<FrameTestApp>(required);
    m_view = &m_run.attach(*m_app);
    return *m_app;
}

bool tst_HipApplication::startAndWaitRunning()
{
    return m_run.startAndWaitRunning();
}

bool tst_HipApplication::waitEnded()
{
    return m_run.waitEnded();
}

bool tst_HipApplication::causePass()
{
    const size_t before = m_app->passes().size();
    board().injectEvent(UNHANDLED_EVENT, {0x01});
    return QTest::qWaitFor([&] { return m_app->passes().size() > before; }, RUN_TIMEOUT_MS);
}

void tst_HipApplication::portPairNeededToConstruct()
{
    Cache::instance()->remove<std::pair<QString, QString>>();
    QVERIFY_THROWS_EXCEPTION(kvo::hip::HipCmdException, FrameTestApp());
}

void tst_HipApplication::startSendsOnlyWhatChanged()
{
    makeApp();
    QVERIFY(startAndWaitRunning());
    // Check, firmware version, information, mode switch; then on the application's connection the
    // CRC query and the upload, the system and polling records and the start.
    QCOMPARE(foldedCommands(board()), ids({0xA1, 0xA2, 0xA6, 0xA3, 0xB0, 0x89, 0x9D, START_STOP}));
    QVERIFY(hostFrames(board(), 0xB0).size() > 1);
    QCOMPARE(board().mode(), uint8_t(0x47));
    QCOMPARE(board().runningApplication(), uint8_t(3));
    m_app->abort();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
    QVERIFY(!Cache::instance()->has<kvo::hip::SystemConfig>());
    QVERIFY(!Cache::instance()->has<kvo::hip::PollingConfiguration>());

    // The next start: the view stores the RF record again, nothing else changed.
    Cache::instance()->set(kvo::hip::RfConfiguration{m_run.datPath()});
    board().clearTranscript();
    makeApp();
    QVERIFY(startAndWaitRunning());
    QCOMPARE(hostCommands(board()), ids({0xA1, 0xA2, 0xA6, 0xA3, 0xB0, START_STOP}));
    m_app->abort();
    QVERIFY(waitEnded());

    // A changed system setting goes out again, the polling record still does not.
    Cache::instance()->set(kvo::hip::RfConfiguration{m_run.datPath()});
    Cache::instance()->set(kvo::hip::SystemConfig{0, 3000, 0, 5000000});
    board().clearTranscript();
    makeApp();
    QVERIFY(startAndWaitRunning());
    QCOMPARE(hostCommands(board()), ids({0xA1, 0xA2, 0xA6, 0xA3, 0xB0, 0x89, START_STOP}));
    QCOMPARE(board().lastRecord(0x89),
             std::optional<Bytes>(kvo::hip::SystemConfig{0, 3000, 0, 5000000}.payload()));
}

// Unplugged and plugged in again between two runs, the board has lost the records it was sent:
// the next run sends them again, and the run after it, on the same plug-in, does not.
void tst_HipApplication::boardPluggedInAgainGetsRecordsAgain()
{
    makeApp();
    QVERIFY(startAndWaitRunning());
    m_app->abort();
    QVERIFY(waitEnded());
    board().unplug();
    QVERIFY(board().plug());
    for (const QList<uint8_t> &expected : {ids({0xA1, 0xA2, 0xA6, 0xA3, 0xB0, 0x89, 0x9D, START_STOP}),
                                           ids({0xA1, 0xA2, 0xA6, 0xA3, 0xB0, START_STOP})}) {
        Cache::instance()->set(kvo::hip::RfConfiguration{m_run.datPath()});
        board().clearTranscript();
        makeApp();
        QVERIFY(startAndWaitRunning());
        QCOMPARE(hostCommands(board()), expected);
        m_app->abort();
        QVERIFY(waitEnded());
    }
    QCOMPARE(board().lastRecord(0x89),
             std::optional<Bytes>(kvo::hip::SystemConfig{1, 3300, 0, 5000000}.payload()));
}

void tst_HipApplication::runEndsOnce_data()
{
    QTest::addColumn<BoardSetup>("boardSetup");
    QTest::addColumn<AppStep>("appSetup");
    QTest::addColumn<AppStep>("action");
    QTest::addColumn<bool>("connected"); // the application opened its own connection
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("abortText"); // empty: no aborted
    QTest::addColumn<bool>("stopped");      // the stop command went out

    const BoardSetup noBoardSetup;
    const AppStep noAppStep;
    const AppStep endsByItself;
    const auto abortIt = [](FrameTestApp &app, VirtualBoard &) {
        app.abort();
        // Returned as the worker ended, not on abort()'s limit.
        QVERIFY2(app.isFinished(), "abort() gave up on the worker of a healthy board");
    };
    const auto throwBeforeStart = [](std::function<void()> thrower) {
        return AppStep([thrower](FrameTestApp &app, VirtualBoard &) { app.beforeStart = thrower; });
    };
    const auto refuseNext = [](uint8_t id, uint16_t code) {
        return BoardSetup([id, code](VirtualBoard &board) { board.answerNextWithStatus(id, 0x22, code); });
    };
    const auto refuseStop = AppStep([](FrameTestApp &app, VirtualBoard &board) {
        app.beforeStop = [&board] { board.answerNextWithStatus(START_STOP, 0x22, 0x0005); };
    });
    const StatusCode ok = StatusCode::gui(kvo::hip::SUCCESS);

    QTest::newRow("check: incompatible board")
        << BoardSetup([](VirtualBoard &board) { board.setIdent("SOMETHING ELSE"); }) << noAppStep
        << endsByItself << false << false
        << abortText(HipAbortStatus::InitializationFailed, ok, QStringLiteral("Incompatible board connected"))
        << false;
    QTest::newRow("check: firmware upgrade declined")
        << BoardSetup([](VirtualBoard &board) { board.setFirmwareVersion("1.4.2"); }) << noAppStep
        << endsByItself << false << false
        << abortText(HipAbortStatus::InitializationFailed, ok, QStringLiteral("Device FW upgrade failed"))
        << false;
    QTest::newRow("check: mode switch refused")
        << BoardSetup([](VirtualBoard &board) { board.answerNextWith(0xA3, hex("A3 FF 01")); }) << noAppStep
        << endsByItself << false << false
        << abortText(HipAbortStatus::InitializationFailed, ok, QStringLiteral("Switching device mode failed"))
        << false;
    QTest::newRow("configuring: HIP failure")
        << noBoardSetup
        << throwBeforeStart([] { throw kvo::hip::HipCmdException(QStringLiteral("Test HIP failure")); })
        << endsByItself << true << false
        << abortText(HipAbortStatus::CriticalError, ok, QStringLiteral("Test HIP failure")) << false;
    QTest::newRow("configuring: port failure")
        << noBoardSetup << throwBeforeStart([] { throw kvo::hip::CommException("Test port failure"); })
        << endsByItself << true << false
        << abortText(HipAbortStatus::CriticalError, ok, QStringLiteral("Test port failure")) << false;
    QTest::newRow("configuring: RF file missing")
        << BoardSetup([](VirtualBoard &) {
               Cache::instance()->set(kvo::hip::RfConfiguration{"/nonexistent/x.dat"});
           })
        << noAppStep << endsByItself << true << false
        << abortText(
               HipAbortStatus::RfConfigFailed, StatusCode::gui(kvo::hip::GENERAL_ERROR),
               QStringLiteral(
                   "Cannot read the RF configuration file \"/nonexistent/x.dat\": No such file or directory"))
        << true;
    QTest::newRow("configuring: system record refused")
        << refuseNext(0x89, 0x0003) << noAppStep << endsByItself << true << false
        << abortText(HipAbortStatus::InitializationFailed, readerBoardStatus(0x0003)) << true;
    QTest::newRow("configuring: start refused")
        << refuseNext(START_STOP, 0x0004) << noAppStep << endsByItself << true << false
        << abortText(HipAbortStatus::InitializationFailed, readerBoardStatus(0x0004)) << true;
    // Two reasons, one report: the refused stop comes first, as it happened first.
    QTest::newRow("configuring: start and stop refused")
        << refuseNext(START_STOP, 0x0004) << refuseStop << endsByItself << true << false
        << abortText(HipAbortStatus::CriticalError, readerBoardStatus(0x0005)) + QStringLiteral("\n\n") +
               abortText(HipAbortStatus::InitializationFailed, readerBoardStatus(0x0004))
        << true;
    // Whatever fails after the board has gone failed because it went: the user is told that alone.
    QTest::newRow("check: board gone")
        << BoardSetup([](VirtualBoard &board) { board.unplug(); }) << noAppStep << endsByItself << false
        << false << abortText(HipAbortStatus::ConnectionLost) << false;
    QTest::newRow("configuring: board gone before the start command")
        << noBoardSetup << AppStep([](FrameTestApp &app, VirtualBoard &board) {
               app.beforeStart = [&board] { board.unplug(); };
           })
        << endsByItself << true << false << abortText(HipAbortStatus::ConnectionLost) << false;
    QTest::newRow("running: stop requested")
        << noBoardSetup << noAppStep << AppStep(abortIt) << true << true << QString() << true;
    QTest::newRow("running: stop requested, stop refused")
        << noBoardSetup << refuseStop << AppStep(abortIt) << true << true
        << abortText(HipAbortStatus::CriticalError, readerBoardStatus(0x0005)) << true;
    QTest::newRow("running: handler gives a reason")
        << noBoardSetup << noAppStep << AppStep([](FrameTestApp &, VirtualBoard &board) {
               board.injectEvent(FrameTestApp::REASON_EVENT, {uint8_t(HipAbortStatus::Overtemperature)});
           })
        << true << true << abortText(HipAbortStatus::Overtemperature) << true;
    QTest::newRow("running: request not delivered")
        << refuseNext(GPIO_RECORD, 0x0006) << noAppStep << AppStep([](FrameTestApp &app, VirtualBoard &) {
               app.setRequest({1, 0, 0});
           })
        << true << true << abortText(HipAbortStatus::CommunicationError) << true;
}

void tst_HipApplication::runEndsOnce()
{
    QFETCH(BoardSetup, boardSetup);
    QFETCH(AppStep, appSetup);
    QFETCH(AppStep, action);
    QFETCH(bool, connected);
    QFETCH(bool, started);
    QFETCH(QString, abortText);
    QFETCH(bool, stopped);

    if (boardSetup)
        boardSetup(board());
    FrameTestApp &app = makeApp();
    if (appSetup)
        appSetup(app, board());
    if (action) {
        QVERIFY(startAndWaitRunning());
        action(app, board());
    } else {
        app.start();
    }
    QVERIFY(waitEnded());

    QStringList expected;
    if (started)
        expected << QStringLiteral("started");
    if (!abortText.isEmpty())
        expected << QStringLiteral("aborted");
    expected << QStringLiteral("finished");
    QCOMPARE(m_view->log, expected);
    if (!abortText.isEmpty())
        QCOMPARE(m_view->abortTexts.first(), abortText);
    const QList<uint8_t> sent = hostCommands(board());
    QCOMPARE(sent.contains(0xB0) || sent.contains(0x89) || sent.contains(START_STOP), connected);
    QCOMPARE(applicationStopSent(board()), stopped);

    // An ended run takes abort() quietly.
    m_app->abort();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_view->log, expected);
}

// A FIFO named as the DAT file to send (--use-dat): opening it for reading would hold the worker
// until a writer comes, past Stop and the tool's end. The run ends at once with the reason instead.
void tst_HipApplication::rfFileFifoEndsRun()
{
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("forced.dat"));
    const Fifo fifo(path);
    QVERIFY(fifo.isMade());
    Cache::instance()->set(kvo::hip::RfConfiguration{path});
    makeApp().start();
    QVERIFY(waitEnded());
    QVERIFY2(!fifo.wasOpened(), "the FIFO was opened");
    QCOMPARE(m_view->log, QStringList({"aborted", "finished"}));
    QCOMPARE(m_view->abortTexts.first(),
             abortText(HipAbortStatus::RfConfigFailed, StatusCode::gui(kvo::hip::GENERAL_ERROR),
                       "Cannot read the RF configuration file \"" + path + "\": it is not a regular file"));
    QVERIFY(!hostCommands(board()).contains(0xB0));
}

void tst_HipApplication::systemStatusEvent_data()
{
    QTest::addColumn<uint8_t>("status");
    QTest::addColumn<QString>("abortText"); // empty: the run goes on

    QTest::newRow("overcurrent") << uint8_t(2) << abortText(HipAbortStatus::Overcurrent);
    QTest::newRow("OTP error") << uint8_t(5) << abortText(HipAbortStatus::OtpError);
    QTest::newRow("informative") << uint8_t(6) << QString();
    QTest::newRow("not in the table") << uint8_t(7) << QString();
}

void tst_HipApplication::systemStatusEvent()
{
    QFETCH(uint8_t, status);
    QFETCH(QString, abortText);

    makeApp();
    QVERIFY(startAndWaitRunning());
    const size_t passes = m_app->passes().size();
    board().injectEvent(kvo::apps::HipMeasurement::SYSTEM_STATUS_EVENT, {status});
    if (abortText.isEmpty()) {
        QVERIFY(QTest::qWaitFor([&] { return m_app->passes().size() > passes; }, RUN_TIMEOUT_MS));
        QVERIFY(!m_view->finished());
        m_app->abort();
    }
    QVERIFY(waitEnded());
    QCOMPARE(m_view->abortTexts, abortText.isEmpty() ? QStringList() : QStringList(abortText));
    QCOMPARE(m_view->count(QStringLiteral("finished")), 1);
    QVERIFY(applicationStopSent(board()));
}

void tst_HipApplication::badFrameEndsRun_data()
{
    QTest::addColumn<Bytes>("bytes"); // as the board sends them, length bytes included
    QTest::addColumn<bool>("ends");

    QTest::newRow("body shorter than its length") << hex("0A 44 F0 01 02") << true;
    QTest::newRow("frame of two bytes") << hex("02 42 F0") << true;
    QTest::newRow("event too short for its handler") << hex("05 42 F0 01 02 03") << true;
    QTest::newRow("reply with a failing code") << hex("05 87 FF 20 00 03") << true;
    QTest::newRow("frame of neither kind") << hex("03 42 00 01") << true;
    // A board success names its system in the status byte; the code alone decides.
    QTest::newRow("good reply of a board") << hex("05 87 FF 20 00 00") << false;
    QTest::newRow("good short acknowledgement") << hex("03 87 FF 00") << false;
    QTest::newRow("event nothing handles") << hex("03 44 F0 01") << false;
}

void tst_HipApplication::badFrameEndsRun()
{
    QFETCH(Bytes, bytes);
    QFETCH(bool, ends);

    makeApp();
    QVERIFY(startAndWaitRunning());
    const size_t passes = m_app->passes().size();
    board().sendRaw(bytes);
    if (!ends) {
        QVERIFY(QTest::qWaitFor([&] { return m_app->passes().size() > passes; }, RUN_TIMEOUT_MS));
        // The link stays in step: the next event is read whole.
        board().injectEvent(FrameTestApp::TEST_EVENT, {1, 2, 3, 4});
        QVERIFY(QTest::qWaitFor([&] { return !m_app->testEvents().empty(); }, RUN_TIMEOUT_MS));
        QCOMPARE(m_app->testEvents().front(), Bytes({1, 2, 3, 4}));
        m_app->abort();
    }
    QVERIFY(waitEnded());
    QCOMPARE(m_view->abortTexts,
             ends ? QStringList(abortText(HipAbortStatus::CommunicationError)) : QStringList());
    QCOMPARE(m_view->count(QStringLiteral("finished")), 1);
}

void tst_HipApplication::zeroLengthByteCarries256Bytes()
{
    makeApp();
    QVERIFY(startAndWaitRunning());
    Bytes frames{0x00, UNHANDLED_EVENT, 0xF0};
    frames.resize(1 + 256, 0x5A);
    const Bytes next = hex("06 42 F0 0A 0B 0C 0D");
    frames.insert(frames.end(), next.begin(), next.end());
    board().sendRaw(frames);
    QVERIFY(
        QTest::qWaitFor([&] { return !m_app->testEvents().empty() || m_view->finished(); }, RUN_TIMEOUT_MS));
    QCOMPARE(m_app->testEvents(), std::vector<Bytes>({hex("0A 0B 0C 0D")}));
    m_app->abort();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
}

void tst_HipApplication::unplugMidRun()
{
    makeApp();
    QVERIFY(startAndWaitRunning());
    board().clearTranscript();
    board().unplug();
    QVERIFY(waitEnded());
    // The loss ends the run, not a command's time-out.
    QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
    QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::ConnectionLost)));
    QVERIFY(!applicationStopSent(board()));
    // The worker slept between its passes rather than spinning on the dead port.
    QVERIFY2(m_app->passes().size() < 5, qPrintable(QString::number(m_app->passes().size())));
}

void tst_HipApplication::requestsSentInNextPass()
{
    FrameTestApp &app = makeApp();
    PassHold hold;
    hold.install(app);
    const auto endRunFirst = qScopeGuard([this] { m_app.reset(); }); // it calls into hold
    QVERIFY(startAndWaitRunning());

    // Nothing pending: a pass sends nothing.
    QVERIFY(causePass());
    QVERIFY(hostFrames(board(), GPIO_RECORD).empty());

    // Two requests while the worker is busy in a pass: only the later one goes out, once.
    QVERIFY(hold.holdNextPass(board()));
    app.setRequest(hex("01 00 00"));
    app.setRequest(hex("01 01 20"));
    const size_t passes = app.passes().size();
    hold.release();
    QVERIFY(QTest::qWaitFor([&] { return app.passes().size() > passes; }, RUN_TIMEOUT_MS));
    QVERIFY(causePass());
    QCOMPARE(hostFrames(board(), GPIO_RECORD).size(), size_t(1));
    QCOMPARE(board().lastRecord(GPIO_RECORD), std::optional<Bytes>(hex("01 01 20")));
    app.abort();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
}

void tst_HipApplication::settingRequestNeverWaitsForBoard()
{
    FrameTestApp &app = makeApp();
    QVERIFY(startAndWaitRunning());
    // The board holds its reply beyond the command's time-out; the worker is kept in its command.
    board().delayNextReply(std::chrono::milliseconds(1500));
    WorkerHold hold(QStringLiteral("hipCommand response timeout for command 0x87"));
    app.setRequest(hex("01 00 00"));
    QVERIFY(hold.waitHeld(RUN_TIMEOUT_MS));
    app.setRequest(hex("01 01 00"));
    QVERIFY2(hold.holding(), "the request waited for the worker's command");
    hold.release();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::CommunicationError)));
}

void tst_HipApplication::abortDuringFirmwareQuestion()
{
    board().setFirmwareVersion("1.4.2");
    FrameTestApp &app = makeApp();
    std::optional<bool> endedInAbort;
    // As the view's question box would: the user presses Stop while the question is shown.
    m_view->upgradeAnswer = true;
    m_view->whileAsking = [&] {
        app.abort();
        endedInAbort = app.isFinished();
    };
    app.start();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->questions, 1);
    // The question gave way at once: abort() saw the worker end, not its own limit.
    QCOMPARE(endedInAbort, std::optional<bool>(true));
    // The question counts as answered no; the late yes changes nothing.
    QCOMPARE(m_view->abortTexts,
             QStringList(abortText(HipAbortStatus::InitializationFailed, StatusCode::gui(kvo::hip::SUCCESS),
                                   QStringLiteral("Device FW upgrade failed"))));
    QCOMPARE(m_view->count(QStringLiteral("finished")), 1);
    QCOMPARE(board().firmwareVersion(), std::string("1.4.2"));
    QVERIFY(!hostCommands(board()).contains(0xA4));
}

// The view goes while the question is shown, and the application with it, from inside the
// question's own slot, as when a program closes the window behind the box: the answer comes back
// to nothing of the application, and a late yes flashes nothing.
void tst_HipApplication::deletedDuringFirmwareQuestion()
{
    board().setFirmwareVersion("1.4.2");
    makeApp();
    m_view->upgradeAnswer = true;
    m_view->whileAsking = [this] { m_app.reset(); };
    m_app->start();
    QVERIFY(QTest::qWaitFor([this] { return !m_app && m_view->finished(); }, RUN_TIMEOUT_MS));
    QCOMPARE(m_view->questions, 1);
    QCOMPARE(m_view->abortTexts,
             QStringList(abortText(HipAbortStatus::InitializationFailed, StatusCode::gui(kvo::hip::SUCCESS),
                                   QStringLiteral("Device FW upgrade failed"))));
    QCOMPARE(board().firmwareVersion(), std::string("1.4.2"));
    QVERIFY(!hostCommands(board()).contains(0xA4));
}

void tst_HipApplication::boardIdentText_data()
{
    QTest::addColumn<QStringList>("mainBoards");
    QTest::addColumn<QStringList>("secondBoards");
    QTest::addColumn<QString>("ident");

    QTest::newRow("one board") << QStringList{"B"} << QStringList() << QStringLiteral("B");
    QTest::newRow("stacked with a second board")
        << QStringList{"A", "B"} << QStringList{"C"} << QStringLiteral("A+B / C");
}

void tst_HipApplication::boardIdentText()
{
    QFETCH(QStringList, mainBoards);
    QFETCH(QStringList, secondBoards);
    QFETCH(QString, ident);

    const auto boards = [](const QStringList &names) {
        std::vector<kvo::hip::BoardData> list;
        for (const QString &name : names) {
            kvo::hip::BoardData board;
            board.boardName = name;
            list.push_back(board);
        }
        return list;
    };
    // Publishes the way customRunner does.
    struct Publisher : FrameTestApp
    {
        using FrameTestApp::updateBoardIdent;
    } publisher;
    QSignalSpy spy(kvo::model::BoardIdent::instance(), &kvo::model::BoardIdent::updateBoardIdent);
    const auto main = boards(mainBoards);
    const auto second = boards(secondBoards);
    publisher.updateBoardIdent(main, second);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), ident);
    QStringList infos;
    for (const auto &board : main)
        infos << board.info();
    for (const auto &board : second)
        infos << board.info();
    QCOMPARE(spy.at(0).at(1).toString(), infos.join(QStringLiteral("\n --- \n")));
}

void tst_HipApplication::passAtLeastEveryWakePeriod()
{
    using namespace std::chrono_literals;
    const auto period = kvo::apps::HipMeasurement::WAKE_PERIOD;
    FrameTestApp &app = makeApp();
    QVERIFY(startAndWaitRunning());
    // Nothing comes from the board after the start; passes go on at the end of each sleep.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto passes = app.passes();
            return passes.size() >= 2 && passes.back() - passes.front() >= period - 100ms;
        },
        int(period.count()) + RUN_TIMEOUT_MS));
    QVERIFY2(app.passes().size() < 10, "the worker must sleep between passes");
    app.abort();
    QVERIFY(waitEnded());
}

void tst_HipApplication::hungWorkerReportedOnceAndLeftBehind()
{
    FrameTestApp &app = makeApp();
    PassHold hold;
    hold.install(app);
    const auto endRunFirst = qScopeGuard([this] { m_app.reset(); }); // it calls into hold
    QVERIFY(startAndWaitRunning());
    QVERIFY(hold.holdNextPass(board()));

    QElapsedTimer timer;
    timer.start();
    app.abort();
    QVERIFY(timer.elapsed() >= kvo::apps::HipMeasurement::ABORT_TIMEOUT.count() - 50);
    QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
    QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::DisconnectTimeout)));

    // The worker comes back and ends its run; nothing of it reaches the view any more.
    hold.release();
    QVERIFY(app.wait(RUN_TIMEOUT_MS));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
    QVERIFY(applicationStopSent(board()));
    m_app.reset();
}

QTEST_GUILESS_MAIN(tst_HipApplication)
#include "tst_HipApplication.moc"

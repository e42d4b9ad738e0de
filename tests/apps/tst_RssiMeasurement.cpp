#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "apps/RssiMeasurement.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/StatusCode.h"
#include "hip/SystemConfig.h"

#include "support/AppRunFixture.h"
#include "support/ByteText.h"
#include "support/TestSettings.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <chrono>
#include <functional>

using kvo::apps::Cache;
using kvo::apps::HipAbortException;
using kvo::apps::HipAbortStatus;
using kvo::apps::RssiMeasurement;
using kvo::hip::StatusCode;
using kvo::vboard::VirtualBoard;
using Bytes = std::vector<uint8_t>;

using BoardSetup = std::function<void(VirtualBoard &)>;
// Lets std::function board setups travel as QTest data columns, so runEnds and ddpcFailure can
// take per-row actions on the board.
Q_DECLARE_METATYPE(BoardSetup)

// Sees whether the application still holds its board connection.
class ProbedRssiMeasurement : public RssiMeasurement
{
public:
    using RssiMeasurement::RssiMeasurement;
    // Reads the base class's protected connection pointer; the tests expect it to be null once any
    // run or DDPC call has ended.
    bool connectionOpen() const { return m_mainComm != nullptr; }
};

// The RSSI run and the DDPC threshold measurement against the virtual board: what goes out on
// the wire, what the events give, and how each kind of run ends.
class tst_RssiMeasurement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startAndStopFrames();
    void rssiEvent_data();
    void rssiEvent();
    void boardStreamsReadings();
    void runEnds_data();
    void runEnds();

    void ddpcMeasurement();
    void ddpcFailure_data();
    void ddpcFailure();
    void ddpcFirmwareQuestionAskedWithinCall();

private:
    VirtualBoard &board() { return m_run.board(); }
    // The defaults 47 and 99 are the two amplitudes that appear in the switching-point frame, for
    // example as 0x2F and 0x63 in startAndStopFrames.
    ProbedRssiMeasurement &makeApp(uint8_t high = 47, uint8_t reduced = 99)
    {
        m_app = &m_run.make<ProbedRssiMeasurement>(high, reduced);
        return *m_app;
    }
    ProbedRssiMeasurement &app() { return *m_app; }
    FrameTestView &view() { return m_run.view(); }
    // Sets the board's RSSI event period; the default of a minute keeps the board's own readings
    // out of a test.
    void quietBoard(std::chrono::milliseconds period = std::chrono::seconds(60));

    AppRunFixture m_run;
    ProbedRssiMeasurement *m_app = nullptr; // kept by m_run
};

namespace {

constexpr uint8_t SWITCHING_POINT = 0x84;
constexpr uint8_t DDPC = 0x85;

// The board's thresholds for an amplitude, as its 0x85 reply and its RSSI events give them.
uint16_t boardThreshold(uint8_t amplitude)
{
    // For example amplitude 30 gives 750, 37 gives 890, 60 gives 1350 and 99 gives 2130; the
    // largest amplitude, 255, gives 5250, so the result fits in 16 bits.
    return uint16_t(150 + 20 * amplitude);
}

// Builds the argument list in the order QSignalSpy records rssiReceived: high threshold, low
// threshold, RSSI, then state.
QList<QVariant> reading(uint16_t high, uint16_t low, uint16_t rssi, uint8_t state)
{
    return {QVariant::fromValue(high), QVariant::fromValue(low), QVariant::fromValue(rssi),
            QVariant::fromValue(state)};
}

} // namespace

void tst_RssiMeasurement::initTestCase()
{
    isolateSettings();
}

void tst_RssiMeasurement::init()
{
    // The polling record is cached too, though this application does not need it.
    QVERIFY2(m_run.setUp(), qPrintable(m_run.error()));
}

void tst_RssiMeasurement::cleanup()
{
    m_run.tearDown();
}

void tst_RssiMeasurement::quietBoard(std::chrono::milliseconds period)
{
    auto settings = board().engineSettings();
    settings.rssi.period = period;
    board().setEngineSettings(settings);
}

void tst_RssiMeasurement::startAndStopFrames()
{
    quietBoard();
    makeApp(47, 99);
    // The first start frame carries the two amplitudes in its last two bytes; its fourth byte is 1
    // here and 0 in the stop frame, which is also what runEnds counts.
    QVERIFY(m_run.startAndWaitRunning());
    // The polling record stays cached: this application does not need it.
    QCOMPARE(foldedCommands(board()), QList<uint8_t>({0xA1, 0xA2, 0xA6, 0xA3, 0xB0, 0x89, SWITCHING_POINT}));
    QCOMPARE(board().mode(), uint8_t(0x41));
    QVERIFY(Cache::instance()->has<kvo::hip::PollingConfiguration>());
    QCOMPARE(toHex(hostFrames(board(), SWITCHING_POINT).at(0)), QByteArray("84 05 00 01 03 2F 63"));

    app().abort();
    QVERIFY(m_run.waitEnded());
    QCOMPARE(view().log, QStringList({"started", "finished"}));
    const auto frames = hostFrames(board(), SWITCHING_POINT);
    QCOMPARE(frames.size(), size_t(2));
    QCOMPARE(toHex(frames.at(1)), QByteArray("84 05 00 00 03 00 00"));
}

void tst_RssiMeasurement::rssiEvent_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<QVariant>>("reported"); // empty: none
    QTest::addColumn<QString>("reason");           // empty: the run goes on

    // Fields are read big-endian: 01 2C is 300, 00 C8 is 200 and 03 E8 is 1000, and the seventh
    // byte is the state, 2.
    QTest::newRow("seven bytes") << QByteArray("01 2C 00 C8 03 E8 02") << reading(300, 200, 1000, 2)
                                 << QString();
    QTest::newRow("eight bytes, the last ignored")
        << QByteArray("01 2C 00 C8 03 E8 02 55") << reading(300, 200, 1000, 2) << QString();
    QTest::newRow("largest values") << QByteArray("FF FF FF FE FF FD FF") << reading(65535, 65534, 65533, 255)
                                    << QString();
    // One byte short of a reading: nothing is reported and the run aborts with the communication
    // error.
    QTest::newRow("six bytes") << QByteArray("01 2C 00 C8 03 E8") << QList<QVariant>()
                               << abortText(HipAbortStatus::CommunicationError);
}

void tst_RssiMeasurement::rssiEvent()
{
    QFETCH(QByteArray, payload);
    QFETCH(QList<QVariant>, reported);
    QFETCH(QString, reason);

    quietBoard();
    makeApp();
    QSignalSpy spy(&app(), &RssiMeasurement::rssiReceived);
    QVERIFY(m_run.startAndWaitRunning());
    // Drops the start frame, so that index 0 in the final check is the stop frame.
    board().clearTranscript();
    // Registered before the event goes in, because the worker thread may log the warning at once.
    if (!reason.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Corrupt RSSI_NOTIFICATION_MEASUREMENT event received"));
    board().injectEvent(RssiMeasurement::RSSI_EVENT, hex(payload));
    if (reason.isEmpty()) {
        // Counted, not awaited with spy.wait(): the worker thread may report before the wait begins.
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, RUN_TIMEOUT_MS);
        QCOMPARE(spy.at(0), reported);
        app().abort();
        QVERIFY(m_run.waitEnded());
        QCOMPARE(view().log, QStringList({"started", "finished"}));
    } else {
        QVERIFY(m_run.waitEnded());
        QCOMPARE(spy.size(), 0);
        QCOMPARE(view().log, QStringList({"started", "aborted", "finished"}));
        QCOMPARE(view().abortTexts, QStringList(reason));
    }
    // Both ends stop the board's evaluation.
    QCOMPARE(toHex(hostFrames(board(), SWITCHING_POINT).at(0)), QByteArray("84 05 00 00 03 00 00"));
}

void tst_RssiMeasurement::boardStreamsReadings()
{
    quietBoard(std::chrono::milliseconds(20));
    // A card held still close to the antenna: above both thresholds, so at reduced power.
    auto settings = board().engineSettings();
    // A steady level with no swing or noise makes every reading equal, here thresholds 750 and
    // 1350 for amplitudes 30 and 60 and RSSI 2000.
    settings.rssi.level = 2000;
    settings.rssi.swing = 0;
    settings.rssi.noise = 0;
    board().setEngineSettings(settings);
    makeApp(30, 60);
    QSignalSpy spy(&app(), &RssiMeasurement::rssiReceived);
    QVERIFY(m_run.startAndWaitRunning());
    // Six readings are awaited but only the first three are compared.
    QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 6, RUN_TIMEOUT_MS);
    app().abort();
    QVERIFY(m_run.waitEnded());
    QCOMPARE(view().log, QStringList({"started", "finished"}));
    for (qsizetype i = 0; i < 3; ++i)
        QCOMPARE(spy.at(i), reading(boardThreshold(30), boardThreshold(60), 2000, 1));
}

void tst_RssiMeasurement::runEnds_data()
{
    QTest::addColumn<BoardSetup>("beforeStart");
    QTest::addColumn<BoardSetup>("whileRunning"); // null: the run ends by itself
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("reason");
    // Counts only frames whose fourth byte is 0, so a start frame left in the transcript is never
    // counted.
    QTest::addColumn<int>("stopFrames"); // switching-point commands with start false

    const QStringList failedStart{"aborted", "finished"};
    const QStringList failedRun{"started", "aborted", "finished"};
    // Even a refused start is followed by one stop frame.
    QTest::newRow("start refused") << BoardSetup([](VirtualBoard &b) {
        b.answerNextWithStatus(SWITCHING_POINT, 0x22, 0x0004);
    }) << BoardSetup() << failedStart
                                   << abortText(HipAbortStatus::InitializationFailed,
                                                readerBoardStatus(0x0004))
                                   << 1;
    // The stop is sent once and refused; the refusal's status 0x0005 ends the run as a critical
    // error.
    QTest::newRow("stop refused") << BoardSetup() << BoardSetup([](VirtualBoard &b) {
        b.answerNextWithStatus(SWITCHING_POINT, 0x22, 0x0005);
    }) << failedRun << abortText(HipAbortStatus::CriticalError, readerBoardStatus(0x0005))
                                  << 1;
    // A lost board gets no stop frame at all.
    QTest::newRow("board unplugged") << BoardSetup() << BoardSetup([](VirtualBoard &b) { b.unplug(); })
                                     << failedRun << abortText(HipAbortStatus::ConnectionLost) << 0;
}

void tst_RssiMeasurement::runEnds()
{
    QFETCH(BoardSetup, beforeStart);
    QFETCH(BoardSetup, whileRunning);
    QFETCH(QStringList, log);
    QFETCH(QString, reason);
    QFETCH(int, stopFrames);

    quietBoard();
    if (beforeStart)
        beforeStart(board());
    makeApp();
    if (whileRunning) {
        QVERIFY(m_run.startAndWaitRunning());
        board().clearTranscript();
        whileRunning(board());
        // An unplugged board ends the run by itself; abort is only needed while it is still
        // plugged.
        if (board().isPlugged())
            app().abort();
    } else {
        // Started without waiting for running, since a refused start never gets there.
        app().start();
    }
    QVERIFY(m_run.waitEnded());
    QCOMPARE(view().log, log);
    QCOMPARE(view().abortTexts, QStringList(reason));
    int stops = 0;
    for (const Bytes &frame : hostFrames(board(), SWITCHING_POINT))
        stops += frame.size() > 3 && frame[3] == 0 ? 1 : 0;
    QCOMPARE(stops, stopFrames);
    // Every way of ending must release the board connection.
    QVERIFY(!app().connectionOpen());
}

void tst_RssiMeasurement::ddpcMeasurement()
{
    makeApp(37, 99);
    QSignalSpy aborted(&app(), &RssiMeasurement::aborted);
    // The board stays as the status bar shows it: this measurement does not report it.
    QSignalSpy identity(kvo::model::BoardIdent::instance(), &kvo::model::BoardIdent::updateBoardIdent);
    uint16_t high = 1;
    uint16_t reduced = 2;
    // The call is synchronous: it writes 890 and 2130 for amplitudes 37 and 99 into the two
    // references and returns true.
    QVERIFY(app().runDdpcMeasurement(high, reduced));
    QCOMPARE(high, boardThreshold(37));
    QCOMPARE(reduced, boardThreshold(99));
    QCOMPARE(aborted.size(), 0);
    QVERIFY(!app().isRunning());
    QVERIFY(!app().connectionOpen());
    QCOMPARE(identity.size(), 0);
    // Flushes any queued signals, so an empty log means the view was never told of a start or
    // finish.
    QCoreApplication::sendPostedEvents();
    QVERIFY(view().log.isEmpty()); // neither started nor finished

    QCOMPARE(foldedCommands(board()), QList<uint8_t>({0xA1, 0xA2, 0xA6, 0xA3, 0xB0, 0x89, DDPC}));
    // The DDPC frame carries the amplitudes 37 and 99 as 0x25 and 0x63.
    QCOMPARE(toHex(hostFrames(board(), DDPC).at(0)), QByteArray("85 04 00 03 25 63"));
    // Sent records leave the cache, as for a threaded run.
    QVERIFY(!Cache::instance()->has<kvo::hip::RfConfiguration>());
    QVERIFY(!Cache::instance()->has<kvo::hip::SystemConfig>());
    QVERIFY(Cache::instance()->has<kvo::hip::PollingConfiguration>());
}

void tst_RssiMeasurement::ddpcFailure_data()
{
    QTest::addColumn<BoardSetup>("setup");
    QTest::addColumn<QString>("reason");

    QTest::newRow("measurement refused: the board's status kept")
        << BoardSetup([](VirtualBoard &b) { b.answerNextWithStatus(DDPC, 0x22, 0x0007); })
        << abortText(HipAbortStatus::InitializationFailed, readerBoardStatus(0x0007));
    // The reply's status bytes are not the board's refusal form, so the failure is reported as a
    // protocol error.
    QTest::newRow("reply without both results")
        << BoardSetup([](VirtualBoard &b) { b.answerNextWith(DDPC, hex("85 FF 00 00 00 01 2C")); })
        << abortText(HipAbortStatus::InitializationFailed, StatusCode::gui(kvo::hip::PROTOCOL_ERROR));
    QTest::newRow("mode switch refused")
        << BoardSetup([](VirtualBoard &b) { b.answerNextWith(0xA3, hex("A3 FF 01")); })
        << abortText(HipAbortStatus::InitializationFailed, StatusCode::gui(kvo::hip::SUCCESS),
                     QStringLiteral("Switching device mode failed"));
    QTest::newRow("system record refused")
        << BoardSetup([](VirtualBoard &b) { b.answerNextWithStatus(0x89, 0x22, 0x0003); })
        << abortText(HipAbortStatus::InitializationFailed, readerBoardStatus(0x0003));
    // A cached RF record pointing at a missing file fails before the board is asked, with the file
    // error in the text.
    QTest::newRow("RF file missing") << BoardSetup([](VirtualBoard &) {
        Cache::instance()->set(kvo::hip::RfConfiguration{"/nonexistent/x.dat"});
    })
                                     << abortText(HipAbortStatus::RfConfigFailed,
                                                  StatusCode::gui(kvo::hip::GENERAL_ERROR),
                                                  QStringLiteral(
                                                      "Cannot read the RF configuration file "
                                                      "\"/nonexistent/x.dat\": No such file or directory"));
    // Empty reason: only the InitializationFailed prefix is checked.
    QTest::newRow("no board on the port") << BoardSetup([](VirtualBoard &b) { b.unplug(); }) << QString();
}

void tst_RssiMeasurement::ddpcFailure()
{
    QFETCH(BoardSetup, setup);
    QFETCH(QString, reason);

    makeApp(37, 99);
    setup(board());
    QSignalSpy identity(kvo::model::BoardIdent::instance(), &kvo::model::BoardIdent::updateBoardIdent);
    QStringList texts;
    // A direct connection captures the abort text inside the call itself.
    connect(&app(), &RssiMeasurement::aborted, this, [&texts](const QString &t) { texts.append(t); });
    uint16_t high = 1111;
    uint16_t reduced = 2222;
    QVERIFY(!app().runDdpcMeasurement(high, reduced));
    // Delivered within the call, once.
    QCOMPARE(texts.size(), 1);
    if (!reason.isEmpty())
        QCOMPARE(texts.first(), reason);
    else
        QVERIFY(
            texts.first().startsWith(HipAbortException::abortStatus(HipAbortStatus::InitializationFailed)));
    // On failure both outputs keep their values.
    QCOMPARE(high, uint16_t(1111));
    QCOMPARE(reduced, uint16_t(2222));
    QVERIFY(!app().connectionOpen());
    QCOMPARE(identity.size(), 0);
    QCoreApplication::sendPostedEvents();
    // Still one after flushing: no queued copy of the abort follows.
    QCOMPARE(texts.size(), 1);
    QCOMPARE(view().count(QStringLiteral("finished")), 0);
}

void tst_RssiMeasurement::ddpcFirmwareQuestionAskedWithinCall()
{
    // With this firmware version the view is asked about an upgrade, and the refusal set below
    // makes the call fail.
    board().setFirmwareVersion("1.4.2");
    makeApp(37, 99);
    QThread *askedOn = nullptr;
    view().whileAsking = [&askedOn] { askedOn = QThread::currentThread(); };
    view().upgradeAnswer = false;
    uint16_t high = 0;
    uint16_t reduced = 0;
    QVERIFY(!app().runDdpcMeasurement(high, reduced));
    QCOMPARE(view().questions, 1);
    // The question is asked on the calling thread, not on a worker.
    QCOMPARE(askedOn, QThread::currentThread());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(view().abortTexts,
             QStringList(abortText(HipAbortStatus::InitializationFailed, StatusCode::gui(kvo::hip::SUCCESS),
                                   QStringLiteral("Device FW upgrade failed"))));
    // The failed upgrade stops the call before any DDPC frame is sent.
    QVERIFY(hostFrames(board(), DDPC).empty());
}

QTEST_GUILESS_MAIN(tst_RssiMeasurement)
#include "tst_RssiMeasurement.moc"

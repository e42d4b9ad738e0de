/*
 * Tests GpioApp against the virtual board. It covers the static gpioRecord encoding of eight pin
 * settings and the start order of system record 0x89, GPIO record 0x87 and start command 0x9C. It
 * also covers the record written again in the first pass, status events turned into eight levels,
 * and how refusals, corrupt events and unplugging end a run. Each test edits m_config through
 * makeOutput or makeInput, and makeApp hands the current settings to the app. startAndWaitRunning
 * blocks until the second record reply, so events injected afterwards are not dropped.
 */
#include "apps/Cache.h"
#include "apps/GpioApp.h"
#include "hip/SystemConfig.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"

#include "support/AppRunFixture.h"
#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/FrameTestView.h"
#include "support/TestSettings.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

using kvo::apps::Cache;
using kvo::apps::GpioApp;
using kvo::apps::HipAbortStatus;
using kvo::model::GpioSetting;
using kvo::model::KvoConfig;
using kvo::vboard::VirtualBoard;
using Bytes = std::vector<uint8_t>;
using Levels = std::vector<bool>;

// Sets pins of a configuration before a run.
using PinSetup = std::function<void(KvoConfig &)>;
// Lets a QTest data column carry a pin setup; an empty one leaves the defaults.
Q_DECLARE_METATYPE(PinSetup)

// The GPIO application against the virtual board: the record it writes and when, the levels it
// reports, and how its runs end.
class tst_GpioApp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void record_data();
    void record();
    void startWritesRecordTwiceThenRuns();
    void statusEventLevels();
    void corruptStatusEventEndsRun_data();
    void corruptStatusEventEndsRun();
    void changedLevelReachesBoard();
    void changeJustBeforeStopReachesBoard();
    void startRefused_data();
    void startRefused();
    void recordRefusedWhileRunning();
    void unplugMidRun();

private:
    VirtualBoard &board() { return m_run.board(); }
    // Builds the app, attaches it to the view and hands it m_config's pins, so the first record
    // matches them.
    GpioApp &makeApp();
    // Returns true only once the run has started and two record replies have come back.
    [[nodiscard]] bool startAndWaitRunning();
    [[nodiscard]] bool waitEnded();

    AppRunFixture m_run;
    std::unique_ptr<KvoConfig> m_config;
    FrameTestView *m_view = nullptr; // kept by m_run
    std::unique_ptr<GpioApp> m_app;
};

namespace {

// Start/stop command id; the board refuses it in startRefused.
constexpr uint8_t START_STOP = 0x9C;
constexpr uint8_t GPIO_RECORD = 0x87;

// Pin numbers start at 1, so pin 1 is entry 0 of gpioSettings.
GpioSetting &pin(KvoConfig &config, int number)
{
    return *config.gpioSettings().at(number - 1);
}

// Strength defaults to 0, which adds no flag bits.
void makeOutput(KvoConfig &config, int number, bool high, int strength = 0)
{
    GpioSetting &p = pin(config, number);
    kvo::model::setSetting(&p, p.input, false);
    kvo::model::setSetting(&p, p.value, high);
    kvo::model::setSetting(&p, p.strength, strength);
}

void makeInput(KvoConfig &config, int number, bool pullUp, bool glitchFilter)
{
    GpioSetting &p = pin(config, number);
    kvo::model::setSetting(&p, p.input, true);
    kvo::model::setSetting(&p, p.pullUp, pullUp);
    kvo::model::setSetting(&p, p.glitchFilter, glitchFilter);
}

// The record frames the board took, without length byte, command id and marker.
std::vector<Bytes> gpioRecordsSent(const VirtualBoard &board)
{
    std::vector<Bytes> records;
    for (const Bytes &frame : hostFrames(board, GPIO_RECORD))
        records.emplace_back(frame.begin() + 3, frame.end());
    return records;
}

// The board's replies to the record, in order.
std::size_t recordRepliesSent(const VirtualBoard &board)
{
    std::size_t count = 0;
    for (const VirtualBoard::TranscriptEntry &entry : board.transcript()) {
        // A reply is a board frame with the record id in byte 1 and 0xFF in byte 2. The size check
        // keeps both reads inside the frame.
        if (!entry.fromHost && entry.frame.size() > 2 && entry.frame[1] == GPIO_RECORD &&
            entry.frame[2] == 0xFF)
            ++count;
    }
    return count;
}

// Pins 1..8 all inputs without flags: 00 00 00 per pin.
const QByteArray ALL_INPUTS = "000000 000000 000000 000000 000000 000000 000000 000000";

} // namespace

void tst_GpioApp::initTestCase()
{
    isolateSettings();
}

void tst_GpioApp::init()
{
    QVERIFY2(m_run.setUp(), qPrintable(m_run.error()));
    m_config = std::make_unique<KvoConfig>();
}

void tst_GpioApp::cleanup()
{
    // The app goes before the fixture that owns its view, and the config last.
    m_app.reset();
    m_run.tearDown();
    m_config.reset();
}

GpioApp &tst_GpioApp::makeApp()
{
    m_app.reset();
    m_app = std::make_unique<GpioApp>();
    m_view = &m_run.attach(*m_app);
    // Without this the app would start with no pin settings from m_config.
    m_app->triggerUpdateGpios(m_config->gpioSettings());
    return *m_app;
}

bool tst_GpioApp::startAndWaitRunning()
{
    // Until the first pass's record is answered: an event that reaches the host while it waits
    // for that reply is dropped, so one injected earlier could be lost.
    return m_run.startAndWaitRunning() &&
           QTest::qWaitFor([this] { return recordRepliesSent(board()) >= 2; }, RUN_TIMEOUT_MS);
}

bool tst_GpioApp::waitEnded()
{
    return m_run.waitEnded();
}

void tst_GpioApp::record_data()
{
    QTest::addColumn<PinSetup>("setup");
    QTest::addColumn<QByteArray>("record"); // 24 bytes: direction, level, flags per pin

    // An empty setup leaves every pin an input with no flags.
    QTest::newRow("defaults: all inputs") << PinSetup() << ALL_INPUTS;
    // Three bytes per pin: direction 01 for output, level 01 for high, then the flags.
    QTest::newRow("pin 1 output high, pin 2 input low")
        << PinSetup([](KvoConfig &c) { makeOutput(c, 1, true); })
        << QByteArray("010100 000000 000000 000000 000000 000000 000000 000000");
    // Strength 1 on pin 7 sets flags 20, strength 2 sets 40, and strength 3 on pin 8 sets 80.
    QTest::newRow("pin 7 output, strength 1")
        << PinSetup([](KvoConfig &c) { makeOutput(c, 7, false, 1); })
        << QByteArray("000000 000000 000000 000000 000000 000000 010020 000000");
    QTest::newRow("pin 7 output, strength 2")
        << PinSetup([](KvoConfig &c) { makeOutput(c, 7, true, 2); })
        << QByteArray("000000 000000 000000 000000 000000 000000 010140 000000");
    QTest::newRow("pin 8 output, strength 3")
        << PinSetup([](KvoConfig &c) { makeOutput(c, 8, false, 3); })
        << QByteArray("000000 000000 000000 000000 000000 000000 000000 010080");
    // Pin 4 with pull-up and glitch filter gives flags 03; pin 5 gives only 01.
    QTest::newRow("pin 4 input, pull-up and glitch filter")
        << PinSetup([](KvoConfig &c) { makeInput(c, 4, true, true); })
        << QByteArray("000000 000000 000000 000003 000000 000000 000000 000000");
    // Pins without extended options: a pull-up only, and never a strength.
    QTest::newRow("pin 5 input, pull-up and glitch filter")
        << PinSetup([](KvoConfig &c) { makeInput(c, 5, true, true); })
        << QByteArray("000000 000000 000000 000000 000001 000000 000000 000000");
    // Pin 3 drops strength 2, so its flags stay 00.
    QTest::newRow("pin 3 output, strength 2")
        << PinSetup([](KvoConfig &c) { makeOutput(c, 3, true, 2); })
        << QByteArray("000000 000000 010100 000000 000000 000000 000000 000000");
    // An input keeps its last reported level in value; the board gets it unchanged.
    QTest::newRow("pin 6 input, level high, stored strength") << PinSetup([](KvoConfig &c) {
        // Made an output first so that value is high, then turned into an input. The result is
        // level 01 with glitch flag 02 and no strength.
        makeOutput(c, 6, true, 3);
        makeInput(c, 6, false, true);
    }) << QByteArray("000000 000000 000000 000000 000000 000102 000000 000000");
}

void tst_GpioApp::record()
{
    QFETCH(PinSetup, setup);
    QFETCH(QByteArray, record);

    if (setup)
        setup(*m_config);
    // Uses the static encoder only, with no board involved.
    QCOMPARE(toHex(GpioApp::gpioRecord(m_config->gpioSettings())), toHex(hex(record)));
}

// System record, the GPIO record, the start; then the same record again in the first pass. The
// board's status events carry its input levels and the levels it drives on outputs.
void tst_GpioApp::startWritesRecordTwiceThenRuns()
{
    makeOutput(*m_config, 7, true, 1);
    makeInput(*m_config, 4, true, true);
    // With a system configuration in the cache, the run sends it as command 0x89 before the GPIO
    // record.
    Cache::instance()->set(kvo::hip::SystemConfig{1, 3300, 0, 5000000});
    GpioApp &app = makeApp();
    // The spy is made before start, so no status event can be missed.
    QSignalSpy levels(&app, &GpioApp::gpioStatusUpdated);
    QVERIFY(startAndWaitRunning());
    // Pin 4 flags 03, and pin 7 output high with strength 1 gives 010120.
    const Bytes expected = hex("000000 000000 000000 000003 000000 000000 010120 000000");
    // Waits for the second record, written in the first pass.
    QVERIFY(QTest::qWaitFor([this] { return gpioRecordsSent(board()).size() >= 2; }, RUN_TIMEOUT_MS));
    QCOMPARE(gpioRecordsSent(board()), std::vector<Bytes>({expected, expected}));

    QList<uint8_t> sent = hostCommands(board());
    const qsizetype system = sent.indexOf(0x89);
    const qsizetype record = sent.indexOf(GPIO_RECORD);
    const qsizetype start = sent.indexOf(START_STOP);
    // Order required: system record, then GPIO record, then start.
    QVERIFY(system >= 0 && system < record && record < start);
    QVERIFY(!sent.contains(0xB0)); // no RF configuration
    QVERIFY(!sent.contains(0x9D)); // no polling record
    // The board reports application 6 running, and 0 once it is stopped.
    QCOMPARE(board().runningApplication(), uint8_t(6));

    // An input changes on the board: its status event carries it and the output's level.
    board().setGpioInputs({false, false, false, true, false, false, false, false});
    // Pin 4 comes from the new input and pin 7 is the level the board drives on that output.
    const Levels expectedLevels{false, false, false, true, false, false, true, false};
    QTRY_VERIFY_WITH_TIMEOUT(!levels.isEmpty() && levels.last().at(0).value<Levels>() == expectedLevels,
                             RUN_TIMEOUT_MS);

    app.abort();
    QVERIFY2(app.isFinished(), "abort() gave up on the worker"); // not on its limit
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
    QVERIFY(applicationStopSent(board()));
    QCOMPARE(board().runningApplication(), uint8_t(0));
}

void tst_GpioApp::statusEventLevels()
{
    GpioApp &app = makeApp();
    QSignalSpy levels(&app, &GpioApp::gpioStatusUpdated);
    QVERIFY(startAndWaitRunning());
    // One byte per pin; any nonzero byte is high, so 01 and FF make pins 2 and 8 high.
    board().injectEvent(GpioApp::GPIO_STATUS_EVENT, hex("00 01 00 00 00 00 00 FF"));
    const Levels expected{false, true, false, false, false, false, false, true};
    QTRY_VERIFY_WITH_TIMEOUT(!levels.isEmpty() && levels.last().at(0).value<Levels>() == expected,
                             RUN_TIMEOUT_MS);
    app.abort();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
}

void tst_GpioApp::corruptStatusEventEndsRun_data()
{
    QTest::addColumn<QByteArray>("payload");
    // Only an 8-byte payload is valid, so 7 or 9 bytes end the run.
    QTest::newRow("7 bytes") << QByteArray("00 01 00 00 00 00 00");
    QTest::newRow("9 bytes") << QByteArray("00 01 00 00 00 00 00 FF 01");
}

void tst_GpioApp::corruptStatusEventEndsRun()
{
    QFETCH(QByteArray, payload);

    GpioApp &app = makeApp();
    QVERIFY(startAndWaitRunning());
    // Made after start, so it sees only signals sent around the corrupt event.
    QSignalSpy levels(&app, &GpioApp::gpioStatusUpdated);
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Corrupt GPIO status event received %1").arg(hex(payload).size())));
    board().injectEvent(GpioApp::GPIO_STATUS_EVENT, hex(payload));
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
    QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::CommunicationError)));
    // Any levels sent still hold eight entries; a corrupt payload never yields a list of another
    // size.
    for (const QList<QVariant> &signal : levels)
        QCOMPARE(signal.at(0).value<Levels>().size(), size_t(8));
    QVERIFY(applicationStopSent(board()));
}

// A changed output reaches the board in the next pass, and the board's status event shows it.
void tst_GpioApp::changedLevelReachesBoard()
{
    makeOutput(*m_config, 2, false);
    GpioApp &app = makeApp();
    QSignalSpy levels(&app, &GpioApp::gpioStatusUpdated);
    QVERIFY(startAndWaitRunning());
    // Waits for both start records, so the change makes exactly the third.
    QVERIFY(QTest::qWaitFor([this] { return gpioRecordsSent(board()).size() >= 2; }, RUN_TIMEOUT_MS));

    makeOutput(*m_config, 2, true);
    app.triggerUpdateGpios(m_config->gpioSettings());
    const Bytes expected = hex("000000 010100 000000 000000 000000 000000 000000 000000");
    QVERIFY(QTest::qWaitFor([&] { return board().lastRecord(GPIO_RECORD) == expected; }, RUN_TIMEOUT_MS));
    // The change leads to exactly one further record.
    QCOMPARE(gpioRecordsSent(board()).size(), size_t(3));
    // The status event shows pin 2 now high.
    QTRY_VERIFY_WITH_TIMEOUT(!levels.isEmpty() && levels.last().at(0).value<Levels>().at(1), RUN_TIMEOUT_MS);
    app.abort();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
}

// The view hands over a change and stops at once: the change goes out before the stop command.
void tst_GpioApp::changeJustBeforeStopReachesBoard()
{
    GpioApp &app = makeApp();
    QVERIFY(startAndWaitRunning());

    makeOutput(*m_config, 3, true);
    app.triggerUpdateGpios(m_config->gpioSettings());
    app.abort();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));

    const std::vector<Bytes> frames = hostFrames(board());
    // The stop frame, found in the host frames.
    const auto stop = std::find(frames.begin(), frames.end(), hex("9C 04 00 00 00 00"));
    QVERIFY(stop != frames.end());
    // Searches back from the stop frame for the last record sent before it.
    const auto lastRecord = std::find_if(std::make_reverse_iterator(stop), frames.rend(),
                                         [](const Bytes &frame) { return frame.at(0) == GPIO_RECORD; });
    QVERIFY(lastRecord != frames.rend());
    // Pin 3 high as output: 010100.
    QCOMPARE(toHex(Bytes(lastRecord->begin() + 3, lastRecord->end())),
             toHex(hex("000000 000000 010100 000000 000000 000000 000000 000000")));
}

void tst_GpioApp::startRefused_data()
{
    QTest::addColumn<uint8_t>("refused"); // the command the board refuses first
    QTest::addColumn<bool>("identified"); // a board is identified when the run ends
    QTest::addColumn<bool>("stopped");

    QTest::newRow("record refused") << GPIO_RECORD << true << true;
    QTest::newRow("application refused") << START_STOP << true << true;
    // With no board identified, no stop command goes out after the refusal.
    QTest::newRow("record refused, no board identified") << GPIO_RECORD << false << false;
}

void tst_GpioApp::startRefused()
{
    QFETCH(uint8_t, refused);
    QFETCH(bool, identified);
    QFETCH(bool, stopped);

    // An empty ident string leaves no board identified.
    kvo::model::BoardIdent::instance()->setBoardIdent(identified ? QStringLiteral("KVO7XXKEB") : QString(),
                                                      {});
    board().answerNextWithStatus(refused, 0x22, 0x0004);
    makeApp().start();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"aborted", "finished"}));
    QCOMPARE(m_view->abortTexts,
             QStringList(abortText(HipAbortStatus::InitializationFailed, readerBoardStatus(0x0004))));
    QCOMPARE(applicationStopSent(board()), stopped);
}

void tst_GpioApp::recordRefusedWhileRunning()
{
    GpioApp &app = makeApp();
    QVERIFY(startAndWaitRunning());
    QVERIFY(QTest::qWaitFor([this] { return gpioRecordsSent(board()).size() >= 2; }, RUN_TIMEOUT_MS));
    // Armed before the change, so the record the change sends is the one refused.
    board().answerNextWithStatus(GPIO_RECORD, 0x22, 0x0006);
    makeOutput(*m_config, 1, true);
    app.triggerUpdateGpios(m_config->gpioSettings());
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
    // A refusal mid-run ends the run as a communication error, not an initialization failure.
    QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::CommunicationError)));
}

void tst_GpioApp::unplugMidRun()
{
    makeApp();
    QVERIFY(startAndWaitRunning());
    // Clears the transcript, so the stop check sees only frames sent after the unplug.
    board().clearTranscript();
    board().unplug();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
    QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::ConnectionLost)));
    // After the board is lost, no stop command is sent.
    QVERIFY(!applicationStopSent(board()));
}

QTEST_GUILESS_MAIN(tst_GpioApp)
#include "tst_GpioApp.moc"

/*
 * Runs EMVCoLoopback against a virtual board through AppRunFixture. `configurationOf` turns
 * EmvCoSettingsParam into the 0x9E record; `start` sends that record after the polling record and
 * right before the start command, and `runCommandAction` sends later choices while the run goes
 * on. The logReceived and statusReceived signals are gathered with their times and statuses and
 * compared with injected EVT_LOG and EVT_EMVCO_STATUS payloads. `init` builds a fresh fixture and
 * resets the shared settings to a plain loopback, and `cleanup` destroys the application before
 * tearing down the fixture.
 */
#include "apps/EMVCoLoopback.h"
#include "model/EmvCoSettingsParam.h"

#include "support/AppRunFixture.h"
#include "support/ByteText.h"
#include "support/TestSettings.h"

#include <QTest>

#include <chrono>
#include <memory>

using kvo::apps::EMVCoLoopback;
using kvo::apps::EmvCoStatus;
using kvo::apps::HipAbortStatus;
using kvo::apps::LedState;
using kvo::apps::NFCTech;
using kvo::model::EMVCoCommands;
using kvo::model::NfcProtocolType;
using kvo::model::QuickCommands;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// The EMVCo loopback against the virtual board: the records it sends at the start and while it
// runs, the log and status events it decodes, and how a refusal or a malformed event ends it.
class tst_EMVCoLoopback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordOfSettings_data();
    void recordOfSettings();
    void startSendsChoiceThenLoopback();
    void logAndStatusDecoded();
    void malformedEventEndsRun_data();
    void malformedEventEndsRun();
    void newChoiceDuringRunSentOnce();
    void refusalEndsRun_data();
    void refusalEndsRun();

private:
    // One logReceived signal with the time the application gave it.
    struct Log
    {
        std::chrono::system_clock::time_point time;
        QString text;
    };
    EMVCoLoopback &makeApp();
    [[nodiscard]] bool startAndWaitRunning();
    Bytes emvcoFrame(uint8_t interop, uint8_t command, uint8_t action, uint8_t loop) const
    {
        // This is the whole frame the host sends for a 0x9E record: the code and two fixed bytes,
        // then interop, command, action and loop.
        return {0x9E, 0x05, 0x00, interop, command, action, loop};
    }

    AppRunFixture m_fixture;
    // One settings object is reused across tests, so `init` resets every field that the tests
    // change.
    kvo::model::EmvCoSettingsParam m_settings{nullptr};
    FrameTestView *m_view = nullptr; // kept by m_fixture
    std::unique_ptr<EMVCoLoopback> m_app;
    QList<Log> m_logs;
    QList<EmvCoStatus> m_statuses;
};

// Lets a data column carry the action.
Q_DECLARE_METATYPE(EMVCoCommands)

void tst_EMVCoLoopback::initTestCase()
{
    isolateSettings();
}

void tst_EMVCoLoopback::init()
{
    kvo::vboard::BoardOptions options;
    options.engines.emvco.cycle = 60000ms; // the board logs only what a record asks for
    QVERIFY2(m_fixture.setUp(options), qPrintable(m_fixture.error()));
    // These fields are reset on each run because tests change them and the member persists between
    // tests.
    m_settings.interopEnable = false;
    m_settings.loopWupA = false;
    m_settings.loopWupB = false;
    m_settings.command = QuickCommands::Loopback;
    m_settings.action = EMVCoCommands::None;
    m_logs.clear();
    m_statuses.clear();
}

void tst_EMVCoLoopback::cleanup()
{
    m_app.reset();
    m_fixture.tearDown();
}

EMVCoLoopback &tst_EMVCoLoopback::makeApp()
{
    // Destroying the old application first also drops its signal connections.
    m_app.reset();
    m_app = std::make_unique<EMVCoLoopback>();
    m_view = &m_fixture.attach(*m_app);
    // Connected with the view as context, these lambdas run in the view's thread, so the lists are
    // read without locking.
    connect(m_app.get(), &EMVCoLoopback::logReceived, m_view,
            [this](const std::chrono::system_clock::time_point &time, const QString &text) {
                m_logs.append({time, text});
            });
    connect(m_app.get(), &EMVCoLoopback::statusReceived, m_view,
            [this](const EmvCoStatus &status) { m_statuses.append(status); });
    return *m_app;
}

bool tst_EMVCoLoopback::startAndWaitRunning()
{
    m_app->start();
    return m_view->waitStarted(RUN_TIMEOUT_MS);
}

void tst_EMVCoLoopback::recordOfSettings_data()
{
    QTest::addColumn<EMVCoCommands>("action");
    QTest::addColumn<bool>("loopA");
    QTest::addColumn<bool>("loopB");
    QTest::addColumn<uint8_t>("loopWakeUp");

    // The loop byte is 1 only when the action's own loop flag is set: WUPA with loopA and WUPB
    // with loopB; RATS never loops.
    QTest::newRow("WUPA looping") << EMVCoCommands::WUPA << true << false << uint8_t(1);
    QTest::newRow("WUPA, only B loops") << EMVCoCommands::WUPA << false << true << uint8_t(0);
    QTest::newRow("WUPB looping") << EMVCoCommands::WUPB << false << true << uint8_t(1);
    QTest::newRow("WUPB, only A loops") << EMVCoCommands::WUPB << true << false << uint8_t(0);
    QTest::newRow("RATS, both loop") << EMVCoCommands::RATS << true << true << uint8_t(0);
}

void tst_EMVCoLoopback::recordOfSettings()
{
    QFETCH(EMVCoCommands, action);
    QFETCH(bool, loopA);
    QFETCH(bool, loopB);
    QFETCH(uint8_t, loopWakeUp);

    m_settings.command = QuickCommands::TransacB;
    m_settings.action = action;
    m_settings.loopWupA = loopA;
    m_settings.loopWupB = loopB;
    m_settings.interopEnable = true;
    const kvo::hip::EmvCoConfiguration record = EMVCoLoopback::configurationOf(m_settings);
    // The record's bytes are interop, command, action and loop; TransacB is written as 3.
    QCOMPARE(record.payload(), Bytes({1, 3, uint8_t(action), loopWakeUp}));
}

void tst_EMVCoLoopback::startSendsChoiceThenLoopback()
{
    m_settings.command = QuickCommands::Carrier;
    m_settings.action = EMVCoCommands::WUPA;
    m_settings.loopWupA = true;
    m_settings.interopEnable = true;
    EMVCoLoopback &app = makeApp();
    // A choice made before the start is stored and sent by the start itself.
    app.runCommandAction(&m_settings);
    // Taken before the start, so the first log's time can be checked not to come earlier.
    const auto before = std::chrono::system_clock::now();
    QVERIFY(startAndWaitRunning());

    const QList<uint8_t> sent = hostCommands(m_fixture.board());
    const qsizetype record = sent.indexOf(0x9E);
    // The 0x9E record follows the polling record, and the start command comes directly after it.
    QVERIFY(record > sent.indexOf(0x9D));
    QCOMPARE(sent.indexOf(AppRunFixture::START_STOP), record + 1);
    // Interop 1, Carrier as 1, WUPA as 2 and loop 1 make up the only 0x9E frame sent.
    QCOMPARE(hostFrames(m_fixture.board(), 0x9E), std::vector<Bytes>({emvcoFrame(1, 1, 2, 1)}));
    QCOMPARE(m_fixture.board().runningApplication(), uint8_t(1));
    QVERIFY(!m_logs.isEmpty());
    QCOMPARE(m_logs.first().text, QStringLiteral("Polling started!"));
    QVERIFY(m_logs.first().time >= before);
    // The board loops WUPA as the record asks.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_logs.begin(), m_logs.end(),
                                         [](const Log &log) { return log.text.startsWith("WUPA 1:"); }),
                             RUN_TIMEOUT_MS);

    m_app->abort();
    QVERIFY(m_fixture.waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
    QVERIFY(m_fixture.stopSent());
}

void tst_EMVCoLoopback::logAndStatusDecoded()
{
    makeApp();
    QVERIFY(startAndWaitRunning());
    QVERIFY(!m_logs.isEmpty());
    const auto start = m_logs.first().time;
    const qsizetype logsBefore = m_logs.size();

    kvo::vboard::VirtualBoard &board = m_fixture.board();
    // The first four bytes are a time of 0x3E8, which is 1000 µs after the start log, and the
    // remaining bytes are the text, looked up below as "OK".
    board.injectEvent(EMVCoLoopback::EVT_LOG, hex("00 00 03 E8 4F 4B"));
    // 0x0F4240 is 1,000,000 µs, one second, with no text bytes.
    board.injectEvent(EMVCoLoopback::EVT_LOG, hex("00 0F 42 40"));
    // The eight bytes go in turn to polling, activate, test, complete, collision, card type,
    // protocol and the emv flag.
    board.injectEvent(EMVCoLoopback::EVT_EMVCO_STATUS, hex("01 02 03 00 01 00 04 01"));
    // A longer status is decoded from its first eight bytes; any byte value passes.
    board.injectEvent(EMVCoLoopback::EVT_EMVCO_STATUS, hex("07 00 00 00 00 FF 01 00 55"));
    QTRY_COMPARE_WITH_TIMEOUT(m_statuses.size(), 2, RUN_TIMEOUT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(m_logs.size() >= logsBefore + 2, RUN_TIMEOUT_MS);

    const auto injected = [&](const QString &text) {
        for (const Log &log : m_logs) {
            if (log.text == text)
                return log;
        }
        // A log that was never received comes back with a zero time, so the comparison below
        // fails.
        return Log{};
    };
    QCOMPARE(injected(QStringLiteral("OK")).time - start, std::chrono::system_clock::duration(1000us));
    QCOMPARE(injected(QString()).time - start, std::chrono::system_clock::duration(1s));

    EmvCoStatus expected;
    expected.polling = LedState::Active;
    expected.activate = LedState::Warn;
    expected.test = LedState::Fail;
    expected.complete = LedState::None;
    expected.collision = LedState::Active;
    expected.cardType = NFCTech::TypeA;
    expected.protocol = NfcProtocolType::T4T;
    expected.emv = true;
    QCOMPARE(m_statuses.at(0), expected);
    QCOMPARE(uint8_t(m_statuses.at(1).polling), uint8_t(7));
    QCOMPARE(uint8_t(m_statuses.at(1).cardType), uint8_t(0xFF));
    QCOMPARE(uint8_t(m_statuses.at(1).protocol), uint8_t(1));
    QVERIFY(!m_statuses.at(1).emv);

    m_app->abort();
    QVERIFY(m_fixture.waitEnded());
    // A user abort leaves no abort text.
    QCOMPARE(m_view->abortTexts, QStringList());
}

void tst_EMVCoLoopback::malformedEventEndsRun_data()
{
    QTest::addColumn<uint8_t>("event");
    QTest::addColumn<Bytes>("payload");
    QTest::addColumn<QString>("warning");

    // A status needs eight bytes, and a log needs at least its four-byte time, so one byte short
    // of each is corrupt.
    QTest::newRow("status of 7 bytes") << EMVCoLoopback::EVT_EMVCO_STATUS << hex("01 02 03 00 01 00 04")
                                       << QStringLiteral("Corrupt EVT_EMVCO_STATUS event received 7");
    QTest::newRow("log of 3 bytes") << EMVCoLoopback::EVT_LOG << hex("00 00 03")
                                    << QStringLiteral("Corrupt EVT_LOG event received 3");
}

void tst_EMVCoLoopback::malformedEventEndsRun()
{
    QFETCH(uint8_t, event);
    QFETCH(Bytes, payload);
    QFETCH(QString, warning);

    makeApp();
    QVERIFY(startAndWaitRunning());
    // The count before injecting shows that the corrupt status was never emitted.
    const qsizetype statuses = m_statuses.size();
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    m_fixture.board().injectEvent(event, payload);
    QVERIFY(m_fixture.waitEnded());
    QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::CommunicationError)));
    QCOMPARE(m_statuses.size(), statuses);
    QVERIFY(m_fixture.stopSent());
}

void tst_EMVCoLoopback::newChoiceDuringRunSentOnce()
{
    EMVCoLoopback &app = makeApp();
    // The start sends the plain loopback choice left by `init`.
    app.runCommandAction(&m_settings);
    QVERIFY(startAndWaitRunning());
    kvo::vboard::VirtualBoard &board = m_fixture.board();
    board.clearTranscript();

    // The worker waits for the board's late answer to RATS; two choices made meanwhile go out as
    // the later one alone.
    m_settings.command = QuickCommands::Carrier;
    m_settings.action = EMVCoCommands::RATS;
    board.delayNextReply(150ms);
    app.runCommandAction(&m_settings);
    // The RATS record is out, and its late answer holds the worker while the next two choices are
    // made.
    QTRY_VERIFY_WITH_TIMEOUT(!hostFrames(board, 0x9E).empty(), RUN_TIMEOUT_MS);
    m_settings.action = EMVCoCommands::WUPB;
    app.runCommandAction(&m_settings);
    m_settings.action = EMVCoCommands::ATTRIB;
    m_settings.interopEnable = true;
    app.runCommandAction(&m_settings);
    QTRY_COMPARE_WITH_TIMEOUT(hostFrames(board, 0x9E).size(), size_t(2), RUN_TIMEOUT_MS);
    // A few passes later still nothing more went out.
    board.injectEvent(0x44, {0x01});
    board.injectEvent(0x44, {0x01});
    QTest::qWait(100);
    // The first frame is Carrier with RATS as 4; the second is the later ATTRIB choice as 5 with
    // interop 1. The WUPB choice in between never went out.
    QCOMPARE(hostFrames(board, 0x9E), std::vector<Bytes>({emvcoFrame(0, 1, 4, 0), emvcoFrame(1, 1, 5, 0)}));

    m_app->abort();
    QVERIFY(m_fixture.waitEnded());
    QCOMPARE(m_view->abortTexts, QStringList());
}

void tst_EMVCoLoopback::refusalEndsRun_data()
{
    QTest::addColumn<bool>("whileRunning"); // the record refused is one sent during the run
    QTest::addColumn<uint8_t>("refused");
    QTest::addColumn<QString>("abortText");

    // This is the abort text expected when the board answers with status 0x0003.
    const QString initFailed = abortText(HipAbortStatus::InitializationFailed,
                                         kvo::hip::StatusCode{0x0003, kvo::hip::StatusCodeComponent::APPL,
                                                              kvo::hip::StatusCodeSystem::READER_EB});
    QTest::newRow("first record") << false << uint8_t(0x9E) << initFailed;
    QTest::newRow("loopback start") << false << AppRunFixture::START_STOP << initFailed;
    // A record refused during the run aborts with a communication error instead of a failed
    // initialization.
    QTest::newRow("record during the run")
        << true << uint8_t(0x9E) << abortText(HipAbortStatus::CommunicationError);
}

void tst_EMVCoLoopback::refusalEndsRun()
{
    QFETCH(bool, whileRunning);
    QFETCH(uint8_t, refused);
    QFETCH(QString, abortText);

    EMVCoLoopback &app = makeApp();
    if (whileRunning) {
        QVERIFY(startAndWaitRunning());
        m_fixture.board().answerNextWithStatus(refused, 0x22, 0x0003);
        // Choosing RESET sends a new record during the run, which the board then refuses.
        m_settings.action = EMVCoCommands::RESET;
        app.runCommandAction(&m_settings);
    } else {
        // The refusal is armed before the start, so either the first record or the start command
        // is refused.
        m_fixture.board().answerNextWithStatus(refused, 0x22, 0x0003);
        app.start();
    }
    QVERIFY(m_fixture.waitEnded());
    QCOMPARE(m_view->abortTexts, QStringList(abortText));
    // The stop goes out after a refused start as after any run.
    QVERIFY(m_fixture.stopSent());
}

// Unlike the two tests before it, this one runs under a full QApplication.
QTEST_MAIN(tst_EMVCoLoopback)
#include "tst_EMVCoLoopback.moc"

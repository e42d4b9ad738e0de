/*
 * Runs the Felica application against the virtual board from AppRunFixture. Each test sets
 * m_settings, builds the app through makeApp, starts it, then checks the board transcript, the log
 * lines and the view's log. testRecord checks the bytes of the 0x99 record for each test type and
 * that the start command comes right after it. logLines injects log events and checks they become
 * lines or end the run. The generic-list and refusal tests check which problems stop a run, and
 * what the view shows then. init must run before makeApp, since the app is built from m_settings.
 */
#include "apps/Felica.h"
#include "model/FeliCaSettingsParam.h"

#include "support/AppRunFixture.h"
#include "support/ByteText.h"
#include "support/TestSettings.h"

#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

using kvo::apps::Felica;
using kvo::apps::HipAbortStatus;
using kvo::model::FeliCaSettingsParam;
using Bytes = std::vector<uint8_t>;
using SettingsStep = std::function<void(FeliCaSettingsParam &)>;
using namespace std::chrono_literals;

// Lets the QTest data columns carry a settings lambda, which each row applies before the app is
// built.
Q_DECLARE_METATYPE(SettingsStep)

// The FeliCa test application against the virtual board: the test record each test type sends,
// the board's log lines passed on, and the refusals that end a run.
class tst_Felica : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void testRecord_data();
    void testRecord();
    void logLines_data();
    void logLines();
    void unfitGenericListRefused_data();
    void unfitGenericListRefused();
    void refusalEndsRun_data();
    void refusalEndsRun();

private:
    // Replaces any earlier app and attaches the new one to the fixture's view. It also collects
    // every logReceived line into m_lines. m_settings must already hold the row's values.
    Felica &makeApp();

    AppRunFixture m_fixture;
    // Made fresh in init for each row, so values set by one row never carry into the next.
    std::unique_ptr<FeliCaSettingsParam> m_settings;
    FrameTestView *m_view = nullptr; // kept by m_fixture
    std::unique_ptr<Felica> m_app;
    // Log lines in the order received; testRecord expects the first to be "Test started!".
    QStringList m_lines;
};

namespace {

// Command id of the FeliCa test record, looked for both in the host commands and in the board's
// stored records.
constexpr uint8_t FELICA_RECORD = 0x99;

// A generic list of n commands of 16 bytes each.
QString longList(int n)
{
    // Each line holds 16 bytes. With the 11 fixed record bytes and a count byte per entry, 14
    // lines give 11 + 14 * 17 = 249 bytes and 15 give 266.
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("10 06 0102030405060708 010B00 0180 00");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void tst_Felica::initTestCase()
{
    isolateSettings();
}

void tst_Felica::init()
{
    kvo::vboard::BoardOptions options;
    // A short gap between the board's FeliCa log lines keeps the wait for the verdict line short.
    options.engines.felica.lineInterval = 5ms;
    // Fails the row with the fixture's own error text if the virtual board cannot be set up.
    QVERIFY2(m_fixture.setUp(options), qPrintable(m_fixture.error()));
    m_settings = std::make_unique<FeliCaSettingsParam>(nullptr);
    m_lines.clear();
}

void tst_Felica::cleanup()
{
    // The app goes before the fixture, whose view it is attached to.
    m_app.reset();
    m_settings.reset();
    m_fixture.tearDown();
}

Felica &tst_Felica::makeApp()
{
    // Drops the old app before attaching a new one to the view.
    m_app.reset();
    m_app = std::make_unique<Felica>(*m_settings);
    m_view = &m_fixture.attach(*m_app);
    // m_view is the connection context, so the lambda is disconnected once the view is gone.
    connect(m_app.get(), &Felica::logReceived, m_view, [this](const QString &line) { m_lines.append(line); });
    return *m_app;
}

void tst_Felica::testRecord_data()
{
    QTest::addColumn<SettingsStep>("settings");
    QTest::addColumn<QByteArray>("record"); // the 0x99 parameters after 00; empty: no record sent
    QTest::addColumn<QString>("lastLine");  // the board's verdict

    // testType 0 gives first byte 00, bitrate424 gives 02, timeout 100 gives 0064 and testCount 10
    // gives 000A.
    QTest::newRow("performance, 424 kbit/s") << SettingsStep([](FeliCaSettingsParam &s) {
        s.testType = 0;
        s.bitrate424 = true;
        s.timeout = 100;
        s.testCount = 10;
    }) << QByteArray("00 02 0064 000A 00 0000 0000")
                                             << QStringLiteral("Test finished!");
    // 70000 is 0x11170, and only 1170 reaches the record. Without bitrate424 the second byte is
    // 01.
    QTest::newRow("performance, timeout beyond 16 bits") << SettingsStep([](FeliCaSettingsParam &s) {
        s.testType = 0;
        s.timeout = 70000;
        s.testCount = 2;
    }) << QByteArray("00 01 1170 0002 00 0000 0000") << QStringLiteral("Test finished!");
    // testType 1 gives first byte 01; digitalTestType 11 gives 0B, onGuardTime 25 gives 0019 and
    // offGuardTime 1999 gives 07CF.
    QTest::newRow("reader/writer protocol") << SettingsStep([](FeliCaSettingsParam &s) {
        s.testType = 1;
        s.digitalTestType = 11;
        s.onGuardTime = 25;
        s.offGuardTime = 1999;
    }) << QByteArray("01 00 0000 0000 0B 0019 07CF")
                                            << QStringLiteral("Test finished!");
    // Empty lines are entries of their own; the count byte is what the digits give.
    QTest::newRow("generic, empty line between") << SettingsStep([](FeliCaSettingsParam &s) {
        // Generic commands follow the 11 fixed bytes with test byte 0C. Each line is a count byte
        // and its bytes: 00FFFF0103 is 05 and five bytes, and the empty line is a lone 00.
        // Lower-case digits come out in upper case.
        s.testType = 2;
        s.genericCommands = QStringLiteral("00FFFF0103\n\n00ffff0100");
    }) << QByteArray("01 00 0000 0000 0C 0000 0000  05 00FFFF0103  00  05 00FFFF0100")
                                                 << QStringLiteral("Test finished!");
    QTest::newRow("generic, line feed at the end, blanks, odd digits")
        << SettingsStep([](FeliCaSettingsParam &s) {
               // Blanks are dropped. "ABC" is padded to 0ABC with count 02, and the final line
               // feed adds an empty 00 entry.
               s.testType = 2;
               s.genericCommands = QStringLiteral("00 FF FF 01 03\nABC\n");
           })
        << QByteArray("01 00 0000 0000 0C 0000 0000  05 00FFFF0103  02 0ABC  00")
        << QStringLiteral("Test finished!");
    // Nothing tells the board which test: it has none since its power-up and cannot start.
    QTest::newRow("no such test type") << SettingsStep([](FeliCaSettingsParam &s) { s.testType = 3; })
                                       << QByteArray() << QStringLiteral("Starting tests failed");
}

void tst_Felica::testRecord()
{
    QFETCH(SettingsStep, settings);
    QFETCH(QByteArray, record);
    QFETCH(QString, lastLine);

    // Applied before makeApp, because the app is built from these settings.
    settings(*m_settings);
    makeApp().start();
    QVERIFY(m_view->waitStarted(RUN_TIMEOUT_MS));
    // Host command ids in the order the board received them.
    const QList<uint8_t> sent = hostCommands(m_fixture.board());
    if (record.isEmpty()) {
        QVERIFY(!sent.contains(FELICA_RECORD));
    } else {
        // Compared as hex text, so a mismatch prints readable bytes.
        QCOMPARE(toHex(m_fixture.board().lastRecord(FELICA_RECORD).value_or(Bytes())), toHex(hex(record)));
        QCOMPARE(sent.count(FELICA_RECORD), 1);
        // The start command must be the very next command after the record.
        QCOMPARE(sent.indexOf(AppRunFixture::START_STOP), sent.indexOf(FELICA_RECORD) + 1);
    }
    // The board reports application 5 as running.
    QCOMPARE(m_fixture.board().runningApplication(), uint8_t(5));
    QTRY_VERIFY_WITH_TIMEOUT(m_lines.contains(lastLine), RUN_TIMEOUT_MS);
    QCOMPARE(m_lines.first(), QStringLiteral("Test started!"));

    // A user abort still ends with the log "started", "finished", with no "aborted" in between,
    // and the stop command is sent.
    m_app->abort();
    QVERIFY(m_fixture.waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
    QVERIFY(m_fixture.stopSent());
}

void tst_Felica::logLines_data()
{
    QTest::addColumn<Bytes>("payload");
    QTest::addColumn<QString>("line"); // empty: the run ends

    // The first four bytes are a stamp and the rest is UTF-8 text, so C2 B5 73 reads as "µs".
    QTest::newRow("two characters") << hex("00 00 00 00 4F 4B") << QStringLiteral("OK");
    QTest::newRow("UTF-8 text") << hex("12 34 56 78 C2 B5 73") << QStringLiteral("\u00B5s");
    // A single text byte counts as corrupt, just as a stamp with no text does; both end the run.
    QTest::newRow("one character") << hex("00 00 00 00 4F") << QString();
    QTest::newRow("stamp only") << hex("00 00 00 00") << QString();
}

void tst_Felica::logLines()
{
    QFETCH(Bytes, payload);
    QFETCH(QString, line);

    m_settings->testType = 3; // the board then logs only its one line
    makeApp().start();
    QVERIFY(m_view->waitStarted(RUN_TIMEOUT_MS));
    // Armed before the inject, because the warning, which names the payload size, is raised while
    // the event is handled.
    if (line.isEmpty())
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("Corrupt EVT_LOG event received %1").arg(payload.size())));
    m_fixture.board().injectEvent(Felica::EVT_LOG, payload);
    if (line.isEmpty()) {
        QVERIFY(m_fixture.waitEnded());
        // A corrupt log event ends the run with a CommunicationError abort text.
        QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::CommunicationError)));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_lines.contains(line), RUN_TIMEOUT_MS);
    m_app->abort();
    QVERIFY(m_fixture.waitEnded());
    // Only a corrupt event gives an abort text; a user abort gives none.
    QCOMPARE(m_view->abortTexts, QStringList());
}

void tst_Felica::unfitGenericListRefused_data()
{
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("problem");

    QTest::newRow("list beyond one command")
        << longList(15)
        << QStringLiteral("The generic commands take 266 bytes; one board command carries at most 254. "
                          "Remove commands or shorten them.");
    QTest::newRow("not a hexadecimal digit")
        << QStringLiteral("00FF\n00FG")
        << QStringLiteral(
               "FeliCa generic command 2 (\"00FG\") holds \"G\", which is not a hexadecimal digit.");
}

void tst_Felica::unfitGenericListRefused()
{
    QFETCH(QString, commands);
    QFETCH(QString, problem);

    // The static check gives the problem text without a run.
    QCOMPARE(Felica::genericCommandsProblem(commands), problem);
    QCOMPARE(Felica::genericCommandsProblem(longList(14)), QString()); // 11 + 14 * 17 = 249 bytes fit

    m_settings->testType = 2;
    m_settings->genericCommands = commands;
    // Starting with the same list must refuse it before anything reaches the board.
    makeApp().start();
    QVERIFY(m_fixture.waitEnded());
    // The refusal shows as an initialization failure with the GUI protocol-error status and the
    // problem text.
    QCOMPARE(m_view->abortTexts,
             QStringList(abortText(HipAbortStatus::InitializationFailed,
                                   kvo::hip::StatusCode::gui(kvo::hip::PROTOCOL_ERROR), problem)));
    const QList<uint8_t> sent = hostCommands(m_fixture.board());
    QVERIFY(!sent.contains(FELICA_RECORD));
    // Neither the record nor the start command was sent.
    QVERIFY(!sent.contains(AppRunFixture::START_STOP));
}

void tst_Felica::refusalEndsRun_data()
{
    QTest::addColumn<uint8_t>("refused");

    QTest::newRow("test record") << FELICA_RECORD;
    QTest::newRow("test start") << AppRunFixture::START_STOP;
}

void tst_Felica::refusalEndsRun()
{
    QFETCH(uint8_t, refused);

    // The board answers the next instance of the row's command with status 0x22 and code 0x0003.
    m_fixture.board().answerNextWithStatus(refused, 0x22, 0x0003);
    makeApp().start();
    QVERIFY(m_fixture.waitEnded());
    // The status the abort text must carry: code 0x0003 from the APPL component of the READER_EB
    // system.
    const kvo::hip::StatusCode refusal{0x0003, kvo::hip::StatusCodeComponent::APPL,
                                       kvo::hip::StatusCodeSystem::READER_EB};
    QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::InitializationFailed, refusal)));
    // A stop is still sent after a refused start, and the log lacks "started".
    QVERIFY(m_fixture.stopSent());
    QCOMPARE(m_view->log, QStringList({"aborted", "finished"}));
}

QTEST_MAIN(tst_Felica)
#include "tst_Felica.moc"

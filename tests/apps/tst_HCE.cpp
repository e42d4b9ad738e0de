/*
 * Runs the HCE application through AppRunFixture against the virtual board and checks which NDEF
 * message writes reach the board, when they go out, and what each run reports. Each test builds a
 * fresh HCE through makeApp, which records every statusReceived value in m_statuses. init sets the
 * fixture up and clears that list, and cleanup destroys the application before the fixture is torn
 * down. The tests drive the board by injecting events, switching an external reader on and off, or
 * refusing the next write. They then read the host transcript back to check how many message
 * frames went out, in what order and with what content.
 */
#include "apps/HCE.h"

#include "support/AppRunFixture.h"
#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/TestSettings.h"

#include <QTest>

using kvo::apps::HCE;
using kvo::apps::HCEEvents;
using kvo::apps::HipAbortStatus;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint8_t HCE_MESSAGE = 0x93;
constexpr uint8_t START_STOP = 0x9C;
// In these tests the single payload byte of this event comes back as the reported status: {1}
// gives 1 and {2} gives 2.
constexpr uint8_t EVT_HCE = 0xE3;

} // namespace

// The host card emulation application against the virtual board: the message the emulated tag
// serves, before the start and during the run, and the emulation's progress reports.
class tst_HCE : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void messageWrittenBeforeEmulationStarts_data();
    void messageWrittenBeforeEmulationStarts();
    void messageSetDuringRunReachesBoardWithoutEvent();
    void latestMessageWrittenOnce();
    void readerSessionReported();
    void badNotificationEndsRun();
    void refusedWrite_data();
    void refusedWrite();
    void tooLongMessageRefused();

private:
    HCE &makeApp();
    // The statuses the application reported, in order, as the view receives them.
    QList<int> m_statuses;
    AppRunFixture m_run;
    std::unique_ptr<HCE> m_app;
};

void tst_HCE::initTestCase()
{
    isolateSettings();
}

void tst_HCE::init()
{
    QVERIFY2(m_run.setUp({}, AppRunFixture::pollingAB()), qPrintable(m_run.error()));
    m_statuses.clear();
}

void tst_HCE::cleanup()
{
    m_app.reset();
    m_run.tearDown();
}

HCE &tst_HCE::makeApp()
{
    m_app = std::make_unique<HCE>();
    // Statuses are stored as ints in arrival order, so whole lists can be compared with QList<int>
    // literals.
    connect(m_app.get(), &HCE::statusReceived, this,
            [this](HCEEvents status) { m_statuses.append(int(status)); });
    return *m_app;
}

void tst_HCE::messageWrittenBeforeEmulationStarts_data()
{
    QTest::addColumn<Bytes>("message"); // set before the start; none when empty
    QTest::newRow("none set") << Bytes();
    QTest::newRow("set before the start") << hex("D1 01 04 55 02 61 62 63");
}

void tst_HCE::messageWrittenBeforeEmulationStarts()
{
    QFETCH(Bytes, message);
    HCE &app = makeApp();
    if (!message.empty())
        QVERIFY(app.setNdefMessage(message));
    QVERIFY(m_run.startAndWaitRunning(app));
    const QList<uint8_t> sent = hostCommands(m_run.board());
    QCOMPARE(sent.count(HCE_MESSAGE), 1);
    // The message write has to come before the start/stop command.
    QVERIFY(sent.indexOf(HCE_MESSAGE) < sent.indexOf(START_STOP));
    QCOMPARE(toHex(*m_run.board().lastRecord(HCE_MESSAGE)), toHex(message));
    QCOMPARE(m_run.board().runningApplication(), uint8_t(3));
    app.abort();
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_run.view().log, QStringList({"started", "finished"}));
    QCOMPARE(m_run.board().runningApplication(), uint8_t(0));
}

// Nothing wakes the worker for a new message: it goes out at the end of the loop's wait.
void tst_HCE::messageSetDuringRunReachesBoardWithoutEvent()
{
    HCE &app = makeApp();
    QVERIFY(m_run.startAndWaitRunning(app));
    const Bytes message = hex("D1 01 04 55 04 78 79 7A");
    QVERIFY(app.setNdefMessage(message));
    // Two frames are expected: the empty one from the start and the new one. The limit adds
    // WAKE_PERIOD because the worker only sends the message when its wait ends.
    QTRY_COMPARE_WITH_TIMEOUT(hostFrames(m_run.board(), HCE_MESSAGE).size(), std::size_t(2),
                              int(HCE::WAKE_PERIOD.count()) + RUN_TIMEOUT_MS);
    QCOMPARE(toHex(*m_run.board().lastRecord(HCE_MESSAGE)), toHex(message));
    app.abort();
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_run.view().abortTexts, QStringList());
}

// Two messages before the next pass: only the second goes out, once; an empty one is written too.
void tst_HCE::latestMessageWrittenOnce()
{
    HCE &app = makeApp();
    QVERIFY(m_run.startAndWaitRunning(app));
    // This message is replaced before any pass runs, so it never reaches the board.
    QVERIFY(app.setNdefMessage(hex("D0 00 00")));
    QVERIFY(app.setNdefMessage(hex("D1 01 02 55 00 41")));
    m_run.board().injectEvent(EVT_HCE, {1});
    QTRY_COMPARE_WITH_TIMEOUT(m_statuses, QList<int>{1}, RUN_TIMEOUT_MS);
    // The pass after the event writes the message; an event arriving during that write is discarded.
    QTRY_COMPARE_WITH_TIMEOUT(repliesSent(m_run.board(), HCE_MESSAGE), 2, RUN_TIMEOUT_MS);
    m_run.board().injectEvent(EVT_HCE, {2});
    QTRY_COMPARE_WITH_TIMEOUT(m_statuses, QList<int>({1, 2}), RUN_TIMEOUT_MS);
    // Event 2 found nothing pending, so the frame count stays at 2.
    QCOMPARE(hostFrames(m_run.board(), HCE_MESSAGE).size(), std::size_t(2));
    QCOMPARE(toHex(*m_run.board().lastRecord(HCE_MESSAGE)), QByteArray("D1 01 02 55 00 41"));

    // An empty message is accepted and goes out as an empty record on the pass the next event
    // causes.
    QVERIFY(app.setNdefMessage({}));
    m_run.board().injectEvent(EVT_HCE, {1});
    QTRY_COMPARE_WITH_TIMEOUT(hostFrames(m_run.board(), HCE_MESSAGE).size(), std::size_t(3), RUN_TIMEOUT_MS);
    QCOMPARE(*m_run.board().lastRecord(HCE_MESSAGE), Bytes());
    app.abort();
    QVERIFY(m_run.waitEnded());
}

// An external reader's whole session reaches the view in order; it read the message given.
void tst_HCE::readerSessionReported()
{
    HCE &app = makeApp();
    QVERIFY(app.setNdefMessage(hex("D1 01 04 55 02 61 62 63")));
    QVERIFY(m_run.startAndWaitRunning(app));
    m_run.board().setExternalReader(true);
    // The reader can keep producing statuses until it is switched off, so only the first five are
    // compared.
    QTRY_VERIFY_WITH_TIMEOUT(m_statuses.size() >= 5, RUN_TIMEOUT_MS);
    m_run.board().setExternalReader(false);
    QCOMPARE(m_statuses.mid(0, 5), QList<int>({1, 3, 4, 5, 2}));
    bool read = false;
    for (const auto &entry : m_run.board().transcript())
        read = read || entry.note.find("read 8 bytes: D1 01 04 55 02 61 62 63") != std::string::npos;
    QVERIFY(read);
    app.abort();
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_run.view().abortTexts, QStringList());
}

void tst_HCE::badNotificationEndsRun()
{
    HCE &app = makeApp();
    QVERIFY(m_run.startAndWaitRunning(app));
    // A two-byte EVT_HCE payload is treated as corrupt: it logs this warning, reports no status
    // and ends the run with CommunicationError.
    QTest::ignoreMessage(QtWarningMsg, "Corrupt EVT_HCE_NTF event received 2");
    m_run.board().injectEvent(EVT_HCE, {1, 3});
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_statuses, QList<int>());
    QCOMPARE(m_run.view().log, QStringList({"started", "aborted", "finished"}));
    QCOMPARE(m_run.view().abortTexts, QStringList(abortText(HipAbortStatus::CommunicationError)));
}

void tst_HCE::refusedWrite_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("abortText");
    QTest::newRow("at the start") << true
                                  << abortText(HipAbortStatus::InitializationFailed,
                                               readerBoardStatus(0x0006));
    QTest::newRow("while running") << false << abortText(HipAbortStatus::CommunicationError);
}

void tst_HCE::refusedWrite()
{
    QFETCH(bool, atStart);
    QFETCH(QString, abortText);
    HCE &app = makeApp();
    if (atStart) {
        // Refusing the first write of the start-up means the run never reports started, and the
        // reason carries the board's status.
        m_run.board().answerNextWithStatus(HCE_MESSAGE, 0x22, 0x0006);
        // attach and start are used because startAndWaitRunning would wait for a running state
        // that never comes.
        m_run.attach(app);
        app.start();
    } else {
        QVERIFY(m_run.startAndWaitRunning(app));
        // The refusal is armed after the start so that the start's write succeeds and the write
        // made by the event's pass fails.
        m_run.board().answerNextWithStatus(HCE_MESSAGE, 0x22, 0x0006);
        QVERIFY(app.setNdefMessage(hex("D0 00 00")));
        m_run.board().injectEvent(EVT_HCE, {1});
    }
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_run.view().abortTexts, QStringList(abortText));
    QCOMPARE(m_run.view().count(QStringLiteral("started")), atStart ? 0 : 1);
}

// A message one board command cannot carry is refused, and the pending one stays.
void tst_HCE::tooLongMessageRefused()
{
    HCE &app = makeApp();
    QVERIFY(app.setNdefMessage(hex("D0 00 00")));
    // The expected warning names 255 bytes, which matches MAX_MESSAGE_SIZE + 1 only while the
    // limit is 254.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("HCE NDEF message of 255 bytes refused"));
    QVERIFY(!app.setNdefMessage(Bytes(HCE::MAX_MESSAGE_SIZE + 1, 0xAA)));
    QVERIFY(m_run.startAndWaitRunning(app));
    // The message set before the refused one is still pending, and the start writes it.
    QCOMPARE(toHex(*m_run.board().lastRecord(HCE_MESSAGE)), QByteArray("D0 00 00"));
    app.abort();
    QVERIFY(m_run.waitEnded());
}

QTEST_GUILESS_MAIN(tst_HCE)
#include "tst_HCE.moc"

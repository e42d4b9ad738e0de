/*
 * Runs NDEFApp against a virtual board through AppRunFixture: the test injects NDEF notifications
 * or presents virtual tags, and the commands the app hands to its executor are recorded and
 * summarised one line each. RecordingExecutor keeps every command so that later checks can look at
 * the last read and its card details; the write path is checked through the frames the board
 * records for WRITE_NDEF. Each test function gets a fresh fixture and executor in init, builds the
 * app with makeApp after that, and cleanup destroys the app before the fixture is torn down.
 * Malformed notifications and error answers from the board end the run with an abort text, which
 * the tests compare.
 */
#include "apps/NDEFApp.h"
#include "model/IKvoCommandExecutor.h"
#include "model/NdefCommands.h"

#include "support/AppRunFixture.h"
#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/TestSettings.h"

#include <QTest>

#include <mutex>

using kvo::apps::HipAbortStatus;
using kvo::apps::NDEFApp;
using Bytes = std::vector<uint8_t>;
using Events = std::vector<Bytes>;
// Registers the event list so that it can be a QTest data column.
Q_DECLARE_METATYPE(Events)

namespace {

// The event code under which injectEvent delivers the notifications built below.
constexpr uint8_t EVT_NDEF = 0xEF;
// The board command whose frames lastRecord and hostFrames return for NDEF writes.
constexpr uint8_t WRITE_NDEF = 0x9F;

// Stands in for the view's command bridge: keeps every command it is handed, in order.
class RecordingExecutor : public kvo::model::commands::IKvoCommandExecutor
{
public:
    // The future is taken before the command is moved into the list; the command then stays alive
    // until the executor is destroyed.
    std::future<unsigned short> execute(std::unique_ptr<kvo::model::commands::KvoCommand> command) override
    {
        auto future = command->result();
        // The lock matters because execute can run while the test thread polls summary() through
        // the QTRY macros.
        const std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
        return future;
    }

    // One line per command: "read <UID> <size>" ("read - <size>" without a card; "!" appended when
    // the bytes are not pattern(size)), "written <status>", "removed", "multiple".
    QStringList summary() const
    {
        using namespace kvo::model::commands::ndef;
        const std::lock_guard lock(m_mutex);
        QStringList lines;
        for (const auto &command : m_commands) {
            // Command types other than these four add no line.
            if (const auto *read = dynamic_cast<const NDEFRead *>(command.get())) {
                lines << QStringLiteral("read %1 %2%3")
                             .arg(read->cardDetail ? QString::fromStdString(read->cardDetail->deviceId)
                                                   : QStringLiteral("-"))
                             .arg(read->ndefMessage.size())
                             .arg(read->ndefMessage == pattern(read->ndefMessage.size()) ? "" : "!");
            } else if (const auto *written = dynamic_cast<const TagWritten *>(command.get())) {
                lines << QStringLiteral("written %1").arg(written->status);
            } else if (dynamic_cast<const TagRemoved *>(command.get())) {
                lines << QStringLiteral("removed");
            } else if (dynamic_cast<const MultipleCardsFound *>(command.get())) {
                lines << QStringLiteral("multiple");
            }
        }
        return lines;
    }

    // Searches from the newest command; the returned pointer stays valid while the executor owns
    // the command, even after later commands are appended.
    const kvo::model::commands::ndef::NDEFRead *lastRead() const
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
            if (const auto *read = dynamic_cast<const kvo::model::commands::ndef::NDEFRead *>(it->get()))
                return read;
        }
        return nullptr;
    }

    // Message bytes 0, 1, 2, ... as the tests send them.
    static Bytes pattern(std::size_t size)
    {
        // Each byte is the index cut to 8 bits, so the pattern repeats every 256 bytes: byte 256
        // is 0 again.
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i);
        return bytes;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<kvo::model::commands::KvoCommand>> m_commands;
};

// Notification 0 for the UID 04 A1 0B FF (its length byte given), carrying pattern bytes from..to.
Bytes readStart(std::size_t from, std::size_t to, uint8_t uidLength = 4)
{
    // Byte 0 is the notification number, byte 5 the UID length and bytes 6 to 15 ten UID bytes, so
    // the header is 16 bytes before the message.
    Bytes event{0x00, 0x04, 0x00, 0x00, 0x00, uidLength, 0x04, 0xA1,
                0x0B, 0xFF, 0x11, 0x12, 0x13, 0x14,      0x15, 0x16};
    // pattern(to) is cut at `from`, so a part carries exactly the bytes its position in the full
    // message would hold and the joined parts compare equal to pattern(total).
    const Bytes message = RecordingExecutor::pattern(to);
    event.insert(event.end(), message.begin() + qsizetype(from), message.end());
    return event;
}

// Notification 1 carrying pattern bytes from..to.
Bytes readMore(std::size_t from, std::size_t to)
{
    // A continuation notification has only its number in front of the message bytes.
    Bytes event{0x01};
    const Bytes message = RecordingExecutor::pattern(to);
    event.insert(event.end(), message.begin() + qsizetype(from), message.end());
    return event;
}

} // namespace

// The NDEF tag application against the virtual board: notifications turned into commands for
// the view, writes armed and cancelled, and the runs that malformed notifications end.
class tst_NDEFApp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void notifications_data();
    void notifications();
    void longTagReadInParts();
    void armedWriteReachesNextTag();
    void cancelSendsEmptyMessageOnce();
    void tooLongWriteRefused();
    void refusedWriteEndsRun();
    void startRefused_data();
    void startRefused();

private:
    NDEFApp &makeApp();

    AppRunFixture m_run;
    std::unique_ptr<RecordingExecutor> m_executor;
    std::unique_ptr<NDEFApp> m_app;
};

void tst_NDEFApp::initTestCase()
{
    isolateSettings();
}

// Each test function and each data row starts a new virtual board and an empty executor, so
// summaries never include commands from an earlier row.
void tst_NDEFApp::init()
{
    QVERIFY2(m_run.setUp({}, AppRunFixture::pollingAB()), qPrintable(m_run.error()));
    m_executor = std::make_unique<RecordingExecutor>();
}

// The app holds a reference to the executor and runs on the fixture, so it is destroyed first.
void tst_NDEFApp::cleanup()
{
    m_app.reset();
    m_run.tearDown();
}

NDEFApp &tst_NDEFApp::makeApp()
{
    // The app keeps a reference to m_executor, which must outlive it.
    m_app = std::make_unique<NDEFApp>(*m_executor);
    return *m_app;
}

void tst_NDEFApp::notifications_data()
{
    QTest::addColumn<Events>("events");
    QTest::addColumn<QStringList>("commands");
    // Rows that end the run expect the communication error as the only abort text and no commands.
    QTest::addColumn<bool>("endsRun"); // with the communication error

    QTest::newRow("read of 4 bytes at once")
        << Events{readStart(0, 4)} << QStringList{"read 04A10BFF 4"} << false;
    QTest::newRow("read without NDEF bytes")
        << Events{readStart(0, 0)} << QStringList{"read 04A10BFF 0"} << false;
    // A UID length of 0 gives an empty UID.
    QTest::newRow("UID length 0") << Events{readStart(0, 4, 0)} << QStringList{"read  4"} << false;
    // The UID length is limited to the 10 UID bytes the header holds, so 12 yields all ten.
    QTest::newRow("UID length 12 uses all 10 bytes")
        << Events{readStart(0, 4, 12)} << QStringList{"read 04A10BFF111213141516 4"} << false;
    // 16 header bytes + 236 = 252: complete; one more byte announces another part.
    QTest::newRow("event of 252 bytes completes")
        << Events{readStart(0, 236)} << QStringList{"read 04A10BFF 236"} << false;
    QTest::newRow("event of 253 bytes waits") << Events{readStart(0, 237)} << QStringList() << false;
    // The first notification is 16 + 238 = 254 bytes, so another part is awaited; the second adds
    // 162 bytes to reach 400.
    QTest::newRow("400 bytes in two parts")
        << Events{readStart(0, 238), readMore(238, 400)} << QStringList{"read 04A10BFF 400"} << false;
    // Parts of 254, 254 (1 + 253) and 10 bytes: a full-size part waits for more, the short last
    // one completes 500 bytes.
    QTest::newRow("three parts") << Events{readStart(0, 238), readMore(238, 491), readMore(491, 500)}
                                 << QStringList{"read 04A10BFF 500"} << false;
    // A continuation with no read in progress produces nothing; the following start is read
    // normally.
    QTest::newRow("part without a start dropped")
        << Events{readMore(0, 10), readStart(0, 4)} << QStringList{"read 04A10BFF 4"} << false;
    // After 400 bytes have completed a read, a further continuation is not appended to it.
    QTest::newRow("part after a completed read dropped")
        << Events{readStart(0, 238), readMore(238, 400), readMore(400, 410)}
        << QStringList{"read 04A10BFF 400"} << false;
    // A new tag read while a message is still arriving: the open read's rest will not come.
    QTest::newRow("new read drops an open one")
        << Events{readStart(0, 238), readStart(0, 4), readMore(238, 400)} << QStringList{"read 04A10BFF 4"}
        << false;
    // A write status is the number 02 followed by a two-byte big-endian status: 00 00 gives 0.
    QTest::newRow("written") << Events{hex("02 00 00")} << QStringList{"written 0"} << false;
    // 01 2C is 0x012C = 300.
    QTest::newRow("write failed") << Events{hex("02 01 2C")} << QStringList{"written 300"} << false;
    // Notification 03 reports the tag removed and 04 more than one card.
    QTest::newRow("removed and multiple cards")
        << Events{hex("03"), hex("04")} << QStringList{"removed", "multiple"} << false;

    // readStart(0, 0) is exactly the 16-byte header; dropping its last byte leaves a start
    // notification one byte short.
    Bytes fifteen = readStart(0, 0);
    fifteen.pop_back();
    QTest::newRow("read of 15 bytes") << Events{fifteen} << QStringList() << true;
    // The status needs two bytes after the number; one is given.
    QTest::newRow("write status of 2 bytes") << Events{hex("02 01")} << QStringList() << true;
    // Notification numbers outside those above end the run.
    QTest::newRow("unknown notification") << Events{hex("07")} << QStringList() << true;
}

void tst_NDEFApp::notifications()
{
    QFETCH(Events, events);
    QFETCH(QStringList, commands);
    QFETCH(bool, endsRun);

    NDEFApp &app = makeApp();
    QVERIFY(m_run.startAndWaitRunning(app));
    for (const Bytes &event : events)
        m_run.board().injectEvent(EVT_NDEF, event);
    if (endsRun) {
        QVERIFY(m_run.waitEnded());
        QCOMPARE(m_run.view().abortTexts, QStringList(abortText(HipAbortStatus::CommunicationError)));
    } else {
        // A last notification shows that everything before it has been handled.
        m_run.board().injectEvent(EVT_NDEF, hex("03"));
        commands << QStringLiteral("removed");
        // The final "removed" line can only appear after every earlier event was handled, so
        // waiting for the count makes the full comparison below deterministic.
        QTRY_COMPARE_WITH_TIMEOUT(m_executor->summary().size(), commands.size(), RUN_TIMEOUT_MS);
        // A run stopped by abort reports no abort text.
        app.abort();
        QVERIFY(m_run.waitEnded());
        QCOMPARE(m_run.view().abortTexts, QStringList());
    }
    QCOMPARE(m_executor->summary(), commands);
}

// The board's own reading of a tag with a message longer than one notification.
void tst_NDEFApp::longTagReadInParts()
{
    // The virtual tag's default UID reads back as 04A10BFF; only its message and RF parameters are
    // set here.
    kvo::vboard::VirtualTag tag;
    tag.ndef = RecordingExecutor::pattern(400);
    tag.technology = 1;
    tag.protocol = 4;
    tag.bitRatePcdToPicc = 2;
    tag.bitRatePiccToPcd = 1;
    NDEFApp &app = makeApp();
    QVERIFY(m_run.startAndWaitRunning(app));
    // Here the board itself splits the 400 bytes into notifications, and the app must still hand
    // over a single read.
    QVERIFY(m_run.board().presentTag(tag));
    QTRY_COMPARE_WITH_TIMEOUT(m_executor->summary(), QStringList{"read 04A10BFF 400"}, RUN_TIMEOUT_MS);
    const auto *read = m_executor->lastRead();
    QVERIFY(read && read->cardDetail);
    // Technology, protocol and both bit rates of the presented tag must reach the read command's
    // card detail.
    QCOMPARE(int(read->cardDetail->technology), 1);
    QCOMPARE(int(read->cardDetail->protocol), 4);
    QCOMPARE(int(read->cardDetail->bitratePcdToPicc), 2);
    QCOMPARE(int(read->cardDetail->bitratePiccToPcd), 1);
    app.abort();
    QVERIFY(m_run.waitEnded());
}

// An armed write goes to the next tag presented; reading that tag afterwards gives the message.
void tst_NDEFApp::armedWriteReachesNextTag()
{
    NDEFApp &app = makeApp();
    QVERIFY(m_run.startAndWaitRunning(app));
    const Bytes message = hex("D1 01 04 55 02 61 62 63");
    // The write is sent to the board right away, before any tag is present, with the message bytes
    // unchanged.
    QVERIFY(app.writeTag(message));
    QTRY_VERIFY_WITH_TIMEOUT(m_run.board().lastRecord(WRITE_NDEF).has_value(), RUN_TIMEOUT_MS);
    QCOMPARE(toHex(*m_run.board().lastRecord(WRITE_NDEF)), toHex(message));

    kvo::vboard::VirtualTag tag;
    tag.ndef = hex("D0 00 00");
    // Presenting a tag completes the armed write, reported as "written 0", not as a read.
    QVERIFY(m_run.board().presentTag(tag));
    QTRY_COMPARE_WITH_TIMEOUT(m_executor->summary(), QStringList{"written 0"}, RUN_TIMEOUT_MS);
    // The same tag, as it is now, taken away and held to the antenna again.
    const kvo::vboard::VirtualTag written = m_run.board().tags().front();
    QVERIFY(m_run.board().removeTag(tag.uid));
    QVERIFY(m_run.board().presentTag(written));
    // Three lines: written, removed, and the new read.
    QTRY_COMPARE_WITH_TIMEOUT(m_executor->summary().size(), 3, RUN_TIMEOUT_MS);
    QCOMPARE(m_executor->summary().at(1), QStringLiteral("removed"));
    QCOMPARE(toHex(m_executor->lastRead()->ndefMessage), toHex(message));
    app.abort();
    QVERIFY(m_run.waitEnded());
    // Neither the write nor the re-read aborts the run.
    QCOMPARE(m_run.view().log, QStringList({"started", "finished"}));
}

void tst_NDEFApp::cancelSendsEmptyMessageOnce()
{
    NDEFApp &app = makeApp();
    QVERIFY(m_run.startAndWaitRunning(app));
    QVERIFY(app.writeTag(hex("D0 00 00")));
    // Cancelling sends a WRITE_NDEF frame with an empty message.
    app.cancelWriteTag();
    QTRY_VERIFY_WITH_TIMEOUT(m_run.board().lastRecord(WRITE_NDEF) == Bytes(), RUN_TIMEOUT_MS);
    // The number of write frames so far, to show that later notifications send no further ones.
    const std::size_t sent = hostFrames(m_run.board(), WRITE_NDEF).size();
    // Later passes send nothing more.
    m_run.board().injectEvent(EVT_NDEF, hex("03"));
    QTRY_COMPARE_WITH_TIMEOUT(m_executor->summary(), QStringList{"removed"}, RUN_TIMEOUT_MS);
    QCOMPARE(hostFrames(m_run.board(), WRITE_NDEF).size(), sent);
    // A presented tag is read, not written.
    kvo::vboard::VirtualTag tag;
    tag.ndef = RecordingExecutor::pattern(5);
    QVERIFY(m_run.board().presentTag(tag));
    QTRY_COMPARE_WITH_TIMEOUT(m_executor->summary(), QStringList({"removed", "read 04A10BFF 5"}),
                              RUN_TIMEOUT_MS);
    app.abort();
    QVERIFY(m_run.waitEnded());
}

// A message one board command cannot carry is refused before anything is armed or sent.
void tst_NDEFApp::tooLongWriteRefused()
{
    NDEFApp &app = makeApp();
    QVERIFY(m_run.startAndWaitRunning(app));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("NDEF message of 255 bytes not written"));
    // One byte over the limit is refused with a warning naming 255 bytes, so MAX_MESSAGE_SIZE is
    // 254; the limit itself is accepted.
    QVERIFY(!app.writeTag(Bytes(NDEFApp::MAX_MESSAGE_SIZE + 1, 0xAA)));
    QVERIFY(app.writeTag(Bytes(NDEFApp::MAX_MESSAGE_SIZE, 0xBB)));
    QTRY_VERIFY_WITH_TIMEOUT(m_run.board().lastRecord(WRITE_NDEF).has_value(), RUN_TIMEOUT_MS);
    // Only one write frame was sent, so the refused message never reached the board.
    QCOMPARE(hostFrames(m_run.board(), WRITE_NDEF).size(), std::size_t(1));
    QCOMPARE(*m_run.board().lastRecord(WRITE_NDEF), Bytes(NDEFApp::MAX_MESSAGE_SIZE, 0xBB));
    app.abort();
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_run.view().abortTexts, QStringList());
}

void tst_NDEFApp::refusedWriteEndsRun()
{
    NDEFApp &app = makeApp();
    QVERIFY(m_run.startAndWaitRunning(app));
    // The board's next answer to the write command carries an error status, which ends the run
    // instead of being reported as a write result.
    m_run.board().answerNextWithStatus(WRITE_NDEF, 0x22, 0x0006);
    QVERIFY(app.writeTag(hex("D0 00 00")));
    QVERIFY(m_run.waitEnded());
    // The run aborts without an explicit abort call.
    QCOMPARE(m_run.view().log, QStringList({"started", "aborted", "finished"}));
    QCOMPARE(m_run.view().abortTexts, QStringList(abortText(HipAbortStatus::CommunicationError)));
}

void tst_NDEFApp::startRefused_data()
{
    QTest::addColumn<bool>("identified"); // a board is identified when the run ends

    QTest::newRow("board identified") << true;
    QTest::newRow("no board identified") << false;
}

// The stop goes only to a board that was identified.
void tst_NDEFApp::startRefused()
{
    QFETCH(bool, identified);

    // BoardIdent is a shared instance that keeps its value across rows, so each row sets it
    // explicitly.
    kvo::model::BoardIdent::instance()->setBoardIdent(identified ? QStringLiteral("KVO7XXKEB") : QString(),
                                                      {});
    // An error answer is queued for command 0x9C; the run's start then fails.
    m_run.board().answerNextWithStatus(0x9C, 0x22, 0x0004);
    NDEFApp &app = makeApp();
    QVERIFY(!m_run.startAndWaitRunning(app));
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_run.view().log, QStringList({"aborted", "finished"}));
    // The abort text names the initialization failure together with the board's status code from
    // the refused answer.
    QCOMPARE(m_run.view().abortTexts,
             QStringList(abortText(HipAbortStatus::InitializationFailed, readerBoardStatus(0x0004))));
    // The stop is sent exactly when a board identity was set.
    QCOMPARE(applicationStopSent(m_run.board()), identified);
}

QTEST_GUILESS_MAIN(tst_NDEFApp)
#include "tst_NDEFApp.moc"

/*
 * Exercises HipComm, the real serial transport, against a virtual board reached through a
 * pseudo-terminal. init plugs a fresh PluggedBoard for each test and opens its link, and cleanup
 * closes the link before dropping the board, so m_board and m_comm point into m_plugged only while
 * a test runs. Tests script the board's next answer or fault and drive hipCommand or writeBlock.
 * Some do so on a second thread through commandLater while this thread feeds raw bytes. Each test
 * then reads the board's transcript to see what the host sent, covering framing, reply acceptance,
 * time-outs, logging, port loss and port opening.
 */
#include "support/ByteText.h"
#include "support/LogLines.h"
#include "support/PluggedBoard.h"
#include "support/RunTimeout.h"
#include "support/TestSettings.h"

#include "hip/CommException.h"
#include "hip/CommNotifier.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"

#include "vboard/VirtualBoard.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>

using namespace kvo::hip;
using kvo::vboard::VirtualBoard;

using Bytes = std::vector<uint8_t>;
// Registered so rows can carry byte vectors in QTest columns.
Q_DECLARE_METATYPE(Bytes)

// HIP transactions of the real transport against the virtual board over a pseudo-terminal, with
// the board's scripted faults.
class tst_HipComm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandFrame_data();
    void commandFrame();
    void oversizeCommandSendsNothing();
    void transaction_data();
    void transaction();
    void eventsDroppedDuringCommand();
    void bodyCutShort();
    void noReplyTimesOut();
    void staleReplyNotTakenForNext();
    void lengthZeroIsFullBody_data();
    void lengthZeroIsFullBody();
    void logLines();
    void writeBlock_data();
    void writeBlock();
    void unplugReportsOnce();
    void missingPort();
    void busyPort();
    void unansweredAfterQuickExchanges_data();
    void unansweredAfterQuickExchanges();
    void closeEndsTheCommand_data();
    void closeEndsTheCommand();

private:
    // Runs hipCommand on another thread so this thread can wait for the board to receive the
    // command and then feed it bytes; get on the returned future yields the reply.
    std::future<Bytes> commandLater(const Bytes &command, int timeoutMs, bool strict);
    // Polls the board's transcript every 2 ms until a frame with this command id has come from the
    // host or the time runs out; returns whether one came.
    bool waitForHostFrame(uint8_t id, int timeoutMs) const;

    // Clears m_comm before the link goes, so no test keeps using the closed HipComm through it.
    void closeLink();
    // A board with the wire model in place of the fast one init() plugged.
    void replugWithWireModel();

    // Owns the board and the link for one test; reset in cleanup.
    std::unique_ptr<PluggedBoard> m_plugged;
    VirtualBoard *m_board = nullptr; // m_plugged's
    HipComm *m_comm = nullptr;       // m_plugged's, null once closed
};

namespace {

// head followed by tail. Not an insert: GCC 12 warns of array bounds on one into a short vector.
Bytes joined(Bytes head, const Bytes &tail)
{
    const size_t at = head.size();
    head.resize(at + tail.size());
    std::copy(tail.begin(), tail.end(), head.begin() + static_cast<std::ptrdiff_t>(at));
    return head;
}

// Gives the bytes first, first+3, first+6 and so on, wrapping at 256, so a misplaced byte shows in
// a comparison; pattern(3, 0x20) gives 20 23 26.
Bytes pattern(size_t size, uint8_t first)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(first + i * 3);
    return bytes;
}

// The longest command: its 256-byte frame takes 22.2 ms on a 115200-baud line.
Bytes longestCommand()
{
    // 0x9F, 0x00 and 254 pattern bytes make 256 bytes; oversizeCommandSendsNothing shows that one
    // byte more is refused.
    return joined({0x9F, 0x00}, pattern(254, 0x20));
}
// 22.2 ms rounded up: 256 bytes of ten bits each at 115200 baud is 2560 / 115200 s.
constexpr qint64 LONGEST_FRAME_LINE_MS = 23;

} // namespace

void tst_HipComm::initTestCase()
{
    isolateSettings();
    // logDataReceived carries a size_t, and queued delivery of it to this thread needs the type
    // registered.
    qRegisterMetaType<size_t>("size_t");
}

void tst_HipComm::init()
{
    kvo::vboard::BoardOptions options;
    // Only writeBlock needs a board in its boot loader; every other test starts with running
    // firmware.
    options.startInBootLoader = QByteArray(QTest::currentTestFunction()) == "writeBlock";
    m_plugged = std::make_unique<PluggedBoard>();
    std::string error;
    QVERIFY2(m_plugged->plug(options, &error), error.c_str());
    m_board = &m_plugged->board();
    m_comm = &m_plugged->openLink();
}

void tst_HipComm::cleanup()
{
    // The link is closed before the board is reset, the reverse of init's order.
    closeLink();
    m_board = nullptr;
    m_plugged.reset();
}

void tst_HipComm::closeLink()
{
    m_comm = nullptr;
    m_plugged->closeLink();
}

void tst_HipComm::replugWithWireModel()
{
    // The old link is closed before the board it talks to is replaced.
    closeLink();
    kvo::vboard::BoardOptions options;
    options.wireModel = true;
    std::string error;
    QVERIFY2(m_plugged->plug(options, &error), error.c_str());
    m_board = &m_plugged->board();
    m_comm = &m_plugged->openLink();
}

bool tst_HipComm::waitForHostFrame(uint8_t id, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (lastFromHost(*m_board, id).frame.empty() && !deadline.hasExpired())
        QThread::msleep(2);
    return !lastFromHost(*m_board, id).frame.empty();
}

std::future<Bytes> tst_HipComm::commandLater(const Bytes &command, int timeoutMs, bool strict)
{
    return std::async(std::launch::async, [this, command, timeoutMs, strict] {
        // Captures this, so m_comm is read when the thread runs; the link has to stay open until
        // the future has been read.
        return m_comm->hipCommand(command, timeoutMs, strict);
    });
}

void tst_HipComm::commandFrame_data()
{
    QTest::addColumn<Bytes>("command");
    QTest::addColumn<Bytes>("frame");
    // The frame is the command with a length byte inserted after the id, counting the bytes that
    // follow: a1 00 becomes a1 01 00, and an id alone gets length 0.
    QTest::newRow("id and 00") << hex("a100") << hex("a10100");
    QTest::newRow("with parameters") << hex("a30041") << hex("a3020041");
    QTest::newRow("id alone") << hex("a2") << hex("a200");
    const Bytes payload = pattern(61, 0x10);
    // A 63-byte command gives length 62 and a 64-byte frame.
    QTest::newRow("64-byte frame, split for the USB packet")
        << joined({0x9F, 0x00}, payload) << joined({0x9F, 62, 0x00}, payload);
    const Bytes most = pattern(254, 0x20);
    // 256 command bytes give length 255, the most the length byte holds.
    QTest::newRow("256-byte command, the longest")
        << joined({0x9F, 0x00}, most) << joined({0x9F, 255, 0x00}, most);
}

void tst_HipComm::commandFrame()
{
    QFETCH(Bytes, command);
    QFETCH(Bytes, frame);
    // The reply does not matter; the transcript is checked for the bytes that went out.
    std::ignore = m_comm->hipCommand(command, 300, false);
    QVERIFY(waitForHostFrame(command[0], RUN_TIMEOUT_MS));
    QCOMPARE(lastFromHost(*m_board, command[0]).frame, frame);
}

void tst_HipComm::oversizeCommandSendsNothing()
{
    Bytes command{0x9F, 0x00};
    const Bytes payload = pattern(255, 0x01);
    command.insert(command.end(), payload.begin(), payload.end());
    // 257 bytes, one more than longestCommand, must throw with PROTOCOL_ERROR and the size in the
    // text, before anything is written.
    try {
        std::ignore = m_comm->hipCommand(command, 300, false);
        QFAIL("a command of 257 bytes was accepted");
    } catch (const HipCmdException &e) {
        QCOMPARE(e.status(), StatusCode::gui(PROTOCOL_ERROR));
        QVERIFY(QByteArray(e.what()).contains("257"));
    }
    // An empty command is refused the same way.
    QVERIFY_THROWS_EXCEPTION(HipCmdException, std::ignore = m_comm->hipCommand({}, 300, false));
    // Gives any frame that had gone out time to reach the board's transcript before the transcript
    // is checked for being empty.
    QTest::qWait(100);
    QVERIFY(m_board->transcript().empty());

    // The link is untouched: the next command is answered.
    const Bytes reply = m_comm->hipCommand(hex("a200"), RUN_TIMEOUT_MS, false);
    QVERIFY(reply.size() >= 5);
    QCOMPARE(reply[0], 0xA2);
}

void tst_HipComm::transaction_data()
{
    QTest::addColumn<Bytes>("command");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<Bytes>("replyBody"); // the board's answer, without its length byte
    QTest::addColumn<Bytes>("expected");
    const Bytes none;
    // These rows return the board's body whole, a failure status included, whether strict or not.
    QTest::newRow("full reply") << hex("9c00020000") << false << hex("9cff200000") << hex("9cff200000");
    QTest::newRow("failure status, not strict")
        << hex("8700") << false << hex("87ff210123") << hex("87ff210123");
    QTest::newRow("failure status, strict") << hex("8700") << true << hex("87ff210123") << hex("87ff210123");
    QTest::newRow("reply with data") << hex("a200") << false << hex("a2ff20000001050000")
                                     << hex("a2ff20000001050000");
    // Three-byte replies of id, FF and a status byte: any status passes when not strict, only 00
    // when strict.
    QTest::newRow("short ack, not strict") << hex("820012ab") << false << hex("82ff01") << hex("82ff01");
    QTest::newRow("short ack, strict") << hex("820012ab") << true << hex("82ff00") << hex("82ff00");
    QTest::newRow("short nak, strict") << hex("820012ab") << true << hex("82ff01") << none;
    // A four-byte reply passes strict for 0xA3 but not for 0xA1.
    QTest::newRow("mode ack, strict") << hex("a30041") << true << hex("a3ff0000") << hex("a3ff0000");
    QTest::newRow("other 4 bytes, strict") << hex("a10001") << true << hex("a1ff0000") << none;
    QTest::newRow("marker only, not strict") << hex("a200") << false << hex("a2ff") << hex("a2ff");
    // A body of id and FF alone passes only when not strict.
    QTest::newRow("marker only, strict") << hex("a200") << true << hex("a2ff") << none;
    // No result: the reply names another command, has F0 where FF belongs, or has no second byte.
    QTest::newRow("answer to another command") << hex("a200") << false << hex("a1ff200000") << none;
    QTest::newRow("event in the reply's place") << hex("a200") << false << hex("a2f00102") << none;
    QTest::newRow("no marker") << hex("a200") << false << hex("a2") << none;
}

void tst_HipComm::transaction()
{
    QFETCH(Bytes, command);
    QFETCH(bool, strict);
    QFETCH(Bytes, replyBody);
    QFETCH(Bytes, expected);
    // The board answers the next command with this id with replyBody, with the length byte put in
    // front.
    m_board->answerNextWith(command[0], replyBody);
    // A refused reply ends the transaction at once; one not taken as the answer waits out the time.
    const bool refused =
        expected.empty() && replyBody.size() >= 2 && replyBody[0] == command[0] && replyBody[1] == 0xFF;
    // Rows whose reply is not taken as the answer wait out the whole time, so they get a shorter
    // 1500 ms.
    const int timeoutMs = expected.empty() && !refused ? 1500 : RUN_TIMEOUT_MS;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(m_comm->hipCommand(command, timeoutMs, strict), expected);
    if (refused)
        QVERIFY2(timer.elapsed() < timeoutMs, "a refused reply waited out the time-out");
}

void tst_HipComm::eventsDroppedDuringCommand()
{
    // The board does not answer by itself; the test sends the events and then the reply by hand
    // while the command waits.
    m_board->dropNextReply();
    // Each of the two events is discarded with its own debug line.
    QTest::ignoreMessage(QtDebugMsg, "Discarded event packet received during command transaction");
    QTest::ignoreMessage(QtDebugMsg, "Discarded event packet received during command transaction");
    std::future<Bytes> reply = commandLater(hex("a200"), RUN_TIMEOUT_MS, false);
    QVERIFY(waitForHostFrame(0xA2, RUN_TIMEOUT_MS));
    m_board->injectEvent(0xEE, {0x01, 0x02});
    m_board->injectEvent(0x50, {});
    // Length byte 07 followed by a seven-byte body, which is returned without the length byte.
    m_board->sendRaw(hex("07a2ff2000000105"));
    QCOMPARE(reply.get(), hex("a2ff2000000105"));
    // Nothing of the events or the reply stays buffered after the call.
    QVERIFY(!m_comm->hasData());
}

void tst_HipComm::bodyCutShort()
{
    // Only 3 bytes of the reply go out: the length byte and two body bytes, as the expected debug
    // line says.
    m_board->cutNextReply(3);
    QTest::ignoreMessage(QtDebugMsg, "hipCommand: reply body to command 0xA2 incomplete, 2 bytes came");
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(m_comm->hipCommand(hex("a200"), RUN_TIMEOUT_MS, false), Bytes());
    // The length byte came; its body had 50 ms to follow, not the command's whole time.
    QVERIFY2(timer.elapsed() >= 45 && timer.elapsed() < RUN_TIMEOUT_MS,
             qPrintable(QString::number(timer.elapsed())));

    // Nothing of the cut frame is left to confuse the next transaction.
    const Bytes next = m_comm->hipCommand(hex("a200"), RUN_TIMEOUT_MS, false);
    QVERIFY(next.size() >= 5);
    QCOMPARE(next[0], 0xA2);
}

void tst_HipComm::noReplyTimesOut()
{
    m_board->dropNextReply();
    QTest::ignoreMessage(QtDebugMsg, "hipCommand response timeout for command 0xA2");
    QElapsedTimer timer;
    timer.start();
    // The 200 ms wait is measured from the call; the lower bound of 195 allows for timer
    // granularity.
    QCOMPARE(m_comm->hipCommand(hex("a200"), 200, true), Bytes());
    QVERIFY2(timer.elapsed() >= 195, qPrintable(QString::number(timer.elapsed())));
    StatusCode status;
    // An empty reply counts as failure, with GENERAL_ERROR.
    QVERIFY(!commandSucceeded({}, &status));
    QCOMPARE(status, StatusCode::gui(GENERAL_ERROR));
}

void tst_HipComm::staleReplyNotTakenForNext()
{
    // The identification reply comes after its command has given up, while the next command
    // waits, ahead of its reply.
    m_board->dropNextReply();
    // The first command gets no answer within 100 ms and returns empty.
    QCOMPARE(m_comm->hipCommand(hex("a10001"), 100, false), Bytes());
    m_board->dropNextReply();
    std::future<Bytes> reply = commandLater(hex("a200"), RUN_TIMEOUT_MS, false);
    QVERIFY(waitForHostFrame(0xA2, RUN_TIMEOUT_MS));
    // The late a1 reply arrives ahead of the a2 one and is skipped rather than returned for a2.
    m_board->sendRaw(hex("05a1ff200000"));
    m_board->sendRaw(hex("07a2ff2000000105"));
    QCOMPARE(reply.get(), hex("a2ff2000000105"));

    // A stale reply alone is no answer: the command times out.
    m_board->dropNextReply();
    m_board->sendRaw(hex("05a1ff200000"));
    QCOMPARE(m_comm->hipCommand(hex("a200"), 200, false), Bytes());
}

void tst_HipComm::lengthZeroIsFullBody_data()
{
    QTest::addColumn<bool>("strict");
    QTest::newRow("not strict") << false;
    QTest::newRow("strict") << true;
}

void tst_HipComm::lengthZeroIsFullBody()
{
    QFETCH(bool, strict);
    // A 256-byte body: id, FF and status, then 251 data bytes. That is too long for the length
    // byte to count.
    Bytes body{0x9F, 0xFF, 0x20, 0x00, 0x00};
    const Bytes data = pattern(251, 0x40);
    body.insert(body.end(), data.begin(), data.end());
    // Length byte 0 stands for a 256-byte body, which is read in full in both strict modes rather
    // than taken as an empty reply.
    Bytes frame{0x00};
    frame.insert(frame.end(), body.begin(), body.end());

    m_board->dropNextReply();
    std::future<Bytes> reply = commandLater(hex("9f0001"), RUN_TIMEOUT_MS, strict);
    QVERIFY(waitForHostFrame(0x9F, RUN_TIMEOUT_MS));
    m_board->sendRaw(frame);
    QCOMPARE(reply.get(), body);
}

void tst_HipComm::logLines()
{
    struct Line
    {
        QString source;
        QString data;
        size_t count;
    };
    QList<Line> lines;
    QCoreApplication::sendPostedEvents(); // lines of earlier tests
    const auto connection =
        connect(CommNotifier::getNotifier(), &CommNotifier::logDataReceived, this,
                [&lines, this](const QTime &, const QString &source, const QString &data, size_t count) {
                    // Only lines whose source starts with this port's name are kept.
                    if (source.startsWith(m_comm->portName()))
                        lines.append({source, data, count});
                });
    m_board->answerNextWith(0xA2, hex("a2ff200000"));
    QCOMPARE(m_comm->hipCommand(hex("a200"), RUN_TIMEOUT_MS, false), hex("a2ff200000"));
    // Lines arrive queued, so the test waits for all three before disconnecting.
    QTRY_COMPARE(lines.size(), 3);
    disconnect(connection);
    const QString port = m_comm->portName();
    QCOMPARE(port, QString::fromStdString(m_board->portPath()));
    QCOMPARE(lines[0].source, port + QStringLiteral("-TX"));
    // The host's line shows the whole frame: a2 00 with its length byte 01 after the id.
    QCOMPARE(lines[0].data, QStringLiteral("0x A2 01 00 "));
    QCOMPARE(lines[0].count, 3u);
    QCOMPARE(lines[1].source, port + QStringLiteral("-RX"));
    // The reply is logged as two lines, the length byte on its own and then the body, each with
    // its byte count.
    QCOMPARE(lines[1].data, QStringLiteral("0x 05 "));
    QCOMPARE(lines[1].count, 1u);
    QCOMPARE(lines[2].data, QStringLiteral("0x A2 FF 20 00 00 "));
    QCOMPARE(lines[2].count, 5u);
}

void tst_HipComm::writeBlock_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("blockIndex");
    QTest::addColumn<uint>("address");
    QTest::addColumn<bool>("written");
    QTest::newRow("accepted") << QString() << 0 << 0x10000u << true;
    QTest::newRow("refused by the boot loader") << "fail" << 0 << 0x10000u << false;
    QTest::newRow("wrong index refused") << QString() << 3 << 0x2000u << false;
    QTest::newRow("no answer") << "drop" << 0 << 0x10000u << false;
    QTest::newRow("answer cut to 3 bytes") << "cut" << 0 << 0x10000u << false;
    // Answers whose last byte is 0 but that do not say the block was written.
    QTest::newRow("answer 03 00 00 00") << "forge 000000" << 0 << 0x10000u << false;
    QTest::newRow("answer to another command") << "forge 82FF00" << 0 << 0x10000u << false;
    QTest::newRow("event in place of the answer") << "forge 81F000" << 0 << 0x10000u << false;
    QTest::newRow("answer with a longer body") << "forge 81FF0000" << 0 << 0x10000u << false;
}

void tst_HipComm::writeBlock()
{
    QFETCH(QString, fault);
    QFETCH(int, blockIndex);
    QFETCH(uint, address);
    QFETCH(bool, written);
    QVERIFY(m_board->inBootLoader());
    // The board must give a non-empty reply to 0x80 before the block write.
    QVERIFY(!m_comm->hipCommand(hex("8000"), RUN_TIMEOUT_MS, false).empty());
    if (fault == QLatin1String("fail"))
        m_board->failBlock(blockIndex);
    else if (fault == QLatin1String("drop"))
        m_board->dropNextReply();
    else if (fault == QLatin1String("cut"))
        m_board->cutNextReply(3);
    else if (fault.startsWith(QLatin1String("forge ")))
        m_board->answerNextWith(0x81, hex(fault.mid(6).toLatin1()));

    const Bytes data = pattern(128, 0x55);
    // True only when the board accepts the block; every fault row and the wrong index give false.
    QCOMPARE(m_comm->writeBlock(static_cast<size_t>(blockIndex), address, data), written);
    // The frame is 81 and length 0x87 = 135 (00, two index bytes, four address bytes and 128 data
    // bytes), then index and address big-endian and the data; block 0 at 0x10000 starts 81 87 00
    // 00 00 00 01 00 00.
    const Bytes frame = joined({0x81, 0x87, 0x00, 0x00, static_cast<uint8_t>(blockIndex),
                                static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                                static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)},
                               data);
    QVERIFY(waitForHostFrame(0x81, RUN_TIMEOUT_MS));
    QCOMPARE(lastFromHost(*m_board, 0x81).frame, frame);

    // 249 data bytes make writeBlock throw rather than send.
    QVERIFY_THROWS_EXCEPTION(HipCmdException, m_comm->writeBlock(1, address, pattern(249, 0)));
}

void tst_HipComm::unplugReportsOnce()
{
    // Told on the port's thread, maybe before this thread gets to wait for it: counted there.
    std::atomic<int> lost = 0;
    // DirectConnection runs the counter on the emitting thread, which is why the counter is
    // atomic.
    const QMetaObject::Connection counting = connect(
        m_comm, &SerialPort::resourceError, this, [&lost] { ++lost; }, Qt::DirectConnection);
    const auto stopCounting = qScopeGuard([counting] { disconnect(counting); });
    m_board->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(lost > 0, RUN_TIMEOUT_MS);
    QVERIFY(!m_comm->isOpen());
    // Leaves time for a second report, which must not come.
    QTest::qWait(300);
    QCOMPARE(lost.load(), 1);
    // A lost link answers at once, without waiting for a reply.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(m_comm->hipCommand(hex("a200"), RUN_TIMEOUT_MS, false), Bytes());
    QVERIFY(timer.elapsed() < RUN_TIMEOUT_MS);
}

void tst_HipComm::missingPort()
{
    closeLink();
    m_board->unplug();
    const LogLines attempts(QStringLiteral("failed, attempt"));
    // The constructor throws for a port that does not exist, and no retry attempt is logged.
    QVERIFY_THROWS_EXCEPTION(CommException, HipComm(QString::fromStdString(m_board->portPath())));
    QCOMPARE(attempts.lines(), QStringList()); // a port that is not there is not tried again
}

void tst_HipComm::busyPort()
{
    // Held in an optional so the second part of the test can replace the counter with emplace.
    std::optional<LogLines> attempts(std::in_place, QStringLiteral("failed, attempt"));
    QElapsedTimer timer;
    timer.start();
    try {
        HipComm second(QString::fromStdString(m_board->portPath()));
        QFAIL("the board's port opened a second time");
    } catch (const CommException &e) {
        QVERIFY(!QByteArray(e.what()).isEmpty());
    }
    // Four attempts, 1 s apart.
    QCOMPARE(attempts->count(), 4);
    // Four attempts leave three pauses of 1 s, about 3 s in all; 2900 leaves room for timing.
    QVERIFY2(timer.elapsed() >= 2900, qPrintable(QString::number(timer.elapsed())));

    // Freed during the pauses, the port is taken on a later attempt.
    attempts.emplace(QStringLiteral("failed, attempt"));
    std::unique_ptr<HipComm> second;
    std::atomic<bool> finished = false;
    // The opener makes its attempts on its own thread while this one frees the port; finished
    // tells the test the opener is done, whether it opened the port or threw.
    std::unique_ptr<QThread> opener(QThread::create([&] {
        try {
            second = std::make_unique<HipComm>(QString::fromStdString(m_board->portPath()));
        } catch (const CommException &) {
        }
        finished = true;
    }));
    opener->start();
    // Freed after a failed attempt; how many more fail before the test gets to free it is the
    // machine's business, so long as a later one takes it.
    QTRY_VERIFY_WITH_TIMEOUT(attempts->count() >= 1, RUN_TIMEOUT_MS);
    // Closing this test's link frees the port for one of the opener's later attempts.
    closeLink();
    QTRY_VERIFY_WITH_TIMEOUT(finished, RUN_TIMEOUT_MS);
    opener->wait();
    QVERIFY(second && second->isOpen());
}

void tst_HipComm::unansweredAfterQuickExchanges_data()
{
    QTest::addColumn<bool>("wireModel");
    QTest::addColumn<int>("exchanges");
    // The fast board handles 1000 exchanges, 500 per round; the wire model takes each frame's line
    // time, so it gets 40.
    QTest::newRow("fast board") << false << 1000;
    QTest::newRow("wire model") << true << 40;
}

// A board on USB answers long before its question would have crossed a 115200-baud line. However
// many answered questions came before, an unanswered one waits its time-out from its own line
// time, not from theirs, which for a round of 500 of them lies 11 s ahead.
void tst_HipComm::unansweredAfterQuickExchanges()
{
    QFETCH(bool, wireModel);
    QFETCH(int, exchanges);
    if (wireModel)
        replugWithWireModel();
    // replugWithWireModel reports failure through QVERIFY, which only returns from that helper, so
    // the test stops here.
    if (QTest::currentTestFailed())
        return;
    constexpr int ROUNDS = 2;
    constexpr int TIMEOUT_MS = 100;
    const Bytes question = longestCommand();
    qint64 longest = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        for (int i = 0; i < exchanges / ROUNDS; ++i)
            QVERIFY(!m_comm->hipCommand(question, RUN_TIMEOUT_MS, false).empty());
        // Only the next command goes unanswered, and only its call is timed.
        m_board->dropNextReply();
        QTest::ignoreMessage(QtDebugMsg, "hipCommand response timeout for command 0x9F");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(m_comm->hipCommand(question, TIMEOUT_MS, false), Bytes());
        // Keeps the slower of the two rounds for the check.
        longest = std::max(longest, timer.elapsed());
    }
    // Half a round's line time: far more than a busy machine's scheduling.
    constexpr qint64 MARGIN_MS = 5000;
    // The bound is 100 + 23 + 5000 ms.
    QVERIFY2(longest < TIMEOUT_MS + LONGEST_FRAME_LINE_MS + MARGIN_MS, qPrintable(QString::number(longest)));
}

void tst_HipComm::closeEndsTheCommand_data()
{
    QTest::addColumn<bool>("wireModel");
    QTest::newRow("fast board") << false;
    QTest::newRow("wire model") << true;
}

// Closing the link from another thread ends a transaction waiting for its reply at once.
void tst_HipComm::closeEndsTheCommand()
{
    QFETCH(bool, wireModel);
    if (wireModel)
        replugWithWireModel();
    if (QTest::currentTestFailed())
        return;
    m_board->dropNextReply();
    // Closed once the board has the command, while the transaction waits for its reply.
    std::thread closer([this] {
        if (waitForHostFrame(0x9F, RUN_TIMEOUT_MS))
            m_comm->close();
    });
    QTest::ignoreMessage(QtDebugMsg, "hipCommand response timeout for command 0x9F");
    QElapsedTimer timer;
    timer.start();
    const Bytes reply = m_comm->hipCommand(longestCommand(), RUN_TIMEOUT_MS, false);
    const qint64 elapsed = timer.elapsed();
    // Joined before the checks so the closing thread is done with m_comm before the test ends.
    closer.join();
    QCOMPARE(reply, Bytes());
    QVERIFY2(elapsed < RUN_TIMEOUT_MS, "the transaction waited out its time-out");
}

QTEST_GUILESS_MAIN(tst_HipComm)
#include "tst_HipComm.moc"

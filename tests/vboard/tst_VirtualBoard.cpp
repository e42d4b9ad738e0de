/*
 * Drives a virtual serial evaluation board through a pseudo-terminal, as a host would, and checks
 * its replies, restarts, flashing, stored records, injected faults, transcript and the timing of
 * bytes on its modelled wire. For each data row, init() makes a fresh temporary registry
 * directory. start() (or a test by hand) then builds and plugs a board and opens m_client on its
 * port. cleanup() closes the client, destroys the board and removes the directory, in that order.
 * The helpers build frames byte by byte, so each test states exactly what it sends: an id byte, a
 * length byte counting what follows, then the rest. Data-driven tests keep hex strings in their
 * columns and turn them into bytes with QByteArray::fromHex.
 */
#include "PtyClient.h"
#include "support/BoardTranscript.h"
#include "support/RunTimeout.h"
#include "support/ThreadStartHold.h"

#include "vboard/VirtualBoard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using kvo::vboard::BoardInfo;
using kvo::vboard::BoardOptions;
using kvo::vboard::InfoLayout;
using kvo::vboard::VirtualBoard;

using namespace std::chrono_literals;

namespace {

// CRC-16, polynomial 0x1021, not reflected, no final XOR: the test's own, checked against its
// known values in checkValue().
quint16 crc16(const QByteArray &data, quint16 crc = 0xFFFF)
{
    for (const char byte : data) {
        // Each byte enters the top of the 16-bit register, and each of the eight shifts XORs in
        // the polynomial when a 1 falls off the top. Starting from 0xFFFF, "123456789" gives
        // 0x29B1; starting from 0, it gives 0x31C3.
        crc ^= quint16(quint8(byte) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray bigEndian16(quint16 value)
{
    // High byte first: bigEndian16(0x1DA3) gives the two bytes 1D A3.
    return QByteArray(1, char(value >> 8)) + char(value & 0xFF);
}

QByteArray bigEndian32(quint32 value)
{
    // Built from two 16-bit halves, high half first: bigEndian32(0x10080) gives 00 01 00 80, the
    // second block's address in flash().
    return bigEndian16(quint16(value >> 16)) + bigEndian16(quint16(value & 0xFFFF));
}

// The command frame of a command vector {id, 0x00, parameters}.
QByteArray command(const QByteArray &vector)
{
    // The length byte counts everything after it. Example: "9F00" plus 253 bytes is a 255-byte
    // vector, so the length byte is 254 and the frame is 256 bytes, as wireModel() checks.
    return vector.left(1) + char(vector.size() - 1) + vector.mid(1);
}

QByteArray blockFrame(quint16 index, quint32 address, const QByteArray &data)
{
    // The length byte is 7 plus the data: the 0x00, two index bytes and four address bytes. A
    // 128-byte block gives 135, or 0x87, which is the length seen in the block rows of
    // replies_data().
    return QByteArray::fromHex("81") + char(7 + data.size()) + '\0' + bigEndian16(index) +
           bigEndian32(address) + data;
}

QByteArray hex(const QByteArray &bytes)
{
    // Upper-case hex with blanks, so a failed QCOMPARE prints readable byte lists. Both sides of
    // each comparison go through it, so the formatting never decides a result.
    return bytes.toHex(' ').toUpper();
}

// Whether the system lets a thread raise its own priority above the default at all.
bool priorityCanBeRaised()
{
    // The attempt runs on a throwaway thread, so any priority it gains dies with that thread and
    // the test thread keeps its own.
    bool raised = false;
    std::thread probe([&raised] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        // Either FIFO real-time at its lowest priority or a niceness of -10 for this one thread id
        // counts, the same two outcomes plugWaitsForTheBoardThread() accepts from the board's
        // thread.
        raised = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0 ||
                 ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -10) == 0;
    });
    // `raised` is read only after join(), so the probe's write is complete and visible.
    probe.join();
    return raised;
}

// Whether the thread sleeps in the system, as one that waits for another thread does.
bool sleeping(pid_t thread)
{
    // If the file cannot be opened (the thread is gone, or there is no /proc), the result is
    // false, so the caller's wait keeps polling until its own timeout.
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The stat line reads "tid (name) state ...", and a thread name may itself contain ')', so the
    // last ')' ends the name and the state letter sits two bytes on, after the blank. For "7 (a)b)
    // S 1", mid(nameEnd + 2, 1) is "S".
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && line.mid(nameEnd + 2, 1) == "S";
}

// blockChecks_data() shows blocks accepted from this address up to 0x7FF80, and refused at 0xFF80
// and at 0x80000.
constexpr quint32 APP_START = 0x10000;
// These are whole frames reused by the flash tests; replies_data() lists the same bytes in its
// "version" and "boot erase" rows.
const QByteArray VERSION_REQUEST = QByteArray::fromHex("A20100");
const QByteArray ERASE = QByteArray::fromHex("800100");
const QByteArray ERASED_OK = QByteArray::fromHex("0580FF000000");
const QByteArray BLOCK_OK = QByteArray::fromHex("0381FF00");
const QByteArray BLOCK_REFUSED = QByteArray::fromHex("0381FF01");

} // namespace

// Each private slot is a QtTest test function. A slot ending in _data supplies the rows for the
// slot of the same name without it, and init() and cleanup() run around every row. Tests reach the
// board both over the pty and through VirtualBoard's own calls (fault injection, transcript,
// stall) to check what the wire alone cannot show.
class tst_VirtualBoard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void replies_data();
    void replies();
    void information_data();
    void information();
    void setups_data();
    void setups();

    void modeKeptAcrossReopen();
    void unplugAndReplug();
    void plugWaitsForTheBoardThread();
    void staleBytesDoNotReachTheNextOpener();
    void incompleteFrameIsDropped();

    void flash_data();
    void flash();
    void wrongCrcRefused();
    void interruptedFlash_data();
    void interruptedFlash();
    void restartWaitsForTheAnswerToBeRead_data();
    void restartWaitsForTheAnswerToBeRead();
    void blockChecks_data();
    void blockChecks();

    void rfConfigUpload_data();
    void rfConfigUpload();
    void recordsStoredAndDecoded();

    void faults_data();
    void faults();
    void unsolicitedBytes();
    void transcriptTimesAndClear();

    void wireModel_data();
    void wireModel();
    void framesReachTheHostWhole_data();
    void framesReachTheHostWhole();
    void lateBoardKeepsTheWireTime_data();
    void lateBoardKeepsTheWireTime();

private:
    // A plugged board with the given options and a client on its port.
    void start(BoardOptions options = {});
    // Resets into the boot loader and reopens the port when it is back.
    void resetIntoBootLoader();
    // Waits for the board to restart (hang up, go away, come back) and reopens the client.
    void reopenAfterRestart();
    // Returns an empty array when the entry cannot be opened; QJsonDocument::fromJson turns that
    // into an empty object for comparisons.
    QByteArray entryFile() const;

    // This is the default registryDir for start(), where unplugAndReplug() finds the board's port
    // link and entry file.
    std::unique_ptr<QTemporaryDir> m_registry;
    // Held through a unique_ptr so each row builds its own board with its own options, and
    // cleanup() can destroy it before the directory goes.
    std::unique_ptr<VirtualBoard> m_board;
    // The one client is closed and reopened across restarts and replugs, because a restart hangs
    // up the pty it had open.
    PtyClient m_client;
};

void tst_VirtualBoard::init()
{
    // init() runs before every data row, so no two rows share port names or entry files.
    m_registry = std::make_unique<QTemporaryDir>();
    QVERIFY(m_registry->isValid());
}

void tst_VirtualBoard::cleanup()
{
    // The order follows what lives where: the client holds the board's port, and the board keeps
    // its port link and entry in the registry directory, so each goes before the thing it lives
    // in.
    m_client.close();
    m_board.reset();
    m_registry.reset();
}

void tst_VirtualBoard::start(BoardOptions options)
{
    // An empty registryDir means this row's temporary directory; a test that sets its own keeps
    // it.
    if (options.registryDir.empty())
        options.registryDir = m_registry->path().toStdString();
    m_board = std::make_unique<VirtualBoard>(options);
    std::string error;
    // plug() writes the reason for a failure into `error`, which QVERIFY2 prints.
    QVERIFY2(m_board->plug(&error), error.c_str());
    QVERIFY(m_client.open(QString::fromStdString(m_board->portPath())));
}

void tst_VirtualBoard::resetIntoBootLoader()
{
    // A reset that replies_data() does not refuse; the acknowledgement must come back before the
    // board restarts.
    QCOMPARE(hex(m_client.transact(QByteArray::fromHex("A4020001"))), hex(QByteArray::fromHex("03A4FF00")));
    reopenAfterRestart();
    // Byte 4 of the version reply is 03 in the boot loader and 01 in the firmware, as
    // interruptedFlash() compares.
    QCOMPARE(m_client.transact(VERSION_REQUEST).mid(4, 1), QByteArray::fromHex("03"));
}

void tst_VirtualBoard::reopenAfterRestart()
{
    // The pty hangup is the first sign of the restart. The client is closed so that the next
    // open() reaches the port that comes back, not the old one.
    QVERIFY(m_client.hungUp(RUN_TIMEOUT_MS));
    m_client.close();
    // The port comes back under the same name, so the same portPath() can be opened again.
    QVERIFY(m_board->waitUntilPlugged(std::chrono::milliseconds(RUN_TIMEOUT_MS)));
    QVERIFY(m_client.open(QString::fromStdString(m_board->portPath())));
}

QByteArray tst_VirtualBoard::entryFile() const
{
    QFile file(QString::fromStdString(m_board->entryPath()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_VirtualBoard::replies_data()
{
    // QByteArray::fromHex skips characters that are not hex digits, so the blanks in some strings
    // only group bytes for reading: "A1010 1" is sent as A1 01 01. Each reply starts with a length
    // byte for the bytes after it, and `ok` is appended after the id and its FF in every accepted
    // reply.
    QTest::addColumn<bool>("bootLoader");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray ok = "FF000000";
    // firmware
    QTest::newRow("ident") << false << QByteArray("A1020001") << QByteArray("0CA1FF4B564F375858 4B454200");
    QTest::newRow("ident IC board") << false << QByteArray("A1020002")
                                    << QByteArray("0CA1FF4B564F3758584B454200");
    QTest::newRow("ident bad board type") << false << QByteArray("A1020003") << QByteArray("05A1FF210303");
    QTest::newRow("version") << false << QByteArray("A20100") << QByteArray("07A2FF0001010500");
    QTest::newRow("mode reader") << false << QByteArray("A3020047") << QByteArray("04A3FF0000");
    QTest::newRow("mode idle") << false << QByteArray("A3020000") << QByteArray("04A3FF0000");
    QTest::newRow("mode unknown") << false << QByteArray("A3020099") << QByteArray("03A3FF01");
    QTest::newRow("reset with bad parameter") << false << QByteArray("A4020002") << QByteArray("03A4FF01");
    QTest::newRow("start discovery") << false << QByteArray("9C0400020000") << QByteArray("059C" + ok);
    QTest::newRow("stop application") << false << QByteArray("9C0400000000") << QByteArray("059C" + ok);
    QTest::newRow("unknown application") << false << QByteArray("9C0400070000") << QByteArray("059CFF210303");
    QTest::newRow("start/stop short") << false << QByteArray("9C03000200") << QByteArray("059CFF210301");
    QTest::newRow("switching point") << false << QByteArray("84050001035032") << QByteArray("0584" + ok);
    QTest::newRow("RF test output") << false << QByteArray("9106000015186401") << QByteArray("0591" + ok);
    QTest::newRow("Q-factor") << false << QByteArray("9B0E000100C3500000DBBA0000001388")
                              << QByteArray("059B" + ok);
    QTest::newRow("LPCD measurement") << false << QByteArray("E60400010064") << QByteArray("05E6" + ok);
    QTest::newRow("DDPC thresholds") << false << QByteArray("8504000350 32")
                                     << QByteArray("0985" + ok + "06D6 047E");
    QTest::newRow("DDPC amplitude over 100 %")
        << false << QByteArray("8504000365 32") << QByteArray("0585FF210303");
    QTest::newRow("signal detector") << false << QByteArray("86030041 04")
                                     << QByteArray("0786" + ok + "0414");
    QTest::newRow("signal detector, unknown technology")
        << false << QByteArray("86030030 04") << QByteArray("0586FF210303");
    QTest::newRow("ESD calibration") << false << QByteArray("8A0100") << QByteArray("098A" + ok + "1F070064");
    QTest::newRow("system record") << false << QByteArray("8907000 10CE400C350") << QByteArray("0589" + ok);
    QTest::newRow("system record short")
        << false << QByteArray("8906000 10CE400C3") << QByteArray("0589FF210301");
    // QByteArray(41, 0).toHex() adds 41 zero bytes. The length byte 0x2A (42) counts them plus the
    // 0x00, and the "long" row has one byte more and a length of 0x2B.
    QTest::newRow("polling record") << false << QByteArray("9D2A00" + QByteArray(41, 0).toHex())
                                    << QByteArray("059D" + ok);
    QTest::newRow("polling record long")
        << false << QByteArray("9D2B00" + QByteArray(42, 0).toHex()) << QByteArray("059DFF210301");
    QTest::newRow("EMVCo record") << false << QByteArray("9E050001000201") << QByteArray("059E" + ok);
    QTest::newRow("EMVCo record short") << false << QByteArray("9E0400010002") << QByteArray("059EFF210301");
    QTest::newRow("GPIO record") << false << QByteArray("87070001010000 0000") << QByteArray("0587" + ok);
    QTest::newRow("GPIO record empty") << false << QByteArray("870100") << QByteArray("0587" + ok);
    QTest::newRow("GPIO record ragged") << false << QByteArray("8703000101") << QByteArray("0587FF210301");
    QTest::newRow("HCE message") << false << QByteArray("930400D00000") << QByteArray("0593" + ok);
    QTest::newRow("NDEF write") << false << QByteArray("9F0400D00000") << QByteArray("059F" + ok);
    QTest::newRow("NDEF write cancel") << false << QByteArray("9F0100") << QByteArray("059F" + ok);
    QTest::newRow("FeliCa performance")
        << false << QByteArray("990C000001006400 0A00000000 00") << QByteArray("0599" + ok);
    QTest::newRow("FeliCa reader/writer")
        << false << QByteArray("990C00 0100 0000 0000 03 000A 0014") << QByteArray("0599" + ok);
    QTest::newRow("FeliCa generic") << false
                                    << QByteArray("991400 0100 0000 0000 0C 0000 0000 06 0600FFFF0000 00")
                                    << QByteArray("0599" + ok);
    QTest::newRow("FeliCa generic, entry past the end")
        << false << QByteArray("991300 0100 0000 0000 0C 0000 0000 07 0600FFFF0000")
        << QByteArray("0599FF210301");
    QTest::newRow("FeliCa performance long")
        << false << QByteArray("990D000001006400 0A00000000 0000") << QByteArray("0599FF210301");
    QTest::newRow("FeliCa unknown test")
        << false << QByteArray("990C000200000000 0000000000 00") << QByteArray("0599FF210303");
    QTest::newRow("RF query, nothing stored")
        << false << QByteArray("B003000000") << QByteArray("05B0FF00FFFF");
    QTest::newRow("RF start") << false << QByteArray("B00400010007") << QByteArray("05B0" + ok);
    QTest::newRow("RF block without start")
        << false << QByteArray("B004000200AA") << QByteArray("05B0FF210004");
    QTest::newRow("RF end without data") << false << QByteArray("B00400031DA3") << QByteArray("05B0FF210004");
    QTest::newRow("RF unknown sub-command")
        << false << QByteArray("B003000400") << QByteArray("05B0FF210303");
    QTest::newRow("erase outside boot loader") << false << QByteArray("800100") << QByteArray("0580FF210004");
    QTest::newRow("block outside boot loader")
        << false << QByteArray("8187000000000001 0000" + QByteArray(128, 0).toHex())
        << QByteArray("0381FF01");
    QTest::newRow("terminate outside boot loader")
        << false << QByteArray("8203001DA3") << QByteArray("0382FF01");
    QTest::newRow("unknown command") << false << QByteArray("420100") << QByteArray("0542FF210300");
    QTest::newRow("no 00 after the length") << false << QByteArray("A1010 1") << QByteArray("05A1FF210303");
    QTest::newRow("id alone") << false << QByteArray("A200") << QByteArray("05A2FF210303");
    // boot loader
    QTest::newRow("boot ident") << true << QByteArray("A1020001")
                                << QByteArray("12A1FF4B564F20545139 20424F4F54207633 00");
    QTest::newRow("boot version") << true << QByteArray("A20100") << QByteArray("07A2FF0003030000");
    QTest::newRow("boot information") << true << QByteArray("A6020001") << QByteArray("05A6FF240300");
    QTest::newRow("boot mode switch") << true << QByteArray("A3020047") << QByteArray("05A3FF240300");
    QTest::newRow("boot erase") << true << QByteArray("800100") << QByteArray("0580" + ok);
    QTest::newRow("boot block before erase")
        << true << QByteArray("8187000000000001 0000" + QByteArray(128, 0).toHex()) << QByteArray("0381FF01");
    QTest::newRow("boot terminate before erase")
        << true << QByteArray("8203001DA3") << QByteArray("0382FF01");
    QTest::newRow("boot RF query") << true << QByteArray("B003000000") << QByteArray("05B0FF240300");
}

void tst_VirtualBoard::replies()
{
    // bootLoader picks whether the board powers up in the boot loader or the firmware.
    QFETCH(bool, bootLoader);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    BoardOptions options;
    options.startInBootLoader = bootLoader;
    options.modeGating = false; // each command straight from power-up; the modes have tests of their own
    start(options);

    // Both sides go through fromHex and back, so blanks in the expected string drop out and a
    // mismatch prints plain upper-case hex.
    QCOMPARE(m_client.transact(QByteArray::fromHex(command)).toHex().toUpper(),
             QByteArray::fromHex(reply).toHex().toUpper());
}

namespace {

// A text field of an information reply: `offset` counts in the body (after the length byte).
QByteArray field(const QByteArray &frame, int offset, int width)
{
    // `offset` counts in the body, so the slot starts at 1 + offset in the frame. The text runs to
    // the first NUL or fills the slot: field(reply, 67, 24) reads frame bytes 68 to 91.
    const QByteArray slot = frame.mid(1 + offset, width);
    const qsizetype nul = slot.indexOf('\0');
    return nul < 0 ? slot : slot.left(nul);
}

} // namespace

void tst_VirtualBoard::information_data()
{
    QTest::addColumn<bool>("shortLayout");
    QTest::addColumn<bool>("chipOnIcBoard");
    QTest::addColumn<int>("boardType");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("boardName");
    QTest::addColumn<QByteArray>("silicon");
    QTest::addColumn<QByteArray>("antenna");

    // The extended layout has a body of 179 bytes and the short one 131. The status column is the
    // byte after the id and FF, and it is 1 only when an IC board is asked for and none is
    // stacked.
    QTest::newRow("MCU board") << false << false << 1 << 179 << 0 << QByteArray("KVO7XXKEB")
                               << QByteArray("KVO731K") << QByteArray("50x50_T2_W075_G025");
    QTest::newRow("no IC board") << false << false << 2 << 179 << 1 << QByteArray() << QByteArray()
                                 << QByteArray();
    QTest::newRow("stacked: MCU leaves the chip open")
        << false << true << 1 << 179 << 0 << QByteArray("KVO7XXKEB") << QByteArray() << QByteArray();
    QTest::newRow("stacked: IC board names it") << false << true << 2 << 179 << 0 << QByteArray("KVO731K")
                                                << QByteArray("KVO731K") << QByteArray("50x50_T2_W075_G025");
    QTest::newRow("short layout") << true << false << 1 << 131 << 0 << QByteArray("KVO7XXKEB")
                                  << QByteArray("KVO731K") << QByteArray();
}

void tst_VirtualBoard::information()
{
    QFETCH(bool, shortLayout);
    QFETCH(bool, chipOnIcBoard);
    QFETCH(int, boardType);
    QFETCH(int, bodySize);
    QFETCH(int, status);
    QFETCH(QByteArray, boardName);
    QFETCH(QByteArray, silicon);
    QFETCH(QByteArray, antenna);
    BoardOptions options;
    options.info.layout = shortLayout ? InfoLayout::Short : InfoLayout::Extended;
    options.info.chipOnIcBoard = chipOnIcBoard;
    start(options);

    // "A60200" plus one board-type byte makes the four-byte request.
    const QByteArray reply = m_client.transact(QByteArray::fromHex("A60200") + char(boardType));
    // The frame is the length byte plus the body, and the length byte holds the body size.
    QCOMPARE(reply.size(), 1 + bodySize);
    QCOMPARE(quint8(reply[0]), quint8(bodySize));
    QCOMPARE(reply.mid(1, 2), QByteArray::fromHex("A6FF"));
    QCOMPARE(int(reply[3]), status);
    // The short layout puts its fields at other offsets and has no antenna field, so it returns
    // after its own checks.
    if (shortLayout) {
        QCOMPARE(field(reply, 3, 32), QByteArray("Vorlant Electronics Corp."));
        QCOMPARE(field(reply, 51, 24), boardName);
        QCOMPARE(field(reply, 107, 16), silicon);
        // Every row with a silicon name expects the same two-letter field after it, and an empty
        // one otherwise.
        QCOMPARE(field(reply, 123, 8), QByteArray(silicon.isEmpty() ? "" : "AA"));
        return;
    }
    QCOMPARE(field(reply, 67, 24), boardName);
    QCOMPARE(field(reply, 123, 32), antenna);
    QCOMPARE(field(reply, 155, 16), silicon);
    QCOMPARE(field(reply, 171, 8), QByteArray(silicon.isEmpty() ? "" : "AA"));
    // In the extended layout the manufacturer text is checked only for rows whose status is 0.
    if (status == 0)
        QCOMPARE(field(reply, 19, 32), QByteArray("Vorlant Electronics Corp."));
}

void tst_VirtualBoard::setups_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("ident");
    QTest::addColumn<QByteArray>("silicon");
    QTest::addColumn<QByteArray>("antenna");

    QTest::newRow("KVO741K") << "KVO7XXKEB+KVO741K+50x50_T2_W075_G025" << QByteArray("KVO7XXKEB")
                             << QByteArray("KVO741K") << QByteArray("50x50_T2_W075_G025");
    QTest::newRow("IoT board, any case")
        << "kvo716kioteb+kvo716k+36x36_t3_w050_g025" << QByteArray("KVO716KIOTEB") << QByteArray("KVO716K")
        << QByteArray("36x36_T3_W050_G025");
    QTest::newRow("legacy board with a blank in its name")
        << "KVO716K for IoT+KVO716K+36x36_T3_W050_G025" << QByteArray("KVO716K for IoT")
        << QByteArray("KVO716K") << QByteArray("36x36_T3_W050_G025");
    QTest::newRow("small antenna") << "KVO711K-MCU-MB+KVO711K+24x40mm" << QByteArray("KVO711K-MCU-MB")
                                   << QByteArray("KVO711K") << QByteArray("24x40mm");
    QTest::newRow("unknown") << "KVO7XXKEB+KVO799K+50x50_T2_W075_G025" << QByteArray() << QByteArray()
                             << QByteArray();
}

void tst_VirtualBoard::setups()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, ident);
    QFETCH(QByteArray, silicon);
    QFETCH(QByteArray, antenna);
    BoardOptions options;
    // Kept to show that an unknown setup leaves the options exactly as they were.
    const BoardOptions before = options;
    // The setup string has three '+'-separated parts, and the "any case" row shows that lower-case
    // input is matched and reported in the board's own spelling.
    const bool known = kvo::vboard::applySetup(options, setup.toStdString());
    QCOMPARE(known, !ident.isEmpty());
    if (!known) {
        QCOMPARE(options.ident, before.ident);
        QCOMPARE(options.info.siliconName, before.info.siliconName);
        return;
    }
    start(options);
    // mid(3) skips the length byte, the id and the FF; the identification ends with its NUL.
    QCOMPARE(m_client.transact(QByteArray::fromHex("A1020001")).mid(3), ident + '\0');
    const QByteArray information = m_client.transact(QByteArray::fromHex("A6020001"));
    QCOMPARE(field(information, 67, 24), ident);
    QCOMPARE(field(information, 155, 16), silicon);
    QCOMPARE(field(information, 123, 32), antenna);
}

void tst_VirtualBoard::modeKeptAcrossReopen()
{
    start();
    // A freshly plugged board is in mode 0x00, and the accepted mode request switches it to 0x47.
    QCOMPARE(m_board->mode(), quint8(0x00));
    QCOMPARE(hex(m_client.transact(QByteArray::fromHex("A3020047"))), hex(QByteArray::fromHex("04A3FF0000")));
    m_client.close();
    QTest::qWait(50); // the board notices that nobody has the port open
    QVERIFY(m_client.open(QString::fromStdString(m_board->portPath())));
    QCOMPARE(m_board->mode(), quint8(0x47));
    QCOMPARE(hex(m_client.transact(VERSION_REQUEST)), hex(QByteArray::fromHex("07A2FF0001010500")));

    // Unplugging is a power cycle: the mode goes back to the start mode.
    m_client.close();
    m_board->unplug();
    // plug() takes no error pointer here; mode() right after shows the reset.
    QVERIFY(m_board->plug());
    QCOMPARE(m_board->mode(), quint8(0x00));
}

void tst_VirtualBoard::unplugAndReplug()
{
    BoardOptions options;
    options.name = "bench-board";
    options.serialNumber = "000123";
    start(options);
    const QString port = QString::fromStdString(m_board->portPath());
    // The port link and the entry file are named after options.name, with .tty and .json, in the
    // registry directory.
    QCOMPARE(port, m_registry->filePath("bench-board.tty"));
    QCOMPARE(QString::fromStdString(m_board->entryPath()), m_registry->filePath("bench-board.json"));

    // The entry is read back as JSON and compared field by field, and later as a whole after the
    // replug.
    const QJsonObject entry = QJsonDocument::fromJson(entryFile()).object();
    QCOMPARE(entry.value("port").toString(), port);
    QCOMPARE(entry.value("vendorId").toInt(), 0x1209);
    QCOMPARE(entry.value("productId").toInt(), 0x0001);
    QCOMPARE(entry.value("serialNumber").toString(), QString("000123"));
    QCOMPARE(entry.value("description").toString(), QString("KVO7XXKEB virtual evaluation board"));
    // The registry name is a symlink that resolves into /dev/pts, the pty the board owns.
    QVERIFY(QFileInfo(port).isSymLink());
    QVERIFY(QFileInfo(port).canonicalFilePath().startsWith("/dev/pts/"));

    m_board->unplug();
    QVERIFY(!m_board->isPlugged());
    QVERIFY(m_client.hungUp(RUN_TIMEOUT_MS));
    // Unplugging removes the entry file and the link, so the old port name can no longer be
    // opened.
    QVERIFY(!QFile::exists(QString::fromStdString(m_board->entryPath())));
    QVERIFY(!QFileInfo(port).isSymLink());
    m_client.close();
    QVERIFY(!m_client.open(port));

    QVERIFY(m_board->plug());
    QCOMPARE(QString::fromStdString(m_board->portPath()), port);
    // Replugging writes an entry equal to the first, under the same port name.
    QCOMPARE(QJsonDocument::fromJson(entryFile()).object(), entry);
    QVERIFY(m_client.open(port));
    // The ten-byte QByteArray includes the identification's trailing NUL.
    QCOMPARE(m_client.transact(QByteArray::fromHex("A1020001")).mid(3), QByteArray("KVO7XXKEB", 10));
}

// A busy machine can leave a new thread waiting seconds for its first turn, and a host writes its
// first command as soon as the board is plugged. Here the board's thread is kept at its start
// until the thread that makes the board either is done or waits: plug() must not have come back
// before the board's thread ran, and then it runs with its raised priority.
void tst_VirtualBoard::plugWaitsForTheBoardThread()
{
    // Probed first, so the priority check at the end applies only where the system allows raising
    // at all.
    const bool canRaise = priorityCanBeRaised();
    BoardOptions options;
    options.registryDir = m_registry->path().toStdString();

    ThreadStartHold hold;
    std::atomic<pid_t> maker{0};
    std::atomic<bool> done{false};
    // Written by the maker before `done`.
    bool plugged = false;
    bool ranWhenPlugged = false;
    int policy = -1;
    int niceness = 0;
    std::thread making([&] {
        maker = ::gettid();
        m_board = std::make_unique<VirtualBoard>(options);
        plugged = m_board->plug();
        // Read straight after plug() returns, so it reports whether the board's thread had gone on
        // past its start by then.
        ranWhenPlugged = hold.threadWentOn();
        const pid_t boardThread = hold.heldThread();
        policy = ::sched_getscheduler(boardThread);
        // getpriority may legitimately return -1, so only errno tells a failure apart; on failure
        // niceness falls back to 0 and the check rests on the policy alone.
        errno = 0;
        niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(boardThread));
        if (errno != 0)
            niceness = 0;
        done = true;
    });
    // On an early return from a failed QVERIFY, this releases the held thread and joins the maker,
    // since destroying a joinable std::thread ends the program; after the explicit join below, it
    // only releases.
    const auto joinMaker = qScopeGuard([&] {
        hold.release();
        if (making.joinable())
            making.join();
    });
    // This waits until the board's thread is caught at its start.
    QVERIFY(hold.waitHeld(60000));
    // The board's thread is released only once the maker has either come back from plug() or is
    // asleep inside it. A plug() that returns without waiting for the board's thread therefore
    // shows up as ranWhenPlugged being false.
    QTRY_VERIFY_WITH_TIMEOUT(done || (maker != 0 && sleeping(maker)), 60000);
    hold.release();
    making.join();

    QVERIFY(plugged);
    QVERIFY2(ranWhenPlugged, "plug() came back before the board's thread had run");
    if (canRaise)
        QVERIFY2(policy == SCHED_FIFO || niceness < 0, "the board's thread runs with the default priority");
    QVERIFY(m_client.open(QString::fromStdString(m_board->portPath())));
    QCOMPARE(m_client.transact(VERSION_REQUEST).mid(1, 2), QByteArray::fromHex("A2FF"));
}

// Frames the board sends while no host has the port open are lost, as on a closed port: the next
// host to open it gets none of them.
void tst_VirtualBoard::staleBytesDoNotReachTheNextOpener()
{
    start();
    m_client.close();
    // The board must first see that no host has the port before the frames are queued, or they
    // could still reach the old client.
    QVERIFY(QTest::qWaitFor([this] { return !m_board->hasHost(); }, RUN_TIMEOUT_MS));
    m_board->injectEvent(0xEE, {0x02});
    m_board->sendRaw({0x01, 0x02, 0x03});
    // Waits until the board has pushed everything out to the closed port, so nothing is still
    // queued when the client reopens.
    QVERIFY(QTest::qWaitFor([this] { return m_board->unsentBytes() == 0; }, RUN_TIMEOUT_MS));
    QVERIFY(m_client.open(QString::fromStdString(m_board->portPath())));
    // Anything stale would arrive within these 200 ms, ahead of the version reply.
    QCOMPARE(hex(m_client.read(1, 200)), QByteArray());
    QCOMPARE(hex(m_client.transact(VERSION_REQUEST)), hex(QByteArray::fromHex("07A2FF0001010500")));
}

void tst_VirtualBoard::incompleteFrameIsDropped()
{
    start();
    // The length byte promises two bytes after it, but only the 0x00 arrives, one short of the
    // full identification request A1 02 00 01.
    QVERIFY(m_client.write(QByteArray::fromHex("A10200")));
    // No reply comes within 300 ms, and the next request is answered on its own, so the partial
    // bytes were not joined to it.
    QCOMPARE(m_client.read(1, 300), QByteArray());
    QCOMPARE(hex(m_client.transact(VERSION_REQUEST)), hex(QByteArray::fromHex("07A2FF0001010500")));
    const auto transcript = m_board->transcript();
    QVERIFY(std::any_of(transcript.begin(), transcript.end(), [](const VirtualBoard::TranscriptEntry &e) {
        return e.note == "incomplete frame dropped";
    }));
}

void tst_VirtualBoard::flash_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QByteArray>("versionBytes");
    QTest::addColumn<QString>("version");

    // Each row's blocks are 128 bytes, as flash() checks before sending.
    QByteArray first(128, '\xFF');
    QByteArray second(128, '\x5A');
    QByteArray third(128, '\0');
    const QByteArray marker("KVOFWVER:1.6.2", 15); // with its NUL
    QTest::newRow("marker inside a block")
        << QList<QByteArray>{first, second.left(16) + marker + second.mid(31), third}
        << QByteArray::fromHex("01010602") << "1.6.2";
    QTest::newRow("marker across two blocks")
        << QList<QByteArray>{first.left(120) + marker.left(8), marker.mid(8) + second.mid(7), third}
        << QByteArray::fromHex("01010602") << "1.6.2";
    QTest::newRow("no marker: development firmware")
        << QList<QByteArray>{first, second, third} << QByteArray::fromHex("00000000") << "0.0.0";
    QTest::newRow("marker with a bad version")
        << QList<QByteArray>{marker.left(9) + "1.6" + QByteArray(116, '\0')}
        << QByteArray::fromHex("00000000") << "0.0.0";
}

void tst_VirtualBoard::flash()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QByteArray, versionBytes);
    QFETCH(QString, version);
    BoardOptions options;
    options.portAwayDelay = 200ms;
    start(options);

    // The board restarts, its port goes away for the delay and comes back under the same name, in
    // the boot loader. The restart is taken from the board's count: a thread that looks late
    // finds the port back already.
    QElapsedTimer sinceReset;
    sinceReset.start();
    QCOMPARE(hex(m_client.transact(QByteArray::fromHex("A4020001"))), hex(QByteArray::fromHex("03A4FF00")));
    QVERIFY(m_client.hungUp(RUN_TIMEOUT_MS));
    // restarts() counts from the board's side, so it is already 1 once the hangup is seen, however
    // late this thread looks.
    QCOMPARE(m_board->restarts(), 1);
    QVERIFY(m_board->waitUntilPlugged(std::chrono::milliseconds(RUN_TIMEOUT_MS)));
    QVERIFY2(sinceReset.elapsed() >= 300,
             QByteArray::number(sinceReset.elapsed())); // 100 ms to read the answer
    // The entry file is written again when the port comes back after the restart.
    QVERIFY(QFile::exists(QString::fromStdString(m_board->entryPath())));
    m_client.close();
    QVERIFY(m_client.open(QString::fromStdString(m_board->portPath())));
    QVERIFY(m_board->inBootLoader());
    QCOMPARE(hex(m_client.transact(VERSION_REQUEST)), hex(QByteArray::fromHex("07A2FF0003030000")));

    QCOMPARE(hex(m_client.transact(ERASE)), hex(ERASED_OK));
    QByteArray all;
    // Block i goes to APP_START + i * 128, so the blocks lie end to end from the start of the
    // application area.
    for (int i = 0; i < blocks.size(); ++i) {
        QCOMPARE(blocks[i].size(), 128);
        QCOMPARE(hex(m_client.transact(blockFrame(quint16(i), APP_START + quint32(i) * 128, blocks[i]))),
                 hex(BLOCK_OK));
        all += blocks[i];
    }
    // The terminate frame carries the CRC of all blocks joined in the order they were sent, giving
    // 82 03 00 and the two CRC bytes.
    const QByteArray terminate = command(QByteArray::fromHex("8200") + bigEndian16(crc16(all)));
    QCOMPARE(hex(m_client.transact(terminate)), hex(QByteArray::fromHex("0382FF00")));
    reopenAfterRestart();

    // The reset made the first restart, and the accepted terminate makes the second, back into the
    // firmware.
    QCOMPARE(m_board->restarts(), 2);
    QVERIFY(!m_board->inBootLoader());
    // The version bytes now come from the marker found in the flashed image, or read 00 00 00 00
    // when no valid marker was found.
    QCOMPARE(hex(m_client.transact(VERSION_REQUEST)), hex(QByteArray::fromHex("07A2FF00") + versionBytes));
    QCOMPARE(QString::fromStdString(m_board->firmwareVersion()), version);
    QCOMPARE(m_client.transact(QByteArray::fromHex("A1020001")).mid(3), QByteArray("KVO7XXKEB", 10));
}

void tst_VirtualBoard::wrongCrcRefused()
{
    // The test's CRC against the known check values first, so a fault there cannot hide one here.
    QCOMPARE(crc16("123456789"), quint16(0x29B1));
    QCOMPARE(crc16("123456789", 0), quint16(0x31C3));

    BoardOptions options;
    options.startInBootLoader = true;
    options.portAwayDelay = 50ms;
    start(options);
    QCOMPARE(hex(m_client.transact(ERASE)), hex(ERASED_OK));
    QCOMPARE(hex(m_client.transact(blockFrame(0, APP_START, QByteArray(128, '\xFF')))), hex(BLOCK_OK));
    // A CRC of 0x1DA4, one above the right value, is refused; the board stays in the boot loader
    // and keeps answering there.
    QCOMPARE(hex(m_client.transact(QByteArray::fromHex("8203001DA4"))), hex(QByteArray::fromHex("0382FF01")));
    QVERIFY(m_board->inBootLoader());
    QCOMPARE(hex(m_client.transact(VERSION_REQUEST)), hex(QByteArray::fromHex("07A2FF0003030000")));

    // 0x1DA3: the CRC of 128 bytes 0xFF.
    QCOMPARE(hex(m_client.transact(QByteArray::fromHex("8203001DA3"))), hex(QByteArray::fromHex("0382FF00")));
    reopenAfterRestart();
    QVERIFY(!m_board->inBootLoader());
}

void tst_VirtualBoard::interruptedFlash_data()
{
    QTest::addColumn<bool>("erase");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<bool>("bootLoaderAfterReplug");

    QTest::newRow("reset only") << false << 0 << false;
    QTest::newRow("erased") << true << 0 << true;
    QTest::newRow("erased, one block written") << true << 1 << true;
}

void tst_VirtualBoard::interruptedFlash()
{
    QFETCH(bool, erase);
    QFETCH(int, blocks);
    QFETCH(bool, bootLoaderAfterReplug);
    BoardOptions options;
    options.portAwayDelay = 50ms;
    start(options);
    // Each row enters the boot loader from the firmware first, so "reset only" has erased nothing.
    resetIntoBootLoader();
    if (erase)
        QCOMPARE(hex(m_client.transact(ERASE)), hex(ERASED_OK));
    for (int i = 0; i < blocks; ++i)
        QCOMPARE(hex(m_client.transact(
                     blockFrame(quint16(i), APP_START + quint32(i) * 128, QByteArray(128, 'x')))),
                 hex(BLOCK_OK));

    // The unplug is a power cycle in the middle of flashing. Whether the board comes back in the
    // boot loader depends only on whether the flash was erased, as the rows show.
    m_board->unplug();
    m_client.close();
    QVERIFY(m_board->plug());
    QVERIFY(m_client.open(QString::fromStdString(m_board->portPath())));
    QCOMPARE(m_board->inBootLoader(), bootLoaderAfterReplug);
    // Byte 4 of the version reply tells the two apart: 3 in the boot loader, 1 in the firmware.
    QCOMPARE(hex(m_client.transact(VERSION_REQUEST).mid(4, 1)),
             hex(QByteArray(1, bootLoaderAfterReplug ? 3 : 1)));
    QCOMPARE(m_client.transact(QByteArray::fromHex("A1020001")).mid(3),
             bootLoaderAfterReplug ? QByteArray("KVO TQ9 BOOT v3", 16) : QByteArray("KVO7XXKEB", 10));
}

void tst_VirtualBoard::restartWaitsForTheAnswerToBeRead_data()
{
    QTest::addColumn<bool>("bootLoader");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("bootLoaderAfter");
    QTest::newRow("reset into the boot loader")
        << false << QByteArray("A4020001") << QByteArray("03A4FF00") << true;
    // 0x1DA3: the CRC of the one block of 128 bytes 0xFF written first.
    QTest::newRow("terminate after a flash")
        << true << QByteArray("8203001DA3") << QByteArray("0382FF00") << false;
}

// A real board's acknowledgement waits in the host's system however late the host's reading
// thread is, so the board restarts only once its answer is off the line: the host may read long
// after the board's grace and still find it, and then the port goes and comes back.
void tst_VirtualBoard::restartWaitsForTheAnswerToBeRead()
{
    QFETCH(bool, bootLoader);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    QFETCH(bool, bootLoaderAfter);
    BoardOptions options;
    options.startInBootLoader = bootLoader;
    options.portAwayDelay = 50ms;
    start(options);
    if (bootLoader) {
        QCOMPARE(hex(m_client.transact(ERASE)), hex(ERASED_OK));
        QCOMPARE(hex(m_client.transact(blockFrame(0, APP_START, QByteArray(128, '\xFF')))), hex(BLOCK_OK));
    }
    // The id is the command's first byte, which is used to count the board's replies to it.
    const auto id = uint8_t(QByteArray::fromHex(command)[0]);
    // Cleared so that the reply count covers only this command, not the erase and block written
    // before it.
    m_board->clearTranscript();
    QVERIFY(m_client.write(QByteArray::fromHex(command)));
    // QTRY_VERIFY polls until the board has sent its answer, so the wait below starts after the
    // board's grace has begun.
    QTRY_VERIFY(repliesSent(*m_board, id) > 0);
    // The host reads nothing for several times the board's grace of 100 ms.
    QTest::qWait(500);
    QCOMPARE(hex(m_client.readFrame(2000)), hex(QByteArray::fromHex(answer)));
    reopenAfterRestart();
    QCOMPARE(m_board->inBootLoader(), bootLoaderAfter);
}

void tst_VirtualBoard::blockChecks_data()
{
    QTest::addColumn<QString>("blocks"); // index:address:size, in the order sent
    QTest::addColumn<int>("failIndex");
    QTest::addColumn<QByteArray>("answers");

    QTest::newRow("in order") << "0:10000:128 1:10080:128" << -1 << QByteArray("00 00");
    QTest::newRow("gap in the addresses") << "0:10000:128 1:10200:128" << -1 << QByteArray("00 00");
    QTest::newRow("index skipped") << "0:10000:128 2:10080:128" << -1 << QByteArray("00 01");
    QTest::newRow("index repeated") << "0:10000:128 0:10080:128" << -1 << QByteArray("00 01");
    QTest::newRow("refused block sent again") << "1:10000:128 0:10000:128" << -1 << QByteArray("01 00");
    QTest::newRow("address not aligned") << "0:10040:128" << -1 << QByteArray("01");
    QTest::newRow("below the application area") << "0:FF80:128" << -1 << QByteArray("01");
    QTest::newRow("last block of the area") << "0:7FF80:128" << -1 << QByteArray("00");
    QTest::newRow("past the application area") << "0:80000:128" << -1 << QByteArray("01");
    QTest::newRow("address written twice") << "0:10000:128 1:10000:128" << -1 << QByteArray("00 01");
    QTest::newRow("short block") << "0:10000:64" << -1 << QByteArray("01");
    QTest::newRow("long block") << "0:10000:129" << -1 << QByteArray("01");
    QTest::newRow("failure for block 1, once")
        << "0:10000:128 1:10080:128 1:10080:128" << 1 << QByteArray("00 01 00");
}

void tst_VirtualBoard::blockChecks()
{
    QFETCH(QString, blocks);
    QFETCH(int, failIndex);
    QFETCH(QByteArray, answers);
    BoardOptions options;
    options.startInBootLoader = true;
    start(options);
    // Set before the erase so the failure is armed for the block with that index.
    if (failIndex >= 0)
        m_board->failBlock(failIndex);
    QCOMPARE(hex(m_client.transact(ERASE)), hex(ERASED_OK));

    QByteArrayList statuses;
    for (const QString &block : blocks.split(' ')) {
        const QStringList parts = block.split(':');
        // The data size comes from the row, so short and long blocks really reach the board with
        // that size.
        const QByteArray data(parts[2].toInt(), 'd');
        const QByteArray answer =
            m_client.transact(blockFrame(quint16(parts[0].toUInt()), parts[1].toUInt(nullptr, 16), data));
        QCOMPARE(answer.left(3), QByteArray::fromHex("0381FF"));
        // Only the status byte after 03 81 FF differs between rows; it is collected as hex and
        // joined with blanks to match the answers column.
        statuses << answer.mid(3).toHex();
    }
    QCOMPARE(statuses.join(' '), answers);
}

void tst_VirtualBoard::rfConfigUpload_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("crcError");
    QTest::addColumn<QByteArray>("endReply");

    const QByteArray ok = "05B0FF000000";
    QTest::newRow("one block of 180") << 180 << 0 << ok;
    QTest::newRow("180 and 1") << 181 << 0 << ok;
    QTest::newRow("2044 bytes in 12 blocks") << 2044 << 0 << ok;
    QTest::newRow("wrong CRC") << 200 << 1 << QByteArray("05B0FF210302");
    QTest::newRow("2045 bytes") << 2045 << 0 << QByteArray("05B0FF210004");
}

void tst_VirtualBoard::rfConfigUpload()
{
    QFETCH(int, size);
    QFETCH(int, crcError);
    QFETCH(QByteArray, endReply);
    start();
    QByteArray data;
    // The values wrap modulo 256 through char, giving a repeating but not constant pattern.
    for (int i = 0; i < size; ++i)
        data += char(i * 7 + 3);
    // The same 0x2A is sent in the start sub-command below.
    data[0] = 0x2A; // the format version
    const bool stored = QByteArray::fromHex(endReply) == QByteArray::fromHex("05B0FF000000");

    const QByteArray query = QByteArray::fromHex("B003000000");
    // Before anything is stored, the query answers with FFFF in place of a CRC.
    QCOMPARE(hex(m_client.transact(query)), hex(QByteArray::fromHex("05B0FF00FFFF")));
    QCOMPARE(hex(m_client.transact(QByteArray::fromHex("B00400 01002A"))),
             hex(QByteArray::fromHex("05B0FF000000")));
    // The data goes in 180-byte chunks indexed from 0, so 2044 bytes take 12 chunks, the last one
    // 64 bytes.
    for (int index = 0; index * 180 < size; ++index) {
        const QByteArray chunk = data.mid(index * 180, 180);
        // Only in an upload over 2044 bytes is a chunk refused, and only one that ends past 2044:
        // for 2045 bytes that is chunk 11, which would end at 2160.
        const bool overflows = (index + 1) * 180 > 2044 && size > 2044;
        QCOMPARE(hex(m_client.transact(command(QByteArray::fromHex("B00002") + char(index) + chunk))),
                 hex(QByteArray::fromHex(overflows ? "05B0FF210301" : "05B0FF000000")));
    }
    // crcError 1 makes the CRC one too high, so the end sub-command must refuse it.
    const quint16 crc = quint16(crc16(data) + crcError);
    QCOMPARE(hex(m_client.transact(command(QByteArray::fromHex("B00003") + bigEndian16(crc)))),
             hex(QByteArray::fromHex(endReply)));

    // After a refused or overlong upload, the query, rfConfigCrc() and rfConfig() all still show
    // nothing stored.
    QCOMPARE(hex(m_client.transact(query)),
             hex(QByteArray::fromHex("05B0FF00") + bigEndian16(stored ? crc : 0xFFFF)));
    QCOMPARE(m_board->rfConfigCrc(), stored ? crc : quint16(0xFFFF));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(m_board->rfConfig().data()),
                        qsizetype(m_board->rfConfig().size())),
             stored ? data : QByteArray());
}

void tst_VirtualBoard::recordsStoredAndDecoded()
{
    start();
    // The system record's six parameter bytes come back from lastRecord(0x89) without the id, the
    // length byte and the 0x00.
    QCOMPARE(hex(m_client.transact(QByteArray::fromHex("890700010CE400C350"))),
             hex(QByteArray::fromHex("0589FF000000")));
    QByteArray polling(41, '\0');
    // These set the polling record's fields at bytes 0, 6 to 9 (big-endian) and 27, which come
    // back as appId=2, pollIdleTime=500 and listenMode=3 in the transcript note.
    polling[0] = 2;
    polling.replace(6, 4, bigEndian32(500));
    polling[27] = 3;
    QCOMPARE(hex(m_client.transact(command(QByteArray::fromHex("9D00") + polling))),
             hex(QByteArray::fromHex("059DFF000000")));
    // A refused record leaves the stored one alone.
    QCOMPARE(hex(m_client.transact(QByteArray::fromHex("8906000199990000"))),
             hex(QByteArray::fromHex("0589FF210301")));

    QCOMPARE(m_board->lastRecord(0x89),
             std::optional(std::vector<uint8_t>{0x01, 0x0C, 0xE4, 0x00, 0xC3, 0x50}));
    QCOMPARE(m_board->lastRecord(0x9D)->size(), std::size_t(41));
    QVERIFY(!m_board->lastRecord(0x9E));
    const auto transcript = m_board->transcript();
    // Three commands, each with its reply, so the host's frames are entries 0, 2 and 4.
    QCOMPARE(transcript.size(), std::size_t(6));
    const QString system = QString::fromStdString(transcript[0].note);
    QVERIFY2(system.contains("dcdcVoltage=3300") && system.contains("spiClockFrequency=10000000"),
             qPrintable(system));
    const QString poll = QString::fromStdString(transcript[2].note);
    QVERIFY2(poll.contains("appId=2") && poll.contains("pollIdleTime=500") && poll.contains("listenMode=3"),
             qPrintable(poll));
    QVERIFY2(QString::fromStdString(transcript[4].note).contains("refused"), transcript[4].note.c_str());

    m_client.close();
    m_board->unplug();
    QVERIFY(m_board->plug());
    // The unplug is a power cycle and forgets every stored record.
    QVERIFY(!m_board->lastRecord(0x89));
}

void tst_VirtualBoard::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("minimumMs");

    const QByteArray version = "07A2FF0001010500";
    QTest::newRow("none") << "" << version << 0;
    QTest::newRow("drop") << "drop" << QByteArray() << 0;
    QTest::newRow("cut to 3 bytes") << "cut 3" << QByteArray("07A2FF") << 0;
    QTest::newRow("cut beyond the reply") << "cut 20" << version << 0;
    QTest::newRow("delay") << "delay 300" << version << 300;
    QTest::newRow("scripted body") << "body" << QByteArray("07A2FF0000090909") << 0;
    QTest::newRow("scripted status") << "status" << QByteArray("05A2FF210003") << 0;
    QTest::newRow("scripted for another command") << "other" << version << 0;
}

void tst_VirtualBoard::faults()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, reply);
    QFETCH(int, minimumMs);
    start();
    // The fault text picks the injection, and any number is read after the word and its blank:
    // "cut 3" gives 3 and "delay 300" gives 300.
    if (fault == "drop")
        m_board->dropNextReply();
    else if (fault.startsWith("cut"))
        m_board->cutNextReply(fault.mid(4).toUInt());
    else if (fault.startsWith("delay"))
        m_board->delayNextReply(std::chrono::milliseconds(fault.mid(6).toInt()));
    else if (fault == "body")
        m_board->answerNextWith(0xA2, {0xA2, 0xFF, 0x00, 0x00, 0x09, 0x09, 0x09});
    else if (fault == "status")
        m_board->answerNextWithStatus(0xA2, 0x21, 0x0003);
    else if (fault == "other")
        m_board->answerNextWith(0xA1, {0xA1, 0xFF});

    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_client.write(VERSION_REQUEST));
    // The read asks for exactly the expected reply size (none for "drop") and allows the delay on
    // top of its usual time.
    QCOMPARE(hex(m_client.read(qsizetype(QByteArray::fromHex(reply).size()), 2000 + minimumMs)),
             hex(QByteArray::fromHex(reply)));
    // Nothing else follows within 200 ms, so a cut or dropped reply does not leak its rest later.
    QCOMPARE(hex(m_client.read(1, 200)), QByteArray());
    QVERIFY(timer.elapsed() >= minimumMs);
    // Each fault holds for one reply only.
    QCOMPARE(hex(m_client.transact(VERSION_REQUEST)), hex(QByteArray::fromHex("07A2FF0001010500")));
}

void tst_VirtualBoard::unsolicitedBytes()
{
    start();
    m_board->sendRaw({0x00, 0x13, 0x37});
    // Raw bytes pass through with no framing added.
    QCOMPARE(hex(m_client.read(3, 500)), QByteArray("00 13 37"));
    m_board->injectEvent(0xEE, {0x02});
    // The length byte 3 counts the id, the F0 and the one payload byte that follow it.
    QCOMPARE(hex(m_client.readFrame()), QByteArray("03 EE F0 02"));
    m_board->injectEvent(0xEF, std::vector<uint8_t>(253, 0x11));
    // 253 payload bytes, plus the id and F0, make a body of 255 and a frame of 256.
    QCOMPARE(m_client.readFrame().size(), 256);
    // A full frame: 256 body bytes, for which the length byte reads 0.
    m_board->injectEvent(0xEF, std::vector<uint8_t>(254, 0x11));
    const QByteArray full = m_client.readFrame();
    QCOMPARE(full.size(), 257);
    QCOMPARE(hex(full.left(4)), QByteArray("00 EF F0 11"));
    // 255 payload bytes would need a body of 257, which no length byte can express, so
    // injectEvent() throws.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             m_board->injectEvent(0xEF, std::vector<uint8_t>(255, 0x11)));
}

void tst_VirtualBoard::transcriptTimesAndClear()
{
    start();
    const auto before = std::chrono::steady_clock::now();
    const QByteArray reply = m_client.transact(QByteArray::fromHex("A1020001"));
    const auto after = std::chrono::steady_clock::now();

    const auto transcript = m_board->transcript();
    // One frame from the host and the board's reply, in that order.
    QCOMPARE(transcript.size(), std::size_t(2));
    QVERIFY(transcript[0].fromHost);
    QCOMPARE(transcript[0].frame, (std::vector<uint8_t>{0xA1, 0x02, 0x00, 0x01}));
    QCOMPARE(transcript[0].note, std::string("identification: KVO7XXKEB"));
    QVERIFY(!transcript[1].fromHost);
    QCOMPARE(hex(QByteArray(reinterpret_cast<const char *>(transcript[1].frame.data()),
                            qsizetype(transcript[1].frame.size()))),
             hex(reply));
    // Both stamps fall between the two clock readings around transact(), and the request's comes
    // first.
    QVERIFY(before <= transcript[0].time && transcript[0].time <= transcript[1].time &&
            transcript[1].time <= after);

    m_board->clearTranscript();
    QVERIFY(m_board->transcript().empty());
}

void tst_VirtualBoard::wireModel_data()
{
    QTest::addColumn<bool>("toHost");
    QTest::addColumn<bool>("wireModel");

    QTest::newRow("board to host") << true << true;
    QTest::newRow("host to board") << false << true;
    QTest::newRow("board to host, no wire model") << true << false;
    QTest::newRow("host to board, no wire model") << false << false;
}

void tst_VirtualBoard::wireModel()
{
    QFETCH(bool, toHost);
    QFETCH(bool, wireModel);
    BoardOptions options;
    options.wireModel = wireModel;
    start(options);
    using Clock = std::chrono::steady_clock;
    // 115200 baud, 10 bits a byte.
    const auto lineTime = [](qint64 bytes) {
        // Worked: 10240 bytes take 888,888,888 ns, about 0.889 s; a 256-byte frame takes
        // 22,222,222 ns.
        return std::chrono::nanoseconds(bytes * 10'000'000'000LL / 115200);
    };
    // A frame's time on the wire: none without the wire model.
    const auto wire = [&](qint64 bytes) { return wireModel ? lineTime(bytes) : std::chrono::nanoseconds(0); };
    // The board counts each byte's time on its own, so its sums may differ from these by a
    // fraction of a microsecond.
    constexpr auto ROUNDING = 1us;
    constexpr int BYTES = 10240;
    // 40 frames of 256 bytes: NDEF writes of 253 bytes each, each answered once the board has it
    // whole.
    const QByteArray frame = command(QByteArray::fromHex("9F00") + QByteArray(253, 'n'));
    // 40 frames of 256 bytes give exactly BYTES, so both directions move the same amount.
    QCOMPARE(frame.size(), 256);
    const QByteArray answer = QByteArray::fromHex("059FFF000000");

    // A loaded machine can make the transfer only slower than the wire, never faster: the host's
    // clock gives the lower bound. It also gives an upper bound half the wire's time beyond the
    // model, which load does not reach: the board's thread runs ahead of the load and this thread
    // takes the bytes in a few reads, a few milliseconds late at worst. A board slower than its
    // record, at half the wire's speed or pacing without the model, is a whole wire time late.
    // The board's transcript gives the rest, as it is kept by the board's own timing, not by when
    // this thread runs.
    const Clock::time_point sending = Clock::now();
    Clock::time_point sent;
    if (toHost) {
        m_board->sendRaw(std::vector<uint8_t>(BYTES, 0x55));
        // `sent` marks when sendRaw() returned and becomes the latest start for the stamp check
        // below.
        sent = Clock::now();
        QCOMPARE(m_client.read(BYTES, RUN_TIMEOUT_MS).size(), BYTES);
    } else {
        QVERIFY(m_client.write(frame.repeated(40)));
        // Each answer is six bytes, and all 40 must arrive in order.
        QCOMPARE(m_client.read(answer.size() * 40, RUN_TIMEOUT_MS), answer.repeated(40));
    }
    const Clock::duration took = Clock::now() - sending;
    qInfo("%s: %d bytes in %.4f s (the wire takes %.4f s)", QTest::currentDataTag(), BYTES,
          std::chrono::duration<double>(took).count(),
          std::chrono::duration<double>(lineTime(BYTES)).count());
    QVERIFY2(took >= wire(BYTES), "faster than the wire");
    // Without the wire model, wire() is zero, so only the upper bound of half the line time has
    // force.
    QVERIFY2(took <= wire(BYTES) + lineTime(BYTES) / 2, "slower than the wire by half its time or more");

    std::vector<VirtualBoard::TranscriptEntry> fromHost;
    std::vector<VirtualBoard::TranscriptEntry> toHostFrames;
    for (const VirtualBoard::TranscriptEntry &entry : m_board->transcript())
        (entry.fromHost ? fromHost : toHostFrames).push_back(entry);
    // Prints a time as milliseconds after `sending` for the failure messages.
    const auto at = [sending](Clock::time_point time) {
        return QByteArray::number(double((time - sending).count()) / 1e6, 'f', 3) + " ms";
    };
    // No frame is written before it is through the wire.
    for (const VirtualBoard::TranscriptEntry &entry : toHostFrames)
        QVERIFY2(entry.handled >= entry.time, at(entry.handled) + " before " + at(entry.time));
    if (toHost) {
        // The bytes went on the wire as they were sent and took the wire's time, no more.
        QCOMPARE(fromHost.size(), std::size_t(0));
        QCOMPARE(toHostFrames.size(), std::size_t(1));
        const Clock::time_point through = toHostFrames[0].time;
        // The one outgoing entry is stamped when its last byte is through the wire: no earlier
        // than `sending` plus the wire time, and no later than `sent` plus it.
        QVERIFY2(through >= sending + wire(BYTES) - ROUNDING && through <= sent + wire(BYTES) + ROUNDING,
                 at(through) + " is not " + at(sending + wire(BYTES)) + " to " + at(sent + wire(BYTES)));
        return;
    }
    // Each frame follows the one before on the wire and takes the wire's time from when the board
    // had its bytes or the line was free, whichever came later; each answer follows its frame.
    QCOMPARE(fromHost.size(), std::size_t(40));
    QCOMPARE(toHostFrames.size(), std::size_t(40));
    Clock::time_point lineFree = sending;
    for (std::size_t i = 0; i < fromHost.size(); ++i) {
        const VirtualBoard::TranscriptEntry &in = fromHost[i];
        const QByteArray where = "frame " + QByteArray::number(qulonglong(i)) + ": ";
        // Each frame arrives at least a full wire time after the one before it, or after `sending`
        // for the first.
        QVERIFY2(in.time >= lineFree + wire(frame.size()) - ROUNDING,
                 where + at(in.time) + " before " + at(lineFree + wire(frame.size())));
        // At the latest, a frame arrives one wire time after the later of the line falling free
        // and its `handled` stamp.
        const Clock::time_point latest = std::max(lineFree, in.handled) + wire(frame.size());
        QVERIFY2(in.time <= latest + ROUNDING, where + at(in.time) + " after " + at(latest));
        const auto answerTime = toHostFrames[i].time - in.time;
        // Each answer follows its frame by the wire time of six bytes, 520,833 ns with the model
        // and zero without it.
        QVERIFY2(std::chrono::abs(answerTime - wire(answer.size())) <= ROUNDING,
                 where + "answered " + at(toHostFrames[i].time));
        // The line is busy until this frame's arrival, which sets the earliest start for the next
        // one.
        lineFree = in.time;
    }
}

// A board on USB hands the host each frame whole: once its first byte can be read, so can the
// rest, with no gaps of the board thread's scheduling inside a frame.
void tst_VirtualBoard::framesReachTheHostWhole_data()
{
    QTest::addColumn<bool>("reply");

    QTest::newRow("event of 256 bytes") << false;
    QTest::newRow("reply of 180 bytes") << true;
}

void tst_VirtualBoard::framesReachTheHostWhole()
{
    QFETCH(bool, reply);
    BoardOptions options;
    options.wireModel = true;
    start(options);
    if (reply)
        QVERIFY(m_client.write(QByteArray::fromHex("A6020001"))); // the MCU board's information
    else
        m_board->injectEvent(0xEF, std::vector<uint8_t>(253, 0x11));

    // Up to 3 s is allowed for the first byte, the length byte.
    const QByteArray length = m_client.read(1, 3000);
    QCOMPARE(length.size(), 1);
    const int body = quint8(length[0]);
    // 179 is the information body size checked in information(); an event of 253 payload bytes has
    // a body of 255.
    QCOMPARE(body, reply ? 179 : 255);
    // Only 1 ms is allowed for the rest, so a gap inside the frame fails the test.
    QCOMPARE(m_client.read(body, 1).size(), body);
}

// A board thread that is not scheduled for a while must not push its frames later than the wire
// would: what it owes the host by then goes out at once, stamped with its time on the wire.
void tst_VirtualBoard::lateBoardKeepsTheWireTime_data()
{
    QTest::addColumn<bool>("reply");
    QTest::addColumn<int>("lastFrameSize"); // the frame whose time on the wire follows the first's

    QTest::newRow("reply to a command still crossing the wire") << true << 6;
    QTest::newRow("frames queued back to back") << false << 256;
}

void tst_VirtualBoard::lateBoardKeepsTheWireTime()
{
    QFETCH(bool, reply);
    QFETCH(int, lastFrameSize);
    BoardOptions options;
    options.wireModel = true;
    start(options);
    QByteArray expected;
    if (reply) {
        // An NDEF write of 256 bytes, 22 ms on the wire; the board stalls while it crosses.
        QVERIFY(m_client.write(command(QByteArray::fromHex("9F00") + QByteArray(253, 'n'))));
        expected = QByteArray::fromHex("059FFF000000");
    } else {
        const std::vector<uint8_t> frame(256, 0x55);
        m_board->sendRaw(frame);
        m_board->sendRaw(frame);
        expected = QByteArray(512, 0x55);
    }
    // 3 ms lets the transfer begin while the 22 ms frame is still crossing the wire.
    QTest::qSleep(3);
    // The stall is longer than the frame's whole wire time, so an unpaced board would send its
    // last frame late.
    m_board->stall(60ms);
    QCOMPARE(hex(m_client.read(expected.size(), 3000)), hex(expected));

    const auto transcript = m_board->transcript();
    QCOMPARE(transcript.size(), std::size_t(2));
    // The entries are the host's 256-byte frame and the six-byte answer, or the two 256-byte
    // frames.
    QCOMPARE(int(transcript[1].frame.size()), lastFrameSize);
    // Worked: 6 bytes give 520,833 ns, and 256 bytes give 22,222,222 ns.
    const std::chrono::nanoseconds wire(qint64(lastFrameSize) * 10'000'000'000LL / 115200);
    const auto late = transcript[1].time - transcript[0].time - wire;
    // The second stamp must follow the first by the wire time within 1 us, despite the stall.
    QVERIFY2(std::chrono::abs(late) < 1us,
             qPrintable(QStringLiteral("%1 us after the wire time").arg(double(late.count()) / 1000.0)));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_VirtualBoard)
#include "tst_VirtualBoard.moc"

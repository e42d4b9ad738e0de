/*
 * Tests HipRFConfigurator's RF configuration upload by running it against a virtual board and
 * comparing the frames the host wrote, as read from the board's transcript. Each test gets a fresh
 * temporary directory and board from init, and cleanup releases them. plug must succeed before a
 * configurator is built on the link. Fixture files come from datFile and are read back with
 * content, so the expected frames and the board's stored configuration are built from the same
 * bytes. BoardScript rows arm the board's next reply before an upload runs.
 */
#include "apps/HipRFConfigurator.h"
#include "hip/HipComm.h"
#include "hip/StatusCode.h"

#include "model/FileFixtures.h"
#include "support/ByteText.h"
#include "support/PluggedBoard.h"
#include "support/TestSettings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

using kvo::apps::HipRFConfigurator;
using kvo::hip::StatusCode;
using kvo::vboard::VirtualBoard;
using Bytes = std::vector<uint8_t>;
using BoardScript = std::function<void(VirtualBoard &, uint16_t fileCrc)>;
// Registers the std::function alias so QTest::addColumn<BoardScript> and QFETCH can carry a script
// in a data row.
Q_DECLARE_METATYPE(BoardScript)

// The RF configuration upload against the virtual board: the frames of a transfer read from the
// board's transcript, the CRC comparison that spares an unchanged board, and the files and
// replies that must not be trusted.
class tst_HipRFConfigurator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void uploadsInBlocks_data();
    void uploadsInBlocks();
    void unchangedBoardGetsOnlyTheQuery_data();
    void unchangedBoardGetsOnlyTheQuery();
    void badFileSendsNothing_data();
    void badFileSendsNothing();
    void queryReplyNotTrusted_data();
    void queryReplyNotTrusted();
    void emptyBoardUploadedWhateverTheFileCrc();
    void refusalStopsTheTransfer();
    void blockOutsideATransferRefused();

private:
    // A DAT file of size bytes whose first byte (the format version) is 0x29.
    QString datFile(qsizetype size, const QString &name = QStringLiteral("NSC_RF_CONFIG.dat"));
    // Returns an empty array when the file cannot be opened, so a comparison fails instead of the
    // test stopping.
    QByteArray content(const QString &path) const;
    // wireModel is set only by refusalStopsTheTransfer, which needs the transfer to take real
    // time. successStatus is the status byte of the board's good replies. Returns false without
    // opening the link if plugging fails.
    [[nodiscard]] bool plug(bool wireModel = false, uint8_t successStatus = 0x00);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PluggedBoard> m_plugged;
};

namespace {

// Command byte of every transfer frame. Byte 1 counts the bytes after it, and byte 3 is the step:
// 0 query, 1 start, 2 block, 3 end.
constexpr uint8_t RF_CONFIG = 0xB0;
// Length 3, step 0 (query), then one zero byte.
const QByteArray QUERY_FRAME("B0 03 00 00 00");

Bytes toBytes(const QByteArray &data)
{
    return {data.begin(), data.end()};
}

// Hex text makes a failed QCOMPARE print readable frames.
QList<QByteArray> hexFrames(const std::vector<Bytes> &frames)
{
    QList<QByteArray> out;
    for (const Bytes &frame : frames)
        out.append(toHex(frame));
    return out;
}

// CRC-16/CCITT seeded with 0xFFFF over the whole file, the value the end frame and the board's
// query reply are compared with.
uint16_t fileCrc(const QByteArray &data)
{
    return kvo::hip::HipComm::crc16_CCITT(reinterpret_cast<const uint8_t *>(data.constData()),
                                          size_t(data.size()), 0xFFFF);
}

} // namespace

void tst_HipRFConfigurator::initTestCase()
{
    isolateSettings();
}

void tst_HipRFConfigurator::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed QVERIFY here skips the test function, so no test runs without its directory.
    QVERIFY(m_dir->isValid());
    m_plugged = std::make_unique<PluggedBoard>();
}

void tst_HipRFConfigurator::cleanup()
{
    // The board goes first, in the reverse order of init.
    m_plugged.reset();
    m_dir.reset();
}

bool tst_HipRFConfigurator::plug(bool wireModel, uint8_t successStatus)
{
    kvo::vboard::BoardOptions options;
    options.wireModel = wireModel;
    options.successStatus = successStatus;
    if (!m_plugged->plug(options))
        return false;
    // The link is opened only once a board is plugged.
    m_plugged->openLink();
    return true;
}

QString tst_HipRFConfigurator::datFile(qsizetype size, const QString &name)
{
    QByteArray data(size, '\0');
    // Bytes follow i*7+3 truncated to char; for example, i = 37 gives 262, stored as 0x06.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(i * 7 + 3);
    // Byte 0 is the format version the start frame carries. Size 0 leaves an empty file for the
    // "empty" row.
    if (size > 0)
        data[0] = char(0x29);
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != size)
        qFatal("cannot write the DAT fixture %s", qPrintable(path));
    return path;
}

QByteArray tst_HipRFConfigurator::content(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_HipRFConfigurator::uploadsInBlocks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("blocks");

    QTest::newRow("one byte") << 1 << QList<int>{1};
    // Blocks hold at most 180 bytes: 2044 = 11 × 180 + 64, giving twelve blocks with indices 0 to
    // 11.
    QTest::newRow("exactly one block") << 180 << QList<int>{180};
    QTest::newRow("one byte over a block") << 181 << QList<int>{180, 1};
    QTest::newRow("largest file") << 2044
                                  << QList<int>{180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 64};
}

void tst_HipRFConfigurator::uploadsInBlocks()
{
    QFETCH(int, size);
    QFETCH(QList<int>, blocks);
    QVERIFY(plug());
    const QString path = datFile(size);
    const QByteArray data = content(path);
    QCOMPARE(m_plugged->board().rfConfigCrc(), 0xFFFF); // holds nothing yet

    HipRFConfigurator uploader(path, m_plugged->link());
    const StatusCode status = uploader.updateRFConfig();
    QVERIFY2(status.success(), qPrintable(QString(status)));
    QVERIFY(uploader.failureReason().isEmpty());

    // Query, start with the format version, the blocks counted from 0, end with the file's CRC.
    QList<QByteArray> expected{QUERY_FRAME, "B0 04 00 01 00 29"};
    qsizetype offset = 0;
    for (int index = 0; index < blocks.size(); ++index) {
        // Byte 1 is 3 plus the block length; a 180-byte block gives 183 (0xB7).
        Bytes frame{RF_CONFIG, uint8_t(3 + blocks[index]), 0x00, 0x02, uint8_t(index)};
        const Bytes block = toBytes(data.mid(offset, blocks[index]));
        frame.insert(frame.end(), block.begin(), block.end());
        expected.append(toHex(frame));
        offset += blocks[index];
    }
    // Guards the table: the block sizes must add up to the file size.
    QCOMPARE(offset, qsizetype(size));
    const uint16_t boardCrc = m_plugged->board().rfConfigCrc();
    // End frame with the CRC high byte first, read from the board after the upload.
    expected.append(toHex({RF_CONFIG, 0x04, 0x00, 0x03, uint8_t(boardCrc >> 8), uint8_t(boardCrc)}));
    QCOMPARE(hexFrames(hostFrames(m_plugged->board())), expected);
    QCOMPARE(m_plugged->board().rfConfig(), toBytes(data));
}

void tst_HipRFConfigurator::unchangedBoardGetsOnlyTheQuery_data()
{
    QTest::addColumn<uint8_t>("successStatus"); // the status byte of the board's good replies

    QTest::newRow("status byte 0") << uint8_t(0x00);
    QTest::newRow("status byte of a reader board") << uint8_t(0x20);
}

void tst_HipRFConfigurator::unchangedBoardGetsOnlyTheQuery()
{
    QFETCH(uint8_t, successStatus);
    QVERIFY(plug(false, successStatus));
    const QString path = datFile(700);
    // The first upload makes the board hold this file; clearing the transcript leaves only the
    // second configurator's frames.
    QVERIFY(HipRFConfigurator(path, m_plugged->link()).updateRFConfig().success());
    m_plugged->board().clearTranscript();

    HipRFConfigurator again(path, m_plugged->link());
    QVERIFY(!again.isRFConfigUpdateRequired());
    QCOMPARE(again.updateRFConfig(), StatusCode::gui(kvo::hip::SUCCESS));
    // isRFConfigUpdateRequired and updateRFConfig each send a query, and no more frames follow.
    // Row 0x20 shows that equal CRCs are recognised whatever the good-status byte is.
    QCOMPARE(hexFrames(hostFrames(m_plugged->board())), (QList<QByteArray>{QUERY_FRAME, QUERY_FRAME}));

    // One byte changed: the CRCs part and the file goes again.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(500));
    // XOR with a nonzero value always changes the byte, and a CRC-16 always detects a single
    // changed byte, so the CRCs now differ.
    QVERIFY(file.putChar(char(0x5A ^ content(path).at(500))));
    file.close();
    QVERIFY(again.isRFConfigUpdateRequired());
    QVERIFY(again.updateRFConfig().success());
    QCOMPARE(m_plugged->board().rfConfig(), toBytes(content(path)));
}

void tst_HipRFConfigurator::badFileSendsNothing_data()
{
    QTest::addColumn<int>("size");        // -1: no file of that size
    QTest::addColumn<QString>("special"); // "fifo", "device": the file instead
    QTest::addColumn<QString>("reason");

    // 2045 is one past the largest accepted size, 2044.
    QTest::newRow("one byte too long") << 2045 << ""
                                       << "holds 2045 bytes; the board takes at most 2044.";
    QTest::newRow("far too long") << 100000 << ""
                                  << "holds 100000 bytes; the board takes at most 2044.";
    QTest::newRow("empty") << 0 << ""
                           << "is empty.";
    QTest::newRow("missing") << -1 << ""
                             << "Cannot read the RF configuration file";
    // Named with --use-dat: opening a FIFO for reading would wait for a writer, for good.
    QTest::newRow("FIFO") << -1 << "fifo"
                          << "\": it is not a regular file";
    QTest::newRow("device") << -1 << "device"
                            << "\": it is not a regular file";
}

void tst_HipRFConfigurator::badFileSendsNothing()
{
    QFETCH(int, size);
    QFETCH(QString, special);
    QFETCH(QString, reason);
    QVERIFY(plug());
    // For size -1 the path names a file that is never created.
    QString path = size < 0 ? m_dir->filePath(QStringLiteral("missing.dat")) : datFile(size);
    std::unique_ptr<Fifo> fifo;
    if (special == "fifo") {
        path = m_dir->filePath(QStringLiteral("fifo.dat"));
        // wasOpened later shows the configurator rejected the FIFO without opening it, since
        // opening it would block.
        fifo = std::make_unique<Fifo>(path);
        QVERIFY(fifo->isMade());
    } else if (special == "device") {
        // /dev/null reads as empty, yet the reason must be "not a regular file", so the check is
        // on the file type.
        path = QStringLiteral("/dev/null");
    }

    HipRFConfigurator uploader(path, m_plugged->link());
    QCOMPARE(uploader.updateRFConfig(), StatusCode::gui(kvo::hip::GENERAL_ERROR));
    QVERIFY2(uploader.failureReason().contains(reason), qPrintable(uploader.failureReason()));
    QVERIFY(uploader.failureReason().contains(QDir::toNativeSeparators(path)));
    if (fifo)
        QVERIFY2(!fifo->wasOpened(), "the FIFO was opened");
    // Each rejection happens before any frame, the query included, and leaves the board's CRC at
    // 0xFFFF.
    QVERIFY(hostFrames(m_plugged->board()).empty());
    QCOMPARE(m_plugged->board().rfConfigCrc(), 0xFFFF);
}

void tst_HipRFConfigurator::queryReplyNotTrusted_data()
{
    QTest::addColumn<BoardScript>("script");

    // A refusal's code stands where the CRC would; it is compared as one.
    QTest::newRow("refused") << BoardScript(
        [](VirtualBoard &board, uint16_t) { board.answerNextWithStatus(RF_CONFIG, 0x21, 0x0004); });
    // Each malformed reply would carry the file's CRC where the query's CRC stands.
    QTest::newRow("six-byte reply") << BoardScript([](VirtualBoard &board, uint16_t crc) {
        // A length byte of 0xFF does not match the six bytes. Trusting the reply would make the
        // board look unchanged.
        board.answerNextWith(RF_CONFIG, {RF_CONFIG, 0xFF, 0x00, uint8_t(crc >> 8), uint8_t(crc), 0x00});
    });
    QTest::newRow("no reply") << BoardScript([](VirtualBoard &board, uint16_t) { board.dropNextReply(); });
}

void tst_HipRFConfigurator::queryReplyNotTrusted()
{
    QFETCH(BoardScript, script);
    QVERIFY(plug());
    const QString path = datFile(400);
    // The script gets the same CRC the configurator computes from the file.
    script(m_plugged->board(), fileCrc(content(path)));

    HipRFConfigurator uploader(path, m_plugged->link());
    QVERIFY(uploader.updateRFConfig().success());
    const QList<uint8_t> subCommands = [this] {
        QList<uint8_t> out;
        for (const Bytes &frame : hostFrames(m_plugged->board(), RF_CONFIG))
            out.append(frame.at(3));
        return out;
    }();
    // 400 bytes = 180 + 180 + 40, so three block frames sit between the start and the end.
    QCOMPARE(subCommands, (QList<uint8_t>{0, 1, 2, 2, 2, 3}));
    QCOMPARE(m_plugged->board().rfConfig(), toBytes(content(path)));
}

void tst_HipRFConfigurator::emptyBoardUploadedWhateverTheFileCrc()
{
    QVERIFY(plug());
    // A file whose CRC is 0xFFFF, the CRC a board without a configuration reports.
    QByteArray data = content(datFile(300));
    bool found = false;
    // Varies the last two bytes of the 300-byte file and stops at the first suffix whose CRC is
    // 0xFFFF.
    for (int suffix = 0; suffix <= 0xFFFF && !found; ++suffix) {
        data[298] = char(suffix >> 8);
        data[299] = char(suffix);
        found = fileCrc(data) == 0xFFFF;
    }
    QVERIFY(found);
    const QString path = m_dir->filePath(QStringLiteral("crc-ffff.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    file.close();

    HipRFConfigurator uploader(path, m_plugged->link());
    // A board reporting 0xFFFF must not count as holding this file, even though the CRCs match.
    QVERIFY(uploader.isRFConfigUpdateRequired());
    QVERIFY(uploader.updateRFConfig().success());
    QCOMPARE(m_plugged->board().rfConfig(), toBytes(data));
}

void tst_HipRFConfigurator::refusalStopsTheTransfer()
{
    // At 115200 baud the largest file takes some 200 ms on the wire, time enough to script a
    // refusal for the first reply after the query's: of the start, a block or the end.
    QVERIFY(plug(true));
    const QString path = datFile(2044);
    HipRFConfigurator uploader(path, m_plugged->link());
    StatusCode status;
    // updateRFConfig runs on a worker so this thread can watch the transcript and script the
    // refusal mid-transfer. status is captured by reference and read only after wait.
    std::unique_ptr<QThread> worker(QThread::create([&] { status = uploader.updateRFConfig(); }));
    worker->start();

    VirtualBoard &board = m_plugged->board();
    const QDeadlineTimer deadline(10000);
    bool armed = false;
    while (!armed && !deadline.hasExpired()) {
        const auto transcript = board.transcript();
        // Entry 1 not from the host is the query's reply. The next reply, to the start, a block or
        // the end, is then refused.
        if (transcript.size() >= 2 && !transcript[1].fromHost) {
            board.answerNextWithStatus(RF_CONFIG, 0x21, 0x0303);
            armed = true;
        } else {
            QThread::usleep(100);
        }
    }
    QVERIFY(armed);
    QVERIFY(worker->wait(10000));

    // The refusal's code comes back as an SDK status of the reader board system.
    QCOMPARE(status,
             (StatusCode{0x0303, kvo::hip::StatusCodeComponent::SDK, kvo::hip::StatusCodeSystem::READER_EB}));
    QVERIFY(uploader.failureReason().startsWith(QStringLiteral("The RF configuration transfer failed at")));
    const auto transcript = board.transcript();
    QVERIFY(transcript.size() > 2);
    // The last transcript entry is the board's refusal, so the host sent nothing after it.
    QVERIFY2(!transcript.back().fromHost, "the host went on after the board's refusal");
    // The board commits nothing from an aborted transfer.
    QCOMPARE(board.rfConfigCrc(), 0xFFFF);
}

void tst_HipRFConfigurator::blockOutsideATransferRefused()
{
    QVERIFY(plug());
    HipRFConfigurator uploader(datFile(10), m_plugged->link());
    StatusCode status;
    // No start frame came first, so the board answers with 0x0004 and the call returns false.
    QVERIFY(!uploader.sendCfgBlock(QByteArray(20, 'x'), 0, status));
    QCOMPARE(status.code, 0x0004); // the board's "invalid state"
    QCOMPARE(hexFrames(hostFrames(m_plugged->board())),
             QList<QByteArray>{"B0 17 00 02 00 " + QByteArray(20, 'x').toHex(' ').toUpper()});
}

// Runs the tests under QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(tst_HipRFConfigurator)
#include "tst_HipRFConfigurator.moc"

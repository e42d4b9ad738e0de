/*
 * Feeds hand-built S-record files to HipFirmware::getFWImage with a fixed address window, then
 * compares the 128-byte blocks it returns or the text of the exception it throws. Each row's text
 * goes to a fresh file through writeImage and is read back through getFWImage. toBlocks then turns
 * the result into a list that QCOMPARE can print. Each damaged row is made from a good record by
 * changing one character, so the expected message shows which check refuses it. A last test reads
 * the built-in image after initFwBundle and checks its shape.
 */
#include "hip/HipCmdException.h"
#include "hip/HipFirmware.h"
#include "hip/fwbundle.h"

#include <QTest>

#include <algorithm>

using namespace kvo::hip;

using Blocks = QList<QPair<uint32_t, QByteArray>>;
// Registered so data-driven rows can carry an expected block list in a QTest column.
Q_DECLARE_METATYPE(Blocks)

// The S-record reader: which records make which 128-byte blocks, and which files are refused
// before anything could be flashed.
class tst_FirmwareImage : public QObject
{
    Q_OBJECT
private slots:
    void blocks_data();
    void blocks();
    void damagedImage_data();
    void damagedImage();
    void missingFile_data();
    void missingFile();
    void builtInImage();

private:
    // Returns the path of a new file holding content, or an empty string if the file could not be
    // written in full; each caller verifies the path before reading it.
    QString writeImage(const QByteArray &content);
    // Holds every written image; the directory and its files go when the test object is destroyed.
    QTemporaryDir m_dir;
    // Counts written files so each row gets its own name (image1.srec, image2.srec and so on) and
    // no row reads another row's file.
    int m_files = 0;
};

namespace {

// The window passed to getFWImage. The rows show that a record is placed by its start address
// alone: one starting before FIRST is dropped whole, and one starting below END is kept even where
// it runs past END.
constexpr uint32_t FIRST = 0x10000;
constexpr uint32_t END = 0x80000;

// Builds one S-record line: count byte, big-endian address, data, and the ones' complement of the
// byte sum of all three, in upper-case hex ending in CRLF. For s3 with 16 data bytes the count is
// 4 + 16 + 1 = 21, so the line for 0x10000 starts S31500010000.
QByteArray record(char type, uint32_t address, int addressBytes, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.append(static_cast<char>(address >> (8 * i)));
    bytes.append(data);
    uint8_t sum = 0;
    for (const char byte : std::as_const(bytes))
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(byte));
    bytes.append(static_cast<char>(~sum));
    return QByteArray("S") + type + bytes.toHex().toUpper() + "\r\n";
}

QByteArray s3(uint32_t address, const QByteArray &data)
{
    return record('3', address, 4, data);
}

// A header record and an S7 end record; the first row shows that the reader takes no bytes from
// either.
const QByteArray S0 = record('0', 0, 2, "test");
const QByteArray S7 = record('7', 0x10000, 4, {});

// Distinct bytes, so a block shows where each record landed.
QByteArray data(int size, int first)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(first + i);
    return bytes;
}

// One erased block with the given bytes at their offsets.
QByteArray block(std::initializer_list<QPair<int, QByteArray>> parts)
{
    // Bytes that no record covers stay 0xFF, which is what the reader's blocks hold there.
    QByteArray bytes(128, '\xFF');
    for (const auto &[offset, content] : parts)
        bytes.replace(offset, content.size(), content);
    return bytes;
}

// The text of the read's failure, or what it read instead.
QString failureOf(const QString &path)
{
    try {
        // Reads with the same window as the blocks test. A successful read returns a text of its
        // own, so a failed comparison shows how many blocks came back.
        const FirmwareImage image = HipFirmware::getFWImage(path, FIRST, END);
        return QStringLiteral("no failure, %1 blocks").arg(image.size());
    } catch (const HipCmdException &e) {
        return QString::fromUtf8(e.what());
    }
}

// Copies each block's vector into a QByteArray paired with its address, keeping the reader's
// order, so expected and actual lists compare and print as Qt types.
Blocks toBlocks(const FirmwareImage &image)
{
    Blocks blocks;
    for (const auto &[address, content] : image)
        blocks.append({address, QByteArray(reinterpret_cast<const char *>(content.data()),
                                           static_cast<qsizetype>(content.size()))});
    return blocks;
}

} // namespace

QString tst_FirmwareImage::writeImage(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("image%1.srec").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

void tst_FirmwareImage::blocks_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Blocks>("expected");

    QTest::newRow("header and end only") << S0 + S7 << Blocks{};
    QTest::newRow("records all outside the window")
        << S0 + s3(0xFFF0, data(16, 0)) + s3(0x80000, data(16, 0)) + S7 << Blocks{};
    QTest::newRow("two records fill the start of one block")
        << S0 + s3(0x10000, data(16, 0x10)) + s3(0x10010, data(16, 0x20)) + S7
        << Blocks{{0x10000, block({{0, data(32, 0x10)}})}};
    // The record at 0x1007C fills the last 4 bytes of the first block with 0x40 to 0x43, and its
    // other 12 bytes, from 0x44, open the block at 0x10080.
    QTest::newRow("record across a block end")
        << s3(0x10000, data(16, 0x10)) + s3(0x1007C, data(16, 0x40))
        << Blocks{{0x10000, block({{0, data(16, 0x10)}, {124, data(4, 0x40)}})},
                  {0x10080, block({{0, data(12, 0x44)}})}};
    QTest::newRow("gap leaves its blocks out")
        << s3(0x10000, data(16, 0x10)) + s3(0x10100, data(16, 0x30))
        << Blocks{{0x10000, block({{0, data(16, 0x10)}})}, {0x10100, block({{0, data(16, 0x30)}})}};
    // The record at 0xFFF8 reaches 0x10008, yet it is dropped whole, including its bytes inside
    // the window.
    QTest::newRow("record starting below the window skipped whole")
        << s3(0xFFF8, data(16, 0x10)) + s3(0x10000, data(4, 0x50))
        << Blocks{{0x10000, block({{0, data(4, 0x50)}})}};
    // The record at 0x7FFF0 starts inside the window, so its last 16 bytes, from 0x70, land in a
    // block at 0x80000, the END address itself.
    QTest::newRow("record starting inside the window taken whole")
        << s3(0x7FF80, data(16, 0x10)) + s3(0x7FFF0, data(32, 0x60))
        << Blocks{{0x7FF80, block({{0, data(16, 0x10)}, {112, data(16, 0x60)}})},
                  {0x80000, block({{0, data(16, 0x70)}})}};
    // One record of 200 bytes: 128 fill the first block, and the remaining 72, with values 128 to
    // 199, start the next.
    QTest::newRow("record longer than a block")
        << s3(0x10000, data(200, 0))
        << Blocks{{0x10000, block({{0, data(128, 0)}})}, {0x10080, block({{0, data(72, 128)}})}};
    // Strips S3 and CRLF from a generated record and rebuilds it in lower case with LF, after a
    // line that is no record and before an empty line; the S1 and S5 records add no blocks.
    QTest::newRow("lower-case digits, LF endings, other lines")
        << "; built by hand\nS3" + s3(0x10000, data(16, 0xA0)).mid(2).toLower().replace("\r\n", "\n") + "\n" +
               record('1', 0x1000, 2, data(4, 0)) + record('5', 1, 2, {}) + S7
        << Blocks{{0x10000, block({{0, data(16, 0xA0)}})}};
}

void tst_FirmwareImage::blocks()
{
    QFETCH(QByteArray, content);
    QFETCH(Blocks, expected);
    const QString path = writeImage(content);
    QVERIFY(!path.isEmpty());
    QCOMPARE(toBlocks(HipFirmware::getFWImage(path, FIRST, END)), expected);
}

void tst_FirmwareImage::damagedImage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QByteArray good = s3(0x10000, data(16, 0));
    QByteArray badChecksum = good;
    // size - 3 is the checksum's last hex digit, just before CRLF; toggling it between 0 and 1
    // keeps it a hex digit, so only the sum is wrong.
    badChecksum[badChecksum.size() - 3] = badChecksum[badChecksum.size() - 3] == '0' ? '1' : '0';
    QByteArray badDigit = good;
    // Index 20 falls in the data field, which starts at 12 after S3, two count digits and eight
    // address digits.
    badDigit[20] = 'G';
    QByteArray badOutside = s3(0x80000, data(16, 0));
    // A bad checksum is refused even on a record the window would skip, so checking comes before
    // the window test.
    badOutside[badOutside.size() - 3] = badOutside[badOutside.size() - 3] == '0' ? '1' : '0';
    QByteArray badHeader = S0;
    // Index 10 lies in the header's data; the header record is checked like any other.
    badHeader[10] = badHeader[10] == 'A' ? 'B' : 'A';

    const QString corrupted = QStringLiteral("FW image file corrupted");
    const QString length = QStringLiteral("FW image length corrupted");
    const QString addressing = QStringLiteral("FW image addressing not supported");
    QTest::newRow("wrong checksum") << S0 + badChecksum + S7 << corrupted;
    QTest::newRow("not a hex digit in the data") << S0 + badDigit + S7 << corrupted;
    // Keeps S3, the count 15 and the address's first four digits, puts X among the rest, and then
    // continues with the good record from its data onwards.
    QTest::newRow("not a hex digit in the address") << QByteArray("S3150001X000") + good.mid(12) << corrupted;
    QTest::newRow("damaged header record") << badHeader + good + S7 << corrupted;
    QTest::newRow("damaged record outside the window") << good + badOutside << corrupted;
    QTest::newRow("address of 0x80000000 or more") << s3(0x80000000, data(16, 0)) << corrupted;
    // Records must rise without overlap: a start before the end of the previous record is refused,
    // whether it is lower, inside the previous record or at the same address.
    QTest::newRow("record out of order") << s3(0x10080, data(16, 0)) + good << corrupted;
    QTest::newRow("records overlap") << good + s3(0x10008, data(16, 0)) << corrupted;
    QTest::newRow("same address twice") << good + good << corrupted;
    QTest::newRow("count not hex") << QByteArray("S3Z5") + good.mid(4) << length;
    QTest::newRow("line cut short") << good.left(30) + "\r\n" << length;
    // A count of 3 leaves room for only a two-byte address and the checksum, less than the
    // four-byte address of an S3 record needs.
    QTest::newRow("count too small for an address") << record('3', 0, 2, {}) << length;
    // A block may only be opened at a multiple of 128: 0x10004 as the first record is refused, and
    // so is 0x10090, which starts the block at 0x10080 without covering its start.
    QTest::newRow("first block not aligned") << s3(0x10004, data(16, 0)) << addressing;
    QTest::newRow("new block not aligned") << good + s3(0x10090, data(16, 0)) << addressing;
}

void tst_FirmwareImage::damagedImage()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = writeImage(content);
    QVERIFY(!path.isEmpty());
    QCOMPARE(failureOf(path), message);
}

void tst_FirmwareImage::missingFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("file") << m_dir.filePath(QStringLiteral("absent.srec"));
    // A Qt resource path goes through the same missing-file check as a file on disk.
    QTest::newRow("resource") << QStringLiteral(":/data/absent.srec");
}

void tst_FirmwareImage::missingFile()
{
    QFETCH(QString, path);
    QCOMPARE(failureOf(path), QStringLiteral("FW image file missing"));
}

// The image this tool flashes: about 1,600 aligned blocks inside the window, in ascending order,
// with a gap, and the version marker the board reads after the flash.
void tst_FirmwareImage::builtInImage()
{
    initFwBundle();
    const FirmwareImage image = HipFirmware::getFWImage(
        HipFirmware::FW_IMAGE_PATH, HipFirmware::FW_FIRST_ADDRESS, HipFirmware::FW_END_ADDRESS);
    QCOMPARE(image.size(), size_t{1600});
    QCOMPARE(image.front().first, uint32_t{0x10000});
    bool gap = false;
    QByteArray flat;
    for (size_t i = 0; i < image.size(); ++i) {
        const auto &[address, content] = image[i];
        QCOMPARE(content.size(), size_t{128});
        QCOMPARE(address % 128, uint32_t{0});
        QVERIFY(address + 128 <= HipFirmware::FW_END_ADDRESS);
        if (i > 0) {
            QVERIFY(address > image[i - 1].first);
            // A step of more than 128 between neighbouring block addresses marks the gap the image
            // must contain.
            gap = gap || address - image[i - 1].first > 128;
        }
        // Joins the blocks so the marker is found even where it crosses a block boundary.
        flat.append(reinterpret_cast<const char *>(content.data()), 128);
    }
    QVERIFY(gap);
    const QByteArray marker("KVOFWVER:1.5.0", 15); // with its NUL
    QCOMPARE(flat.count(marker), 1);
    QVERIFY(flat.endsWith(QByteArray(4, '\xFF'))); // the last record leaves its block's end erased
}

QTEST_GUILESS_MAIN(tst_FirmwareImage)
#include "tst_FirmwareImage.moc"

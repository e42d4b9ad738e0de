/*
 * Checks the .dat writer by exporting register models to an in-memory stream and comparing the
 * bytes, including the partial output left behind when it throws. exportDat wraps every export: it
 * copies the model into a fresh DatExporter, lets the exporter write through a second ostream that
 * shares a string buffer, and returns the bytes together with any std::invalid_argument text.
 * Round trips go through the parser fixtures: the shipped default image is parsed, exported again
 * and compared byte for byte, and a metadata trailer is read back. Table-driven cases pin down the
 * record layout and the inputs the exporter refuses.
 */
#include "conv/DatExporter.h"

#include "ConvFixtures.h"

#include <QTest>

#include <sstream>

using namespace kvo::conv;
using namespace convtest;

namespace {

// Result of one export: whatever bytes reached the stream, even when the exporter threw part way
// through, plus the exception text.
struct Written
{
    QByteArray bytes;
    QString error; // empty when the export went through
};

// Copies the model because the exporter takes ownership of its own. Only std::invalid_argument is
// caught; any other exception escapes and fails the calling test. version and minorVersion default
// to 41 and 0, the values the shipped image carries.
Written exportDat(const DatModel &model, const std::vector<std::string> &sections,
                  const MetaData &metaData = {}, int32_t version = 41, int32_t minorVersion = 0)
{
    // Stays owned here instead of being handed over, so output remains valid after doExport has
    // released the stream it was given.
    auto stream = std::make_unique<std::ostringstream>(std::ios::out | std::ios::binary);
    std::ostringstream *output = stream.get();
    DatExporter exporter(version, minorVersion, std::make_unique<DatModel>(model));
    Written written;
    try {
        // The exporter releases the stream, so the text is taken from a second one it writes through.
        auto tee = std::make_unique<std::ostream>(output->rdbuf());
        exporter.doExport(std::move(tee), sections, metaData);
    } catch (const std::invalid_argument &e) {
        written.error = QString::fromUtf8(e.what());
    }
    // Read after the try block so a failed export still yields the bytes written before the throw;
    // rejectsImage counts those bytes.
    const std::string text = output->str();
    written.bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    return written;
}

} // namespace

class tst_DatExporter : public QObject
{
    Q_OBJECT
private slots:
    void defaultImageReproducesShippedFile();
    void metadataTrailer();
    void recordLayout_data();
    void recordLayout();
    void rejectsImage_data();
    void rejectsImage();
    void noOutputStream();
    void writeFailureIsReported();
};

// Parsing the shipped default image and exporting it again must give back the identical file.
void tst_DatExporter::defaultImageReproducesShippedFile()
{
    const std::string shipped = readFile(resourcePath(QStringLiteral("defaults-MOX.dat")));
    // The size is pinned because metadataTrailer splits its output at byte 787.
    QCOMPARE(shipped.size(), size_t{787});
    Parsed defaults = parse(shipped, shippedMapping());
    QVERIFY(defaults.ok);
    const Written written = exportDat(*defaults.parser->moveDataModel(), defaults.parser->sections());
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    // Checked before the full comparison, so a wrong start fails on its own.
    QVERIFY(written.bytes.startsWith(QByteArray::fromHex("2900030F032F")));
    // Compared as spaced hex so that a failure prints the differing bytes in readable form.
    QCOMPARE(written.bytes.toHex(' '), bytesOf(shipped).toHex(' '));
}

void tst_DatExporter::metadataTrailer()
{
    const std::string shipped = readFile(resourcePath(QStringLiteral("defaults-MOX.dat")));
    Parsed defaults = parse(shipped, shippedMapping());
    QVERIFY(defaults.ok);
    // Given with b before a; the expected trailer lists a first, so pairs come out in key order,
    // not in the order they were inserted.
    const MetaData metaData{{"b", "2"}, {"a", "1"}};
    const Written written =
        exportDat(*defaults.parser->moveDataModel(), defaults.parser->sections(), metaData);
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    // The trailer follows the unchanged image; the payload length does not count it.
    QCOMPARE(written.bytes.left(787), bytesOf(shipped));
    // The first pair shares the header line, and each later pair gets a line of its own.
    QCOMPARE(written.bytes.mid(787), QByteArray("\nBUILD-META-DATA: a: 1\nb: 2\n"));

    Parsed readBack = parse(written.bytes.toStdString(), shippedMapping());
    QVERIFY(readBack.ok);
    // Parsing the exported bytes must return exactly the metadata that was written.
    QVERIFY(readBack.parser->moveMetaData() == metaData);
}

// Each row names the sections to export, the minor version, whether one k: v pair is added, and
// the complete expected bytes.
void tst_DatExporter::recordLayout_data()
{
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<int>("minorVersion");
    QTest::addColumn<bool>("withMetaData");
    QTest::addColumn<QByteArray>("expected");
    // Sections go out in the order given, not in segment id order.
    QTest::newRow("two sections") << QStringList{"WavePattern", "MiscSettings"} << 3 << false
                                  << QByteArray::fromHex("29 03 0007 20 01 00 02 02 00 01");
    // 0x1FF is 511; only its low byte, 0xFF, appears as the second output byte.
    QTest::newRow("minor version's low byte")
        << QStringList{"WavePattern"} << 0x1FF << false << QByteArray::fromHex("29 FF 0003 20 01 00");
    QTest::newRow("no sections") << QStringList{} << 0 << false << QByteArray::fromHex("29 00 0000");
    // With no sections, the trailer follows directly after the four bytes written for an empty
    // image.
    QTest::newRow("no sections, metadata")
        << QStringList{} << 0 << true << QByteArray::fromHex("29 00 0000") + "\nBUILD-META-DATA: k: v\n";
}

void tst_DatExporter::recordLayout()
{
    QFETCH(QStringList, sections);
    QFETCH(int, minorVersion);
    QFETCH(bool, withMetaData);
    QFETCH(QByteArray, expected);
    // MiscSettings holds two registers and WavePattern holds one, so the rows can tell the two
    // sections apart by their length.
    const DatModel model{{"MiscSettings", countingRegisters(2)}, {"WavePattern", countingRegisters(1)}};
    std::vector<std::string> labels;
    for (const QString &label : sections)
        labels.push_back(label.toStdString());
    const Written written =
        exportDat(model, labels, withMetaData ? MetaData{{"k", "v"}} : MetaData{}, 41, minorVersion);
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    QCOMPARE(written.bytes.toHex(' '), expected.toHex(' '));
}

// bytesBefore is the number of bytes that reach the stream before the exporter throws, or the size
// of the whole output when message is empty.
void tst_DatExporter::rejectsImage_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("registerCount");
    QTest::addColumn<QString>("firstValue");
    QTest::addColumn<QString>("modelLabel");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("bytesBefore");
    // The largest accepted section: 255 registers give 4 + 2 + 255 = 261 bytes.
    QTest::newRow("255 registers fit") << 41 << 255 << "0x00FF"
                                       << "WavePattern"
                                       << "WavePattern"
                                       << "" << 4 + 2 + 255;
    QTest::newRow("version 40") << 40 << 1 << "0x0000"
                                << "WavePattern"
                                << "WavePattern"
                                << "The .dat file version is not supported by the exporter" << 0;
    // One register more than the passing row is refused after the first four bytes are already
    // out.
    QTest::newRow("256 registers") << 41 << 256 << "0x0000"
                                   << "WavePattern"
                                   << "WavePattern"
                                   << "Section length not supported by DatExporter for .dat version 256" << 4;
    QTest::newRow("label the model lacks") << 41 << 1 << "0x0000"
                                           << "WavePattern"
                                           << "RegsListen"
                                           << "Section name not existent in used DatModel" << 4;
    QTest::newRow("label without segment id") << 41 << 1 << "0x0000"
                                              << "Extra"
                                              << "Extra"
                                              << "Section not found:Extra" << 4;
    // The value rows fail after six bytes, once the two leading bytes of the section have been
    // written.
    QTest::newRow("value above a byte")
        << 41 << 1 << "0x0100"
        << "WavePattern"
        << "WavePattern"
        << "Register length not supported by DatExporter for .dat version 0x0100" << 6;
    QTest::newRow("negative value")
        << 41 << 1 << "0xFFFFFFFE"
        << "WavePattern"
        << "WavePattern"
        << "Register length not supported by DatExporter for .dat version 0xFFFFFFFE" << 6;
}

void tst_DatExporter::rejectsImage()
{
    QFETCH(int, version);
    QFETCH(int, registerCount);
    QFETCH(QString, firstValue);
    QFETCH(QString, modelLabel);
    QFETCH(QString, label);
    QFETCH(QString, message);
    QFETCH(int, bytesBefore);
    // firstValue replaces the value text of the first register in the list's first entry and
    // leaves the rest as countingRegisters made them.
    RegisterList list = countingRegisters(static_cast<size_t>(registerCount));
    list.front().begin()->second = firstValue.toStdString();
    const DatModel model{{modelLabel.toStdString(), list}};
    const Written written = exportDat(model, {label.toStdString()}, {}, version);
    QCOMPARE(written.error, message);
    QCOMPARE(written.bytes.size(), bytesBefore);
    if (message.isEmpty())
        QCOMPARE(written.bytes.mid(4, 2), QByteArray::fromHex("20FF"));
}

void tst_DatExporter::noOutputStream()
{
    // With an empty model and no sections, only the null stream can make the export throw.
    DatExporter exporter(41, 0, std::make_unique<DatModel>());
    try {
        exporter.doExport(nullptr, {}, {});
        QFAIL("exported without a stream");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Parameter output must not be nullptr"));
    }
}

void tst_DatExporter::writeFailureIsReported()
{
    DatExporter exporter(41, 0, std::make_unique<DatModel>(DatModel{{"WavePattern", countingRegisters(32)}}));
    try {
        // A failed write is reported through the same std::invalid_argument type that is used for
        // bad input.
        exporter.doExport(std::make_unique<FailingStream>(), {"WavePattern"}, {});
        QFAIL("a failed write passed as written");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Writing the .dat file failed"));
    }
}

// Appless main: these tests need no application object.
QTEST_APPLESS_MAIN(tst_DatExporter)
#include "tst_DatExporter.moc"

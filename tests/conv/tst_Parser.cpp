/*
 * Exercises Parser on both register file forms, binary .dat images and generated C sources. It
 * uses the shipped mapping, a small test mapping or, when the mapping stream is null, the
 * compiled-in one. Most cases build a file in memory, pass it to the fixtures' parse helper, and
 * compare the version, section order, metadata and value texts it yields; round trips write an
 * image with DatExporter or CExporter and read it back. Table rows fix the accepted syntax of C
 * version lines, array lengths and the metadata trailer, the text-or-binary check on the first
 * bytes, and the size cap. Many inputs must be refused, either through a false result or, for
 * malformed mapping JSON, through an nlohmann exception. generate succeeds only once per Parser.
 */
#include "conv/Parser.h"

#include "conv/CExporter.h"
#include "conv/DatExporter.h"
#include "conv/SupportedVersions_kvo7xxX.h"

#include "ConvFixtures.h"

#include <nlohmann/json.hpp>

#include <QTest>

#include <random>
#include <sstream>

using namespace kvo::conv;
using namespace convtest;

namespace {

std::string defaultsDat()
{
    return readFile(resourcePath(QStringLiteral("defaults-MOX.dat")));
}

// KVO_TEST_DATA_DIR is supplied by the build; files there are test inputs, unlike the shipped
// resources read through resourcePath.
std::string testData(const char *name)
{
    return readFile(QStringLiteral(KVO_TEST_DATA_DIR "/") + QLatin1String(name));
}

std::unique_ptr<std::istream> smallMapping()
{
    return streamOf(testData("regfile-small-mapping.json"));
}

// The shipped default image written by the C exporter.
std::string exportedC(bool header, const MetaData &metaData = {})
{
    // header selects CExporter's header form, which malformedRegisterFile shows the parser refuses
    // to read.
    Parsed defaults = parse(defaultsDat(), shippedMapping());
    std::ostringstream output;
    // Version 41 and minor version 0 match the parsed defaults.
    CExporter(header, 41, 0, defaults.parser->moveDataModel())
        .doExport(std::make_unique<std::ostream>(output.rdbuf()), defaults.parser->sections(), metaData);
    return output.str();
}

// One section of the small mapping's shape as a C file with the given version lines and body.
std::string cFile(const std::string &majorLine, const std::string &minorLine, const std::string &arrays)
{
    // The leading comment makes the file start like text, so format detection takes it for C
    // source.
    return "/* hand-made */\n" + majorLine + "\n" + minorLine + "\n" + arrays;
}

// The exported form: a hexadecimal major of 0x29, which is 41, and a decimal minor of 0.
const std::string MAJOR_LINE = "const uint8_t kvo_NSC_RfConfig_Version_Major = 0x29u;";
const std::string MINOR_LINE = "const uint8_t kvo_NSC_RfConfig_Version_Minor = 0u;";
// PollA106 carries one byte, 0x5a, which is read back as register A = 0x005A; Wavepattern is
// declared with length 0 and an empty body.
const std::string SMALL_ARRAYS = "const uint8_t kvo_NSC_RfConfig_PollA106_len = 1u;\n"
                                 "uint8_t kvo_NSC_RfConfig_PollA106[] = \n{\n  0x5a\n};\n"
                                 "const uint8_t kvo_NSC_RfConfig_Wavepattern_len = 0u;\n"
                                 "uint8_t kvo_NSC_RfConfig_Wavepattern[] = \n{\n\n};\n";

} // namespace

class tst_Parser : public QObject
{
    Q_OBJECT
private slots:
    void shippedDefaults();
    void shippedResourcesAgree();
    void readsBackExport_data();
    void readsBackExport();
    void handEditedCFile();
    void cFileWrittenBefore();
    void cVersionLines_data();
    void cVersionLines();
    void cArrayLengths_data();
    void cArrayLengths();
    void metadataLines_data();
    void metadataLines();
    void formatDetection_data();
    void formatDetection();
    void sizeCap();
    void malformedRegisterFile_data();
    void malformedRegisterFile();
    void badMapping_data();
    void badMapping();
    void malformedMappingDocument_data();
    void malformedMappingDocument();
    void generateRunsOnce();
};

void tst_Parser::shippedDefaults()
{
    Parsed defaults = parse(defaultsDat(), shippedMapping());
    QVERIFY(defaults.ok);
    QCOMPARE(defaults.parser->version(), 41);
    QCOMPARE(defaults.parser->minorVersion(), 0);
    // 22 sections in file order; the first and the last are pinned here.
    QCOMPARE(defaults.parser->sections().size(), size_t{22});
    QCOMPARE(defaults.parser->sections().front(), std::string("RegsPollA_106"));
    QCOMPARE(defaults.parser->sections().back(), std::string("WavePattern"));
    QVERIFY(defaults.parser->moveMetaData().empty());
    const auto model = defaults.parser->moveDataModel();
    const QStringList texts = valueTexts(*model);
    // 739 registers in all. Each value text is four uppercase hex digits with an upper byte of 00,
    // because .dat values are single bytes.
    QCOMPARE(texts.size(), 739);
    const QRegularExpression byteText(QStringLiteral("=0x00[0-9A-F]{2}$"));
    for (const QString &text : texts)
        QVERIFY2(byteText.match(text).hasMatch(), qPrintable(text));
    // Spot checks at the front, middle and back of the image; at(30) and at(15) also require those
    // sections to hold at least 31 and 16 entries.
    QCOMPARE(model->at("RegsPollA_106").front().at("ANA_RX_FE_CONFIG_REG"), std::string("0x0029"));
    QCOMPARE(model->at("RegsPollB_106").at(30).at("TX_WAVE_MOD_REG_PL1"), std::string("0x0092"));
    QCOMPARE(model->at("WavePattern").at(15).at("15"), std::string("0x00FF"));
    QCOMPARE(model->at("RegsListen").back().at("ALM_PC_THRESHOLD_0"), std::string("0x0000"));
}

void tst_Parser::shippedResourcesAgree()
{
    const std::string mapping = readFile(resourcePath(QStringLiteral("dat-mapping-MOX.json")));
    QVERIFY(!mapping.empty());
    // The MOX and WLC resources are byte-identical, both for the mapping and for the default
    // image.
    QCOMPARE(readFile(resourcePath(QStringLiteral("dat-mapping-WLC.json"))), mapping);
    QCOMPARE(readFile(resourcePath(QStringLiteral("defaults-WLC.dat"))), defaultsDat());
    // The compiled-in mapping is the resource itself.
    QCOMPARE(SupportedVersions::fileContentAllVersions.at(41), mapping);

    Parsed withResource = parse(defaultsDat(), shippedMapping());
    // A null mapping stream makes the parser use the compiled-in mapping, which must give the same
    // sections and values as the resource.
    Parsed builtIn = parse(defaultsDat(), nullptr);
    QVERIFY(withResource.ok && builtIn.ok);
    QCOMPARE(builtIn.parser->sections(), withResource.parser->sections());
    QCOMPARE(valueTexts(*builtIn.parser->moveDataModel()), valueTexts(*withResource.parser->moveDataModel()));
}

void tst_Parser::readsBackExport_data()
{
    QTest::addColumn<bool>("asC");
    QTest::addColumn<int>("minorVersion");
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<QStringList>("metaData");
    // A flat list of keys and values; readsBackExport pairs them up.
    const QStringList buildInfo{"Config Tool version", "1.5.0",
                                "Date/Time",           "2024-05-01 10:00:00",
                                "Input file",          "/home/lab/projects/reader board.vltmox"};
    QTest::newRow("DAT, metadata") << false << 7 << 1u << buildInfo;
    // 255 is the largest minor version the DAT form can carry, because it writes only the low
    // byte.
    QTest::newRow("DAT, no metadata") << false << 255 << 2u << QStringList{};
    QTest::newRow("C, metadata") << true << 0 << 3u << buildInfo;
    QTest::newRow("C, no metadata") << true << 12 << 4u << QStringList{};
    // 300 does not fit in a byte; only the C form is expected to return it whole.
    QTest::newRow("C, large minor version") << true << 300 << 5u << QStringList{"a", "1"};
}

void tst_Parser::readsBackExport()
{
    QFETCH(bool, asC);
    QFETCH(int, minorVersion);
    QFETCH(unsigned, seed);
    QFETCH(QStringList, metaData);
    MetaData written;
    // Turns the flat list into pairs; an odd last item would be dropped.
    for (qsizetype i = 0; i + 1 < metaData.size(); i += 2)
        written[metaData[i].toStdString()] = metaData[i + 1].toStdString();
    std::vector<std::string> sections;
    // randomImage fills sections, which then serves both as the export order and as the order the
    // read-back must reproduce.
    const auto image = randomImage(seed, sections);
    const QStringList expected = valueTexts(*image);

    // Binary mode keeps the DAT bytes unaltered in the string.
    std::ostringstream output(std::ios::out | std::ios::binary);
    auto stream = std::make_unique<std::ostream>(output.rdbuf());
    if (asC)
        CExporter(false, 41, minorVersion, std::make_unique<DatModel>(*image))
            .doExport(std::move(stream), sections, written);
    else
        DatExporter(41, minorVersion, std::make_unique<DatModel>(*image))
            .doExport(std::move(stream), sections, written);

    Parsed readBack = parse(output.str(), shippedMapping());
    QVERIFY(readBack.ok);
    QCOMPARE(readBack.parser->version(), 41);
    QCOMPARE(readBack.parser->minorVersion(), minorVersion);
    QCOMPARE(readBack.parser->sections(), sections);
    QCOMPARE(pairs(readBack.parser->moveMetaData()), pairs(written));
    // Compared as value texts so that a mismatch names the section and the register.
    QCOMPARE(valueTexts(*readBack.parser->moveDataModel()), expected);
}

void tst_Parser::handEditedCFile()
{
    // Carriage returns, a decimal major and a hexadecimal minor version, arrays on one line.
    Parsed parsed = parse(testData("regfile-hand-edited.c"), smallMapping());
    // The hand-edited layout must still parse cleanly with the small mapping.
    QVERIFY(parsed.ok);
    QCOMPARE(parsed.parser->version(), 41);
    QCOMPARE(parsed.parser->minorVersion(), 12);
    QCOMPARE(pairs(parsed.parser->moveMetaData()),
             (QStringList{"Author=lab bench 3", "Date/Time=2024-05-01 10:00:00"}));
    QCOMPARE(valueTexts(*parsed.parser->moveDataModel()),
             (QStringList{"RegsPollA_106::A=0x001F", "RegsPollA_106::B=0x00A0", "RegsPollA_106::C=0x0000",
                          "RegsPollA_106::D=0x0000", "RegsPollA_106::E=0x0000", "WavePattern::0=0x0007",
                          "WavePattern::1=0x0080", "WavePattern::2=0x00FF"}));
}

// A C file as the tool wrote it for a project on Windows reads as it always did, and the same
// image and metadata are written to the same bytes again: a backslash or a '%' in a path written
// as it is means nothing but itself.
void tst_Parser::cFileWrittenBefore()
{
    const std::string file = testData("regfile-windows-path.c");
    Parsed parsed = parse(file, smallMapping());
    QVERIFY(parsed.ok);
    const MetaData metaData = parsed.parser->moveMetaData();
    QCOMPARE(pairs(metaData), (QStringList{"Config Tool version=1.5.0", "Date/Time=2024-03-05 07:08:09",
                                           R"(Input file=C:\Users\lab\new\tuning 100%25\proj.vltmox)"}));
    std::unique_ptr<DatModel> model = parsed.parser->moveDataModel();
    QCOMPARE(valueTexts(*model),
             (QStringList{"RegsPollA_106::A=0x0029", "RegsPollA_106::B=0x0000", "RegsPollA_106::C=0x0002",
                          "RegsPollA_106::D=0x001E", "RegsPollA_106::E=0x005A", "WavePattern::0=0x0019",
                          "WavePattern::1=0x0032", "WavePattern::2=0x004A"}));

    std::ostringstream output(std::ios::out | std::ios::binary);
    // Writing with the parsed version, minor version, section order and metadata must reproduce
    // the file byte for byte.
    CExporter(false, parsed.parser->version(), parsed.parser->minorVersion(), std::move(model))
        .doExport(std::make_unique<std::ostream>(output.rdbuf()), parsed.parser->sections(), metaData);
    QCOMPARE(bytesOf(output.str()), bytesOf(file));
}

void tst_Parser::cVersionLines_data()
{
    QTest::addColumn<QString>("majorLine");
    QTest::addColumn<QString>("minorLine");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("minorVersion");
    // Each row replaces the major line or the minor line of an otherwise exported-style file.
    const QString major = QString::fromStdString(MAJOR_LINE);
    const QString minor = QString::fromStdString(MINOR_LINE);
    QTest::newRow("as exported") << major << minor << true << 41 << 0;
    QTest::newRow("decimal major") << "const uint8_t kvo_NSC_RfConfig_Version_Major = 41u;" << minor << true
                                   << 41 << 0;
    // The prefix may run straight into NSC without an underscore.
    QTest::newRow("no underscore after the prefix")
        << "const uint8_t kvoNSC_RfConfig_Version_Major = 0x29u;" << minor << true << 41 << 0;
    QTest::newRow("hexadecimal minor")
        << major << "const uint8_t kvo_NSC_RfConfig_Version_Minor = 0x0Cu;" << true << 41 << 12;
    QTest::newRow("decimal minor 10")
        << major << "const uint8_t kvo_NSC_RfConfig_Version_Minor = 10u;" << true << 41 << 10;
    // Read, but refused: only major version 41 is supported.
    QTest::newRow("major 40") << "const uint8_t kvo_NSC_RfConfig_Version_Major = 0x28u;" << minor << false
                              << 40 << 0;
    QTest::newRow("no major") << "" << minor << false << 0 << 0;
    QTest::newRow("no minor") << major << "" << false << 41 << 0;
    QTest::newRow("major without digits")
        << "const uint8_t kvo_NSC_RfConfig_Version_Major = u;" << minor << false << 0 << 0;
    QTest::newRow("hex major without digits")
        << "const uint8_t kvo_NSC_RfConfig_Version_Major = 0xu;" << minor << false << 0 << 0;
    // 900 hex digits overflow 32 bits, and the line must be refused instead of wrapped.
    QTest::newRow("major beyond 32 bits")
        << "const uint8_t kvo_NSC_RfConfig_Version_Major = 0x" + QString(900, 'F') + "u;" << minor << false
        << 0 << 0;
    // The same valid line, preceded by 2000 blanks, is refused.
    QTest::newRow("major in an overlong line")
        << QString(2000, ' ') + QString::fromStdString(MAJOR_LINE) << minor << false << 0 << 0;
}

void tst_Parser::cVersionLines()
{
    QFETCH(QString, majorLine);
    QFETCH(QString, minorLine);
    QFETCH(bool, ok);
    QFETCH(int, version);
    QFETCH(int, minorVersion);
    Parsed parsed =
        parse(cFile(majorLine.toStdString(), minorLine.toStdString(), SMALL_ARRAYS), smallMapping());
    // The ok flag is checked on every row; the versions are compared only where parsing succeeded.
    QCOMPARE(parsed.ok, ok);
    if (ok) {
        QCOMPARE(parsed.parser->version(), version);
        QCOMPARE(parsed.parser->minorVersion(), minorVersion);
        QCOMPARE(parsed.parser->moveDataModel()->at("RegsPollA_106").front().at("A"), std::string("0x005A"));
    }
}

void tst_Parser::cArrayLengths_data()
{
    QTest::addColumn<QString>("arrays");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("pollA");
    const QString wave = QStringLiteral("const uint8_t kvo_NSC_RfConfig_Wavepattern_len = 0u;\n"
                                        "uint8_t kvo_NSC_RfConfig_Wavepattern[] = {};\n");
    // Two values fill A and B, while C to E keep 0x0000.
    QTest::newRow("shorter than the section keeps the rest")
        << "const uint8_t kvo_NSC_RfConfig_PollA106_len = 2u;\nuint8_t kvo_NSC_RfConfig_PollA106[] = {0x01, "
           "0x02};\n" +
               wave
        << true << QStringList{"0x0001", "0x0002", "0x0000", "0x0000", "0x0000"};
    // 0x123 keeps only its first two digits and reads as 0x12.
    QTest::newRow("digits beyond two are cut")
        << "const uint8_t kvo_NSC_RfConfig_PollA106_len = 1u;\nuint8_t kvo_NSC_RfConfig_PollA106[] = "
           "{0x123};\n" +
               wave
        << true << QStringList{"0x0012", "0x0000", "0x0000", "0x0000", "0x0000"};
    QTest::newRow("letters that are no digits read as 0")
        << "const uint8_t kvo_NSC_RfConfig_PollA106_len = 1u;\nuint8_t kvo_NSC_RfConfig_PollA106[] = "
           "{0xZZ};\n" +
               wave
        << true << QStringList{"0x0000", "0x0000", "0x0000", "0x0000", "0x0000"};
    // Six values for a five-register section are refused.
    QTest::newRow("longer than the section")
        << "const uint8_t kvo_NSC_RfConfig_PollA106_len = 6u;\n"
           "uint8_t kvo_NSC_RfConfig_PollA106[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};\n" +
               wave
        << false << QStringList{};
    // A declared length of 3 with only one value behind it is refused.
    QTest::newRow("declared length beyond its values")
        << "const uint8_t kvo_NSC_RfConfig_PollA106_len = 3u;\nuint8_t kvo_NSC_RfConfig_PollA106[] = "
           "{0x01};\n" +
               wave
        << false << QStringList{};
    QTest::newRow("length without an array")
        << "const uint8_t kvo_NSC_RfConfig_PollA106_len = 1u;\n" + wave << false << QStringList{};
    // 23 digits exceed 64 bits, so the length is refused instead of wrapping.
    QTest::newRow("length beyond 64 bits")
        << "const uint8_t kvo_NSC_RfConfig_PollA106_len = 99999999999999999999999u;\n"
           "uint8_t kvo_NSC_RfConfig_PollA106[] = {0x01};\n" +
               wave
        << false << QStringList{};
    // Without a Wavepattern array, the second section of the small mapping has no data and the
    // file is refused.
    QTest::newRow("one array for two sections") << "const uint8_t kvo_NSC_RfConfig_PollA106_len = "
                                                   "1u;\nuint8_t kvo_NSC_RfConfig_PollA106[] = {0x01};\n"
                                                << false << QStringList{};
}

void tst_Parser::cArrayLengths()
{
    QFETCH(QString, arrays);
    QFETCH(bool, ok);
    QFETCH(QStringList, pollA);
    Parsed parsed = parse(cFile(MAJOR_LINE, MINOR_LINE, arrays.toStdString()), smallMapping());
    QCOMPARE(parsed.ok, ok);
    if (!ok)
        return;
    const auto model = parsed.parser->moveDataModel();
    QStringList values;
    // Each entry of the small mapping holds a single register, so begin()->second is its value.
    for (const auto &entry : model->at("RegsPollA_106"))
        values << QString::fromStdString(entry.begin()->second);
    QCOMPARE(values, pollA);
}

void tst_Parser::metadataLines_data()
{
    QTest::addColumn<QByteArray>("trailer");
    QTest::addColumn<QStringList>("expected");
    // Each trailer is appended to the shipped image and parsed with the built-in mapping.
    QTest::newRow("first pair on the header line")
        << QByteArray("\nBUILD-META-DATA: k1: x1\nk2: x2\n") << QStringList{"k1=x1", "k2=x2"};
    // Blanks and tabs around the key and before the value are trimmed.
    QTest::newRow("blanks around the key")
        << QByteArray("\nBUILD-META-DATA: \n\t key \t:  v\n") << QStringList{"key=v"};
    // Only the first colon separates the key from the value.
    QTest::newRow("colons inside the value")
        << QByteArray("\nBUILD-META-DATA: \nt: 10:00:00\n") << QStringList{"t=10:00:00"};
    // A bare carriage return ends the value and drops the rest of its line, here h; CRLF line ends
    // work as well.
    QTest::newRow("carriage return ends the value")
        << QByteArray("\r\nBUILD-META-DATA: a: b c\r\nd: e\r\nf: g\rh\n")
        << QStringList{"a=b c", "d=e", "f=g"};
    QTest::newRow("trailing blanks stay")
        << QByteArray("\nBUILD-META-DATA: k: v  \n") << QStringList{"k=v  "};
    // Lines with no colon or an empty key are skipped, as is a line whose value holds only
    // separators.
    QTest::newRow("line without colon, empty key, only separators")
        << QByteArray("\nBUILD-META-DATA: \nno colon\n  : v\nk: ^ :\n") << QStringList{};
    QTest::newRow("repeated key keeps the last")
        << QByteArray("\nBUILD-META-DATA: k: 1\nk: 2\n") << QStringList{"k=2"};
    // With the caret directly after the colon, %XX escapes are decoded with either case of hex
    // digit, while %G1 and a lone %4 stay as written.
    QTest::newRow("escaped value, taken as it stands after the mark")
        << QByteArray("\nBUILD-META-DATA: \nk :^  a%2A/b%0Dc%0A%25%2f %G1 %4\r\n")
        << QStringList{"k= a*/b\rc\n%/ %G1 %4"};
    // Otherwise percent signs and carets are kept literally, except that a caret and blank opening
    // the value are dropped.
    QTest::newRow("percent and caret written as they are")
        << QByteArray("\nBUILD-META-DATA: \nk: a%2A ^b\nm: ^ c%0A\n") << QStringList{"k=a%2A ^b", "m=c%0A"};
    QTest::newRow("no header") << QByteArray("\nsome: thing\n") << QStringList{};
    // Non-text bytes after the image, with no header among them, add no metadata and do not fail
    // the parse.
    QTest::newRow("binary bytes after the image") << QByteArray::fromHex("00FF0A3A") << QStringList{};
    // A value of 100000 characters is kept whole.
    QTest::newRow("long value") << "\nBUILD-META-DATA: path: " + QByteArray(100000, 'p') + "\n"
                                << QStringList{"path=" + QString(100000, 'p')};
}

void tst_Parser::metadataLines()
{
    QFETCH(QByteArray, trailer);
    QFETCH(QStringList, expected);
    // The image and the mapping are the same on every row, so only the trailer varies.
    Parsed parsed = parse(defaultsDat() + trailer.toStdString(), nullptr);
    QVERIFY(parsed.ok);
    QCOMPARE(pairs(parsed.parser->moveMetaData()), expected);
}

void tst_Parser::formatDetection_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("text");
    // text is true when checkFileFormat takes the start for C source; this binary header holds a
    // zero byte.
    QTest::newRow("DAT header") << QByteArray::fromHex("2900030F") << false;
    QTest::newRow("C comment") << QByteArray("/*\n    ---") << true;
    // Whitespace control bytes and 0x1F still count as text.
    QTest::newRow("white space and 0x1F") << QByteArray("\t\r\n\v\f \x1F") << true;
    QTest::newRow("DEL") << QByteArray("abc\x7F") << false;
    // A complete two-byte UTF-8 sequence makes the start binary, while a lead byte followed by
    // 0xFF does not.
    QTest::newRow("UTF-8 continuation byte") << QByteArray("caf\xC3\xA9") << false;
    QTest::newRow("UTF-8 lead byte alone") << QByteArray("\xC3\xFF") << true;
    // The control byte sits in eleventh position and is never examined.
    QTest::newRow("only ten bytes looked at") << QByteArray("0123456789\x01") << true;
    // An empty stream counts as text.
    QTest::newRow("empty") << QByteArray() << true;
}

void tst_Parser::formatDetection()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, text);
    // No mapping is needed for the format check alone.
    Parser parser(streamOf(start.toStdString()), nullptr);
    QCOMPARE(parser.checkFileFormat(), text);
}

void tst_Parser::sizeCap()
{
    // Bytes after the image are ignored, up to the size cap.
    std::string file = defaultsDat();
    // Pads the shipped image with newlines up to exactly the cap, which is still accepted; one
    // byte more is refused.
    file.resize(Parser::MAX_REGISTER_FILE_SIZE, '\n');
    QVERIFY(parse(file, nullptr).ok);
    file.push_back('\n');
    QVERIFY(!parse(file, nullptr).ok);
}

void tst_Parser::malformedRegisterFile_data()
{
    QTest::addColumn<QByteArray>("file");
    // Three bases for the damaged inputs: the shipped image, its C export, and a C file with
    // version lines but no arrays.
    const QByteArray dat = bytesOf(defaultsDat());
    const QByteArray cSource = bytesOf(exportedC(false));
    const QByteArray cVersions = bytesOf(cFile(MAJOR_LINE, MINOR_LINE, ""));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray::fromHex("29");
    QTest::newRow("DAT header only") << dat.left(4);
    QTest::newRow("DAT cut after 100 bytes") << dat.left(100);
    QTest::newRow("DAT cut in the last section") << dat.left(dat.size() - 1);
    // replace overwrites a single byte at the given offset and keeps the length, so each of these
    // DAT rows changes exactly one thing.
    QTest::newRow("DAT version 40") << QByteArray(dat).replace(0, 1, "\x28");
    QTest::newRow("DAT wrong segment id") << QByteArray(dat).replace(4, 1, "\x04");
    QTest::newRow("DAT unknown segment id") << QByteArray(dat).replace(4, 1, "\x01");
    QTest::newRow("DAT count byte 48") << QByteArray(dat).replace(5, 1, "\x30");
    QTest::newRow("DAT count byte 255") << QByteArray(dat).replace(5, 1, "\xFF");
    // Appending a cap's worth of zeros pushes the otherwise valid image past
    // MAX_REGISTER_FILE_SIZE.
    QTest::newRow("DAT oversized") << dat + QByteArray(static_cast<qsizetype>(Parser::MAX_REGISTER_FILE_SIZE),
                                                       '\0');
    QTest::newRow("C header file") << bytesOf(exportedC(true));
    QTest::newRow("C cut in half") << cSource.left(cSource.size() / 2);
    QTest::newRow("C versions, no arrays") << cVersions;
    QTest::newRow("C garbage text") << QByteArray("int main() { return kvo_NSC_RfConfig_Version_Major; }\n");
    QTest::newRow("C oversized") << cSource +
                                        QByteArray(static_cast<qsizetype>(Parser::MAX_REGISTER_FILE_SIZE),
                                                   ' ');
    // These rows pair very long runs of word characters, blanks or repeated constants with
    // fragments of the C syntax; each must still be refused.
    QTest::newRow("C long run of word characters")
        << cVersions + QByteArray(900000, 'a') + "_len = 1u;\n" + QByteArray(100000, 'b') + "[] = {";
    QTest::newRow("C many length constants") << cVersions + QByteArray("x_len = 47u;\n").repeated(70000);
    QTest::newRow("C long white space in a constant")
        << cVersions + "a_len" + QByteArray(500000, ' ') + "=" + QByteArray(400000, '\n') + "1u;";
    // 12000 repetitions of six bytes make 72000 bytes, more than the 65536 of 64 KiB, inside a
    // single initialiser.
    QTest::newRow("C initialiser beyond 64 KiB")
        << cVersions +
               "const uint8_t kvo_NSC_RfConfig_PollA106_len = 47u;\nuint8_t kvo_NSC_RfConfig_PollA106[] = {" +
               QByteArray("0x01, ").repeated(12000) + "};\n";
    QTest::newRow("C version line of a million digits")
        << QByteArray("kvo_NSC_RfConfig_Version_Major = 0x") + QByteArray(1000000, '2');
    // The fixed seed 7 keeps the noise identical from run to run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray noise(4096, '\0');
    for (char &c : noise)
        c = static_cast<char>(byte(random));
    QTest::newRow("random bytes") << noise;
    QTest::newRow("random bytes after a DAT header") << dat.left(4) + noise;
}

void tst_Parser::malformedRegisterFile()
{
    QFETCH(QByteArray, file);
    // Each file must fail both with the built-in mapping and with the shipped resource.
    for (const bool builtIn : {true, false}) {
        Parsed parsed = parse(file.toStdString(), builtIn ? nullptr : shippedMapping());
        QVERIFY(!parsed.ok);
    }
}

void tst_Parser::badMapping_data()
{
    QTest::addColumn<QByteArray>("mapping");
    // Valid JSON whose content is refused: parse returns false instead of throwing.
    QTest::newRow("dat-version 40") << QByteArray(
        R"({"kvo-dat-mapping": {"dat-version": 40, "labels": [], "mappings": {}}})");
    QTest::newRow("register with two names")
        << QByteArray(R"({"kvo-dat-mapping": {"dat-version": 41, "labels": ["WavePattern"],
                         "mappings": {"WavePattern": [{"0": "0x0000", "1": "0x0000"}]}}})");
    QTest::newRow("register without a name")
        << QByteArray(R"({"kvo-dat-mapping": {"dat-version": 41, "labels": ["WavePattern"],
                         "mappings": {"WavePattern": [{}]}}})");
    QTest::newRow("label without registers") << QByteArray(
        R"({"kvo-dat-mapping": {"dat-version": 41, "labels": ["RegsPollA_106"], "mappings": {}}})");
}

void tst_Parser::badMapping()
{
    QFETCH(QByteArray, mapping);
    QVERIFY(!parse(defaultsDat(), streamOf(mapping.toStdString())).ok);
    QVERIFY(!parse(exportedC(false), streamOf(mapping.toStdString())).ok);

    auto unreadable = streamOf(testData("regfile-small-mapping.json"));
    // A mapping stream that is already in the fail state must also lead to a refusal.
    unreadable->setstate(std::ios::failbit);
    QVERIFY(!parse(defaultsDat(), std::move(unreadable)).ok);
}

void tst_Parser::malformedMappingDocument_data()
{
    QTest::addColumn<QByteArray>("mapping");
    QTest::addColumn<int>("errorId");
    // Malformed JSON, or JSON of the wrong shape, throws nlohmann::json exceptions with the
    // library's ids: 101 for a parse error, 302 for a wrong type, 304 for at() on a non-object,
    // 403 for a missing key.
    QTest::newRow("not JSON") << QByteArray("{\"kvo-dat-mapping\": ") << 101;
    QTest::newRow("root not an object") << QByteArray("[1]") << 304;
    QTest::newRow("no labels") << QByteArray(R"({"kvo-dat-mapping": {"dat-version": 41, "mappings": {}}})")
                               << 403;
    QTest::newRow("dat-version as text")
        << QByteArray(R"({"kvo-dat-mapping": {"dat-version": "41", "labels": [], "mappings": {}}})") << 302;
    QTest::newRow("register value a number")
        << QByteArray(
               R"({"kvo-dat-mapping": {"dat-version": 41, "labels": [], "mappings": {"S": [{"R": 0}]}}})")
        << 302;
}

void tst_Parser::malformedMappingDocument()
{
    QFETCH(QByteArray, mapping);
    QFETCH(int, errorId);
    try {
        // std::ignore discards the result; only the exception matters here.
        std::ignore = parse(defaultsDat(), streamOf(mapping.toStdString()));
        QFAIL("the mapping was accepted");
    } catch (const nlohmann::json::exception &e) {
        QCOMPARE(e.id, errorId);
    }
}

void tst_Parser::generateRunsOnce()
{
    // generate succeeds on the first call only, and a Parser with a null register stream fails at
    // once.
    Parser parser(streamOf(defaultsDat()), nullptr);
    QVERIFY(parser.generate());
    QVERIFY(!parser.generate());
    QVERIFY(!Parser(nullptr, nullptr).generate());
}

QTEST_APPLESS_MAIN(tst_Parser)
#include "tst_Parser.moc"

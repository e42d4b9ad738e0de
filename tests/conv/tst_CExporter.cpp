/*
 * Checks the C source and header text that CExporter writes: the licence block, the metadata
 * comment, the major and minor version lines, and one length constant plus one byte array for each
 * section. exportC builds an exporter over a copy of the model and catches std::invalid_argument
 * into Written.error. It also keeps whatever text reached the stream, so a test can check both the
 * failure message and what was written before it. Most tests compare the text after the licence
 * block. anyPathCompilesAndReadsBack also parses the source back with the shipped mapping and,
 * when a C compiler is found, checks the syntax of both files.
 */
#include "conv/CExporter.h"

#include "ConvFixtures.h"
#include "support/CCompiler.h"

#include <QTemporaryDir>
#include <QTest>

#include <sstream>

using namespace kvo::conv;
using namespace convtest;

namespace {

// exportC passes true as the exporter's first constructor argument only for Header.
enum class Kind { Source, Header };

// This result holds both the message and the text, because text keeps whatever was written before
// a failure.
struct Written
{
    QString text;
    QString error; // empty when the export went through
};

// The exporter owns its own copy of the model. The defaults of version 41 and minor 0 are the
// format it accepts, since rejectsImage shows 40 refused. Only std::invalid_argument is caught
// here; any other exception type leaves this function.
Written exportC(Kind kind, const DatModel &model, const std::vector<std::string> &sections,
                const MetaData &metaData = {}, int32_t version = 41, int32_t minorVersion = 0)
{
    std::ostringstream output;
    CExporter exporter(kind == Kind::Header, version, minorVersion, std::make_unique<DatModel>(model));
    Written written;
    try {
        // The stream wraps the buffer of output, so output.str() still returns whatever was
        // written after the exporter has taken ownership of the stream and thrown.
        exporter.doExport(std::make_unique<std::ostream>(output.rdbuf()), sections, metaData);
    } catch (const std::invalid_argument &e) {
        written.error = QString::fromUtf8(e.what());
    }
    // The text is read after the try, so a failed export still returns its partial output, which
    // rejectsImage inspects.
    written.text = QString::fromStdString(output.str());
    return written;
}

// The text after the licence block.
QString afterLicence(const QString &text)
{
    const qsizetype end = text.indexOf(QStringLiteral("*/ \n"));
    return end < 0 ? QString() : text.mid(end + 4);
}

const QString SOURCE_PREAMBLE = QStringLiteral("\n/*\n"
                                               " * File Auto-Generated (not modified)\n"
                                               " */\n"
                                               "\n"
                                               "#include \"kvo_NSC_RfConfigVal.h\"\n"
                                               "\n");

} // namespace

class tst_CExporter : public QObject
{
    Q_OBJECT
private slots:
    void wholeSourceFile();
    void wholeHeaderFile();
    void licenceBlock();
    void pollA106Block();
    void arrayLayout_data();
    void arrayLayout();
    void metadataComment_data();
    void metadataComment();
    void anyPathCompilesAndReadsBack_data();
    void anyPathCompilesAndReadsBack();
    void versionLines_data();
    void versionLines();
    void listenSwitch_data();
    void listenSwitch();
    void rejectsImage_data();
    void rejectsImage();
    void noOutputStream();
    void writeFailureIsReported();
};

// The MiscSettings section is written under the short name Poll. Register texts "0x0001" and
// "0x00AB" become the lower-case bytes 0x01 and 0xab. Version 41 is written as major 0x29u, and
// the minor is written in decimal. With no metadata, the comment holds only its BUILD-META-DATA
// line.
void tst_CExporter::wholeSourceFile()
{
    const Written written =
        exportC(Kind::Source, {{"MiscSettings", registers({"0x0001", "0x00AB"})}}, {"MiscSettings"});
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    QCOMPARE(afterLicence(written.text), QStringLiteral("/**\n    BUILD-META-DATA\n*/") + SOURCE_PREAMBLE +
                                             "const uint8_t kvo_NSC_RfConfig_Version_Major = 0x29u;\n"
                                             "\n"
                                             "const uint8_t kvo_NSC_RfConfig_Version_Minor = 0u;\n"
                                             "\n"
                                             "const uint8_t kvo_NSC_RfConfig_Poll_len = 2u;\n"
                                             "uint8_t kvo_NSC_RfConfig_Poll[] = \n"
                                             "{\n"
                                             "  0x01, 0xab\n"
                                             "};\n"
                                             "\n");
}

// The header declares each constant extern inside an include guard and holds no byte values.
void tst_CExporter::wholeHeaderFile()
{
    const Written written =
        exportC(Kind::Header, {{"MiscSettings", registers({"0x0001", "0x00AB"})}}, {"MiscSettings"});
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    // The preamble's comment starts right after the metadata comment, on the same line.
    QCOMPARE(afterLicence(written.text),
             QStringLiteral("/**\n    BUILD-META-DATA\n*//*\n"
                            " * File Auto-Generated (not modified)\n"
                            " */\n"
                            "\n"
                            "#ifndef KVO_NSC_RFCONFIGVAL_H\n"
                            "#define KVO_NSC_RFCONFIGVAL_H\n"
                            "\n"
                            "#include <stddef.h>\n"
                            "#include <stdint.h>\n"
                            "\n"
                            "extern const uint8_t kvo_NSC_RfConfig_Version_Major;\n"
                            "\n"
                            "extern const uint8_t kvo_NSC_RfConfig_Version_Minor;\n"
                            "\n"
                            "extern const uint8_t kvo_NSC_RfConfig_Poll_len;\n"
                            "extern uint8_t kvo_NSC_RfConfig_Poll[];\n"
                            "\n"
                            "#endif /* Guard */"));
}

void tst_CExporter::licenceBlock()
{
    for (const Kind kind : {Kind::Source, Kind::Header}) {
        const QString text = exportC(kind, {}, {}).text;
        const QString block = text.left(text.indexOf(QStringLiteral("*/ \n")) + 4);
        const QStringList lines = block.split('\n');
        QCOMPARE(lines.size(), 42); // 41 lines and what follows the last line feed
        QCOMPARE(lines.first(), QStringLiteral("/*"));
        QCOMPARE(lines.at(40), QStringLiteral("*/ "));
        QCOMPARE(lines.at(1), QStringLiteral("    ") + QString(63, '-'));
        // The rule of 63 dashes opens the block and appears exactly twice.
        QCOMPARE(lines.count(QStringLiteral("    ") + QString(63, '-')), 2);
        QVERIFY(lines.contains(QStringLiteral("    SPDX-License-Identifier: BSD-3-Clause")));
        // Each header field must be present; Project ends in KVO7xxK and the other three end in
        // "...".
        for (const QString &field : {QStringLiteral("Project"), QStringLiteral("Module"),
                                     QStringLiteral("File"), QStringLiteral("Description")}) {
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
                return l.startsWith("    " + field + ":");
            });
            QVERIFY2(line != lines.end(), qPrintable(field));
            QVERIFY(line->endsWith(field == "Project" ? QStringLiteral("KVO7xxK") : QStringLiteral("...")));
        }
        // Every line between the opening and the closing line is either empty or indented by four
        // blanks.
        for (const QString &line : lines.mid(1, 39))
            QVERIFY2(line.isEmpty() || line.startsWith(QStringLiteral("    ")), qPrintable(line));
        // The metadata comment must follow the licence block directly.
        QVERIFY(text.mid(block.size()).startsWith(QStringLiteral("/**\n")));
    }
}

void tst_CExporter::pollA106Block()
{
    // countingRegisters gives the bytes 0x00 to 0x2e; overwriting the first one puts 0x29 at the
    // start of the array. The label RegsPollA_106 is written as PollA106.
    RegisterList list = countingRegisters(47);
    list[0].begin()->second = "0x0029";
    const Written written = exportC(Kind::Source, {{"RegsPollA_106", list}}, {"RegsPollA_106"});
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    // 47 bytes wrap at 16 per line, giving lines of 16, 16 and 15. Full lines end in ", " and the
    // last byte has no comma. The expected text starts at the tail "0u;" of the minor line, so
    // this section is the only one written after it.
    QVERIFY(written.text.endsWith(QStringLiteral(
        "0u;\n"
        "\n"
        "const uint8_t kvo_NSC_RfConfig_PollA106_len = 47u;\n"
        "uint8_t kvo_NSC_RfConfig_PollA106[] = \n"
        "{\n"
        "  0x29, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, \n"
        "  0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, \n"
        "  0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e\n"
        "};\n"
        "\n")));
}

// These rows cover the 16-per-line wrap: exactly 16 bytes leave no trailing comma, a 17th byte
// goes alone onto a new line, and zero registers leave one empty line between the braces.
void tst_CExporter::arrayLayout_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("array");
    QTest::newRow("16 registers, one line")
        << 16
        << "Wavepattern_len = 16u;\nuint8_t kvo_NSC_RfConfig_Wavepattern[] = \n{\n"
           "  0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, "
           "0x0f\n};\n\n";
    QTest::newRow("17 registers, the last alone")
        << 17
        << "Wavepattern_len = 17u;\nuint8_t kvo_NSC_RfConfig_Wavepattern[] = \n{\n"
           "  0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, "
           "0x0f, \n"
           "  0x10\n};\n\n";
    QTest::newRow("no registers")
        << 0 << "Wavepattern_len = 0u;\nuint8_t kvo_NSC_RfConfig_Wavepattern[] = \n{\n\n};\n\n";
}

void tst_CExporter::arrayLayout()
{
    QFETCH(int, count);
    QFETCH(QString, array);
    const Written written = exportC(
        Kind::Source, {{"WavePattern", countingRegisters(static_cast<size_t>(count))}}, {"WavePattern"});
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    // The leading line feed anchors the match at the start of the section's first line; on failure
    // the last 300 characters are printed.
    QVERIFY2(written.text.endsWith("\nconst uint8_t kvo_NSC_RfConfig_" + array),
             qPrintable(written.text.right(300)));
}

// Keys are printed in key order, not row order, and are padded to the longest key before " : ".
// For example, with keys a and abc, "a" gets two blanks of padding and prints as "a   : 1".
void tst_CExporter::metadataComment_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QString>("comment");
    QTest::newRow("none") << QStringList{} << "/**\n    BUILD-META-DATA\n*/";
    QTest::newRow("colons line up after the longest key")
        << QStringList{"abc", "2", "a", "1"} << "/**\n    BUILD-META-DATA\n    a   : 1\n    abc : 2\n*/";
    QTest::newRow("value with blanks and colons")
        << QStringList{"Date/Time", "2024-05-01 10:00:00"}
        << "/**\n    BUILD-META-DATA\n    Date/Time : 2024-05-01 10:00:00\n*/";
}

void tst_CExporter::metadataComment()
{
    QFETCH(QStringList, pairs);
    QFETCH(QString, comment);
    MetaData metaData;
    // Each row alternates key and value; the condition i + 1 < size ignores an odd trailing entry.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        metaData[pairs[i].toStdString()] = pairs[i + 1].toStdString();
    for (const Kind kind : {Kind::Source, Kind::Header}) {
        const QString text = afterLicence(exportC(kind, {}, {}, metaData).text);
        QCOMPARE(text.left(comment.size()), comment);
    }
}

// Only paths holding characters that could break the comment are escaped: a star becomes %2A, CR
// becomes %0D, LF becomes %0A and a percent sign becomes %25, and the value then starts with "^".
// "Input file" is padded to 19, the length of "Config Tool version". For example, "100%25 ^x*"
// becomes "100%2525 ^x%2A".
void tst_CExporter::anyPathCompilesAndReadsBack_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("line"); // the path's line in the metadata comment
    const QString key = QStringLiteral("    Input file          :");
    QTest::newRow("ordinary path") << "/home/lab/projects/reader board.vltmox"
                                   << key + " /home/lab/projects/reader board.vltmox";
    QTest::newRow("Windows path") << R"(C:\Users\lab\new\proj.vltmox)"
                                  << key + R"( C:\Users\lab\new\proj.vltmox)";
    QTest::newRow("folder ending in a star")
        << "/home/lab/x*/proj.vltmox" << key + "^ /home/lab/x%2A/proj.vltmox";
    QTest::newRow("folder starting with a star")
        << "/home/lab/*x/proj.vltmox" << key + "^ /home/lab/%2Ax/proj.vltmox";
    // An unescaped line feed would start a line shaped like another Date/Time pair; the read-back
    // check below requires exactly the three pairs.
    QTest::newRow("line feed") << "/home/lab/a\nDate/Time: 1999-12-31 23:59:59/proj.vltmox"
                               << key + "^ /home/lab/a%0ADate/Time: 1999-12-31 23:59:59/proj.vltmox";
    QTest::newRow("carriage return and line feed")
        << "/home/lab/a\r\nb: c/proj.vltmox" << key + "^ /home/lab/a%0D%0Ab: c/proj.vltmox";
    QTest::newRow("lone carriage return")
        << "/home/lab/a\rb/proj.vltmox" << key + "^ /home/lab/a%0Db/proj.vltmox";
    QTest::newRow("line feed after a backslash")
        << "C:\\Users\\lab\\a\\\nb.vltmox" << key + "^ C:\\Users\\lab\\a\\%0Ab.vltmox";
    QTest::newRow("percent and caret beside a comment end")
        << "/home/lab/100%25 ^x*/proj.vltmox" << key + "^ /home/lab/100%2525 ^x%2A/proj.vltmox";
}

// Whatever the project's path holds, both files compile and the source reads back with the same
// metadata: nothing lost, nothing made up.
void tst_CExporter::anyPathCompilesAndReadsBack()
{
    QFETCH(QString, path);
    QFETCH(QString, line);
    // The shipped default image fills every section, so the generated files hold the full layout.
    Parsed defaults = parse(readFile(resourcePath(QStringLiteral("defaults-MOX.dat"))), shippedMapping());
    QVERIFY(defaults.ok);
    const std::vector<std::string> sections = defaults.parser->sections();
    const DatModel image = *defaults.parser->moveDataModel();
    const MetaData metaData{{"Config Tool version", "1.5.0"},
                            {"Date/Time", "2024-03-05 07:08:09"},
                            {"Input file", path.toStdString()}};
    // The folder is removed when it goes out of scope. The file names match the #include in
    // SOURCE_PREAMBLE, so the source and the header sit side by side.
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString sourceFile = folder.filePath(QStringLiteral("kvo_NSC_RfConfigVal.c"));
    const QString headerFile = folder.filePath(QStringLiteral("kvo_NSC_RfConfigVal.h"));
    QString source;
    for (const Kind kind : {Kind::Source, Kind::Header}) {
        const Written written = exportC(kind, image, sections, metaData);
        QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
        QFile file(kind == Kind::Source ? sourceFile : headerFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(written.text.toUtf8()) > 0);
        if (kind == Kind::Source)
            source = written.text;
    }

    // The parser reads the generated C source with the shipped mapping. Metadata and registers are
    // compared as text lists so that a mismatch names the entry.
    Parsed readBack = parse(source.toStdString(), shippedMapping());
    QVERIFY(readBack.ok);
    QCOMPARE(pairs(readBack.parser->moveMetaData()), pairs(metaData));
    QCOMPARE(valueTexts(*readBack.parser->moveDataModel()), valueTexts(image));

    // An empty result means no compiler was found, so the syntax checks are left out.
    const QString compiler = systemCCompiler();
    if (!compiler.isEmpty()) {
        for (const QString &file : {sourceFile, headerFile}) {
            const QString errors = cSyntaxErrors(compiler, file);
            QVERIFY2(errors.isEmpty(), qPrintable(file + ":\n" + errors));
        }
    }
    // The path's line ends the comment, as the last pair in key order.
    QVERIFY2(source.contains('\n' + line + "\n*/"), qPrintable(source.mid(source.indexOf("/**"), 200)));
    // QSKIP comes last, so the read-back and comment checks above still run before the test is
    // marked skipped.
    if (compiler.isEmpty())
        QSKIP("no C compiler is installed: the source was read back but nothing was compiled");
}

// The minor version is written in decimal with a u suffix, even when negative, while the major
// version is written in hex.
void tst_CExporter::versionLines_data()
{
    QTest::addColumn<int>("minorVersion");
    QTest::addColumn<QString>("minorLine");
    QTest::newRow("minor 0") << 0 << "const uint8_t kvo_NSC_RfConfig_Version_Minor = 0u;";
    QTest::newRow("minor 10 in decimal") << 10 << "const uint8_t kvo_NSC_RfConfig_Version_Minor = 10u;";
    QTest::newRow("minor 12 in decimal") << 12 << "const uint8_t kvo_NSC_RfConfig_Version_Minor = 12u;";
    QTest::newRow("negative minor") << -3 << "const uint8_t kvo_NSC_RfConfig_Version_Minor = -3u;";
}

void tst_CExporter::versionLines()
{
    QFETCH(int, minorVersion);
    QFETCH(QString, minorLine);
    // With no sections, the text must end right after the minor line.
    const Written written = exportC(Kind::Source, {}, {}, {}, 41, minorVersion);
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    QVERIFY(written.text.endsWith(
        SOURCE_PREAMBLE + "const uint8_t kvo_NSC_RfConfig_Version_Major = 0x29u;\n\n" + minorLine + "\n"));
}

// Only the listen sections are wrapped in the KVO_DISABLE_LISTEN_MODE guard, in both files. These
// rows also pin the short names, such as RegsPollV_026 becoming PollV26_5.
void tst_CExporter::listenSwitch_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("listen A 212") << "RegsListenA_212"
                                  << "ListenA212" << true;
    QTest::newRow("common listen") << "RegsListen"
                                   << "Listen" << true;
    QTest::newRow("poll V 26.5") << "RegsPollV_026"
                                 << "PollV26_5" << false;
    QTest::newRow("misc settings") << "MiscSettings"
                                   << "Poll" << false;
    QTest::newRow("wave pattern") << "WavePattern"
                                  << "Wavepattern" << false;
}

void tst_CExporter::listenSwitch()
{
    QFETCH(QString, label);
    QFETCH(QString, shortName);
    QFETCH(bool, wrapped);
    // A single register holding 0x0000 makes the array the one byte 0x00.
    const DatModel model{{label.toStdString(), countingRegisters(1)}};
    const QString source = exportC(Kind::Source, model, {label.toStdString()}).text;
    const QString header = exportC(Kind::Header, model, {label.toStdString()}).text;
    const QString begin = QStringLiteral("#ifndef KVO_DISABLE_LISTEN_MODE\n");
    const QString end = QStringLiteral("#endif /* KVO_DISABLE_LISTEN_MODE */\n");
    const QString definitions = "const uint8_t kvo_NSC_RfConfig_" + shortName +
                                "_len = 1u;\nuint8_t kvo_NSC_RfConfig_" + shortName +
                                "[] = \n{\n  0x00\n};\n";
    const QString declarations = "extern const uint8_t kvo_NSC_RfConfig_" + shortName +
                                 "_len;\nextern uint8_t kvo_NSC_RfConfig_" + shortName + "[];\n";
    // The text "0u;" ends the minor line, so the section must follow it directly. The source then
    // ends with one blank line, and the header ends with its guard.
    QVERIFY2(source.endsWith("0u;\n\n" + (wrapped ? begin + definitions + end : definitions) + "\n"),
             qPrintable(source.right(200)));
    QVERIFY2(header.endsWith("Minor;\n\n" + (wrapped ? begin + declarations + end : declarations) +
                             "\n#endif /* Guard */"),
             qPrintable(header.right(200)));
}

// Version 40 is refused; a value above one byte, including 0xFFFFFFFF, is refused with its own
// text in the message; a label without a short name, or one missing from the model, gets the
// section message.
void tst_CExporter::rejectsImage_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("modelLabel");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("version 40") << 40 << "WavePattern"
                                << "WavePattern"
                                << "0x0000"
                                << "The .c/.h file version is not supported by the exporter";
    QTest::newRow("value above a byte")
        << 41 << "WavePattern"
        << "WavePattern"
        << "0x0100"
        << "Register length not supported by CExporter for .c/.h version - 0x0100";
    QTest::newRow("negative value")
        << 41 << "WavePattern"
        << "WavePattern"
        << "0xFFFFFFFF"
        << "Register length not supported by CExporter for .c/.h version - 0xFFFFFFFF";
    QTest::newRow("label without short name") << 41 << "Extra"
                                              << "Extra"
                                              << "0x0000"
                                              << "Section name not existent in used DatModel";
    QTest::newRow("label the model lacks") << 41 << "WavePattern"
                                           << "RegsListen"
                                           << "0x0000"
                                           << "Section name not existent in used DatModel";
}

void tst_CExporter::rejectsImage()
{
    QFETCH(int, version);
    QFETCH(QString, modelLabel);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // A good section first: the section text is all or nothing.
    const DatModel model{{"MiscSettings", countingRegisters(2)},
                         {modelLabel.toStdString(), registers({value.toStdString()})}};
    // This is true for the two rows whose error comes from a register value rather than from the
    // version or the label.
    const bool lengthMessage = value != "0x0000";
    for (const Kind kind : {Kind::Source, Kind::Header}) {
        if (kind == Kind::Header && lengthMessage)
            continue; // the header holds no values
        const Written written = exportC(kind, model, {"MiscSettings", label.toStdString()}, {}, version);
        QCOMPARE(written.error, message);
        // Not even the valid MiscSettings section, which comes first, reaches the stream.
        QVERIFY(!written.text.contains(QStringLiteral("_len")));
        // With version 41, both version lines are already written before the section error is
        // thrown.
        if (version == 41)
            QVERIFY(written.text.contains(QStringLiteral("kvo_NSC_RfConfig_Version_M")));
    }
}

void tst_CExporter::noOutputStream()
{
    CExporter exporter(false, 41, 0, std::make_unique<DatModel>());
    try {
        // A null stream must be refused with std::invalid_argument rather than written to.
        exporter.doExport(nullptr, {}, {});
        QFAIL("exported without a stream");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Parameter output must not be nullptr"));
    }
}

void tst_CExporter::writeFailureIsReported()
{
    // FailingBuffer refuses every write, so the export must throw this message rather than return
    // as if it had written the data.
    CExporter exporter(false, 41, 0,
                       std::make_unique<DatModel>(DatModel{{"WavePattern", countingRegisters(32)}}));
    try {
        exporter.doExport(std::make_unique<FailingStream>(), {"WavePattern"}, {});
        QFAIL("a failed write passed as written");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Writing the .c/.h file failed"));
    }
}

// No application object is created, because these tests use no widgets.
QTEST_APPLESS_MAIN(tst_CExporter)
#include "tst_CExporter.moc"

/*
 * Tests writeRfCFiles, which writes a C source and header pair into a folder. The source's
 * registers must read back through kvo::conv::Parser with the shipped mapping exactly as
 * writeRFDatFile's DAT file does, and its metadata comment must survive any project path and still
 * compile. The failure tests cover a missing folder, a read-only folder, a full disk, a failed
 * conversion, a special file in a target's place and a failed flush or close. In each, the call
 * must return false with errorText naming the file and the reason, and any old pair must stay byte
 * for byte with no leftover files. m_config and m_output come from the rfwritertest::RfWriterTest
 * fixture.
 */
#include "model/KvoRfCFilesWriter.h"
#include "model/KvoRfDatWriter.h"

#include "conv/Parser.h"

#include "RfWriterFixtures.h"
#include "support/CCompiler.h"
#include "support/DiskFault.h"

#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sstream>

using namespace kvo::model;
using namespace kvo::model::writers;

namespace {

// The two file names the writer gives its pair inside the target folder.
const QString SOURCE = QStringLiteral("kvo_NSC_RfConfigVal.c");
const QString HEADER = QStringLiteral("kvo_NSC_RfConfigVal.h");

// "label::name=value" of every register of a register file read with the shipped mapping.
QStringList registersOf(const QByteArray &file)
{
    // The mapping from the resources folder turns either file's sections into labelled registers,
    // so a source and a DAT file can be compared in the same terms.
    const QByteArray mapping = readFile(QStringLiteral(KVO_RESOURCES_DIR "/data/dat-mapping-MOX.json"));
    kvo::conv::Parser parser(std::make_unique<std::istringstream>(file.toStdString()),
                             std::make_unique<std::istringstream>(mapping.toStdString()));
    // An empty list on a parse failure makes the later comparisons and the size check fail, and no
    // partial list is compared.
    if (!parser.generate())
        return {};
    const std::unique_ptr<kvo::conv::DatModel> model = parser.moveDataModel();
    QStringList texts;
    // Labels and their entries are listed in the model's own order; only the first pair of each
    // entry is taken as the register's name and value.
    for (const auto &[label, registers] : *model) {
        for (const auto &entry : registers)
            texts << QString::fromStdString(label + "::" + entry.begin()->first + "=" +
                                            entry.begin()->second);
    }
    return texts;
}

// Keeps the metadata's iteration order, so two results compare equal only if the pairs come back
// in the same order.
QStringList pairsOf(const kvo::conv::MetaData &metaData)
{
    QStringList texts;
    for (const auto &[key, value] : metaData)
        texts << QString::fromStdString(key + "=" + value);
    return texts;
}

} // namespace

class tst_KvoRfCFilesWriter : public rfwritertest::RfWriterTest
{
    Q_OBJECT
private slots:
    void pairReadsBackAsTheDatFile();
    void anyProjectPathCompiles_data();
    void anyProjectPathCompiles();
    void sourceCannotBeCreated_data();
    void sourceCannotBeCreated();
    void fullDiskKeepsOldPair();
    void failedExportKeepsOldPair();
    void writesWhereLinksPoint();
    void specialTargetKeepsOldPair_data();
    void specialTargetKeepsOldPair();
    void diskFailureKeepsOldPair_data();
    void diskFailureKeepsOldPair();
};

void tst_KvoRfCFilesWriter::pairReadsBackAsTheDatFile()
{
    QString errorText;
    // The metadata pair "build"/"7" should appear in the source as ": 7" after the BUILD-META-DATA
    // marker.
    QVERIFY2(writeRfCFiles(*m_config, m_output->path(), errorText, {{"build", "7"}}), qPrintable(errorText));
    QVERIFY2(writeRFDatFile(*m_config, m_output->filePath("NSC_RF_CONFIG.dat"), errorText, {}),
             qPrintable(errorText));

    const QStringList fromDat = registersOf(readFile(m_output->filePath("NSC_RF_CONFIG.dat")));
    // 739 pins the register count of the default project, so a source that dropped or added
    // sections cannot match by accident.
    QCOMPARE(fromDat.size(), 739);
    QCOMPARE(registersOf(readFile(m_output->filePath(SOURCE))), fromDat);
    QVERIFY(fromDat.contains("RegsPollA_106::CL_DRX_RD_TH0_REG=0x0034"));

    const QByteArray source = readFile(m_output->filePath(SOURCE));
    const QByteArray header = readFile(m_output->filePath(HEADER));
    QVERIFY(source.contains("#include \"kvo_NSC_RfConfigVal.h\""));
    QVERIFY(source.contains("BUILD-META-DATA"));
    QVERIFY(source.contains(": 7"));
    QVERIFY(header.contains("#define KVO_NSC_RFCONFIGVAL_H"));
    QVERIFY(header.contains("extern const uint8_t kvo_NSC_RfConfig_Version_Major;"));
    // Only the three written files are present: no temporary file is left beside them.
    QCOMPARE(QDir(m_output->path()).entryList(QDir::Files),
             (QStringList{SOURCE, HEADER, "NSC_RF_CONFIG.dat"}));
}

void tst_KvoRfCFilesWriter::anyProjectPathCompiles_data()
{
    QTest::addColumn<QString>("project"); // relative to the output folder
    QTest::newRow("ordinary path") << "projects/reader board.vltmox";
    QTest::newRow("every character a comment line cannot hold") << "x*/*y\r\nDate/Time: now\rz\n/proj.vltmox";
}

// The project's path goes into both files' metadata comment: they compile, and the source reads
// back with the metadata as it was given.
void tst_KvoRfCFilesWriter::anyProjectPathCompiles()
{
    QFETCH(QString, project);
    // The "Input file" value is the absolute path built from the output folder.
    const kvo::conv::MetaData metaData{{"Config Tool version", "1.5.0"},
                                       {"Date/Time", "2024-03-05 07:08:09"},
                                       {"Input file", m_output->filePath(project).toStdString()}};
    QString errorText;
    QVERIFY2(writeRfCFiles(*m_config, m_output->path(), errorText, metaData), qPrintable(errorText));

    const QByteArray source = readFile(m_output->filePath(SOURCE));
    // No mapping is given: only the metadata is read back from the source here.
    kvo::conv::Parser parser(std::make_unique<std::istringstream>(source.toStdString()), nullptr);
    QVERIFY(parser.generate());
    QCOMPARE(pairsOf(parser.moveMetaData()), pairsOf(metaData));

    const QString compiler = systemCCompiler();
    // The read-back check above still counts when no compiler is found.
    if (compiler.isEmpty())
        QSKIP("no C compiler is installed: the source was read back but nothing was compiled");
    for (const QString &name : {SOURCE, HEADER}) {
        // cSyntaxErrors returns the compiler's messages, empty when the file compiled.
        const QString errors = cSyntaxErrors(compiler, m_output->filePath(name));
        QVERIFY2(errors.isEmpty(), qPrintable(name + ":\n" + errors));
    }
}

void tst_KvoRfCFilesWriter::sourceCannotBeCreated_data()
{
    QTest::addColumn<QString>("folder"); // relative to the output folder
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("obstacle");
    // A target folder that does not exist gives ENOENT when the source is created.
    QTest::newRow("folder does not exist") << "nowhere" << ENOENT << "";
    // A folder named like the source gives EISDIR.
    QTest::newRow("a folder in the source's place") << "." << EISDIR << "source is a folder";
    // Removing write permission from the output folder gives EACCES.
    QTest::newRow("read-only folder") << "." << EACCES << "read-only folder";
}

void tst_KvoRfCFilesWriter::sourceCannotBeCreated()
{
    QFETCH(QString, folder);
    QFETCH(int, reason);
    QFETCH(QString, obstacle);
    // cleanPath drops the trailing "." so the path matches the one the writer reports.
    const QString target = QDir::cleanPath(m_output->filePath(folder));
    if (obstacle == "source is a folder")
        QVERIFY(QDir(target).mkdir(SOURCE));
    QString errorText;
    if (obstacle == "read-only folder") {
        bool obeyed = false;
        // Read and search permission stay so the folder can still be listed and the test can
        // restore it.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner));
        {
            // Only while this guard is active are permissions enforced; when isActive() is false
            // nothing is written, and the row is skipped below.
            ObeyFilePermissions obey;
            obeyed = obey.isActive();
            if (obeyed)
                QVERIFY(!writeRfCFiles(*m_config, target, errorText, {}));
        }
        // Write permission is restored before any skip, so the fixture can still remove the
        // folder.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (!obeyed)
            QSKIP("root cannot give up its file access rights here, so no folder is read-only for it");
    } else {
        QVERIFY(!writeRfCFiles(*m_config, target, errorText, {}));
    }
    // Qt words some of these in English in any locale.
    QCOMPARE(errorText, "Failed to create file: " + QDir(target).filePath(SOURCE) + " (" +
                            qt_error_string(reason) + ')');
    // The header is not created when the source could not be.
    QVERIFY(!QFileInfo::exists(QDir(target).filePath(HEADER)));
}

// A disk that takes no more: the box says why, and the old pair stays.
void tst_KvoRfCFilesWriter::fullDiskKeepsOldPair()
{
    QVERIFY(writeFile(m_output->filePath(SOURCE), "old source"));
    QVERIFY(writeFile(m_output->filePath(HEADER), "old header"));
    QString errorText;
    {
        // The full disk lasts only for this scope, so the checks below read the files normally.
        const FullDisk disk;
        QVERIFY(disk.isSet());
        QVERIFY(!writeRfCFiles(*m_config, m_output->path(), errorText, {}));
    }
    // A write refused by the size limit is reported through EFBIG's system text.
    QCOMPARE(errorText, "Export failed for: " + m_output->filePath(SOURCE) + " (" +
                            QString::fromLocal8Bit(strerror(EFBIG)) + ')');
    QCOMPARE(readFile(m_output->filePath(SOURCE)), QByteArray("old source"));
    QCOMPARE(readFile(m_output->filePath(HEADER)), QByteArray("old header"));
    // Only the old pair remains: no partly written file or temporary is left.
    QCOMPARE(QDir(m_output->path()).entryList(QDir::Files), (QStringList{SOURCE, HEADER}));
}

// Neither file is replaced unless both converted.
void tst_KvoRfCFilesWriter::failedExportKeepsOldPair()
{
    QVERIFY(writeFile(m_output->filePath(SOURCE), "old source"));
    QVERIFY(writeFile(m_output->filePath(HEADER), "old header"));
    // The defaults resource points at a path that does not exist, so conversion fails before
    // either file is replaced.
    ConversionResources resources = ConversionResources::ofThisLine();
    resources.defaults = QStringLiteral(":/data/missing");
    QString errorText;
    QVERIFY(!writeRfCFiles(*m_config, m_output->path(), errorText, {}, resources));
    // The converter's own message follows the file name on a new line.
    QCOMPARE(errorText, "Export failed for: " + m_output->filePath(SOURCE) + "\nFailed to read defaults");
    QCOMPARE(readFile(m_output->filePath(SOURCE)), QByteArray("old source"));
    QCOMPARE(readFile(m_output->filePath(HEADER)), QByteArray("old header"));
    QCOMPARE(QDir(m_output->path()).entryList(QDir::Files), (QStringList{SOURCE, HEADER}));
}

// Files kept elsewhere and linked into the export folder, the header's not made yet: both are
// written where the links point, and the links stay.
void tst_KvoRfCFilesWriter::writesWhereLinksPoint()
{
    QVERIFY(QDir(m_output->path()).mkdir("kept"));
    QVERIFY(writeFile(m_output->filePath("kept/" + SOURCE), "old source"));
    const QString folder = m_output->filePath("export");
    QVERIFY(QDir(m_output->path()).mkdir("export"));
    // Relative links into "kept"; the header's link dangles because its target does not exist yet.
    for (const QString &name : {SOURCE, HEADER})
        QVERIFY(QFile::link("../kept/" + name, folder + '/' + name));
    QString errorText;
    QVERIFY2(writeRfCFiles(*m_config, folder, errorText, {}), qPrintable(errorText));
    // The array name shows that the new content reached the linked-to source.
    QVERIFY(readFile(m_output->filePath("kept/" + SOURCE)).contains("kvo_NSC_RfConfig_PollA106[]"));
    QVERIFY(readFile(m_output->filePath("kept/" + HEADER)).contains("#define KVO_NSC_RFCONFIGVAL_H"));
    QVERIFY(QFileInfo(folder + '/' + SOURCE).isSymLink());
    QVERIFY(QFileInfo(folder + '/' + HEADER).isSymLink());
    // Nothing besides the two files was made in the folder the links point to.
    QCOMPARE(QDir(m_output->filePath("kept")).entryList(QDir::Files), (QStringList{SOURCE, HEADER}));
}

void tst_KvoRfCFilesWriter::specialTargetKeepsOldPair_data()
{
    QTest::addColumn<QString>("special"); // the file that is none
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("source is a FIFO") << SOURCE << "fifo" << false;
    QTest::newRow("header is a socket") << HEADER << "socket" << false;
    QTest::newRow("header links to a device") << HEADER << "device" << true;
}

// A FIFO, a socket or a device node in the place of either file stays, and neither file is
// written: the box names the file and why.
void tst_KvoRfCFilesWriter::specialTargetKeepsOldPair()
{
    QFETCH(QString, special);
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    // The file that is not special holds old content, to show it is not replaced either.
    const QString other = special == SOURCE ? HEADER : SOURCE;
    QVERIFY(writeFile(m_output->filePath(other), "old file"));
    // Through a link, the special node is named "node" and the target's name becomes a symbolic
    // link to it.
    const QString node = m_output->filePath(throughLink ? QStringLiteral("node") : special);
    // makeSpecialFile reports false when the node cannot be made, as with a device node made
    // without root.
    if (!makeSpecialFile(node, kind))
        QSKIP(qPrintable("no " + kind + " can be made here (a device node needs root)"));
    // The node's file type is recorded so the check below can show it was neither replaced nor
    // turned into a regular file.
    const mode_t type = fileType(node);
    if (throughLink)
        QVERIFY(QFile::link(node, m_output->filePath(special)));

    QString errorText;
    QVERIFY(!writeRfCFiles(*m_config, m_output->path(), errorText, {}));
    // The same message appears whether the special file is in place or reached through a link.
    QCOMPARE(errorText,
             "Failed to create file: " + m_output->filePath(special) + " (it is not a regular file)");
    QCOMPARE(fileType(node), type);
    QCOMPARE(readFile(m_output->filePath(other)), QByteArray("old file"));
    QStringList expected{SOURCE, HEADER};
    if (throughLink)
        expected.append("node");
    // Hidden and System are included so special files and hidden temporaries are listed too.
    QCOMPARE(QDir(m_output->path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             expected);
}

void tst_KvoRfCFilesWriter::diskFailureKeepsOldPair_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<DiskFault::Call>("call");
    // The flush of the first file written fails.
    QTest::newRow("source at the flush") << SOURCE << DiskFault::Call::Sync;
    QTest::newRow("header at the flush") << HEADER << DiskFault::Call::Sync;
    // The header fails at its close, after its data was written.
    QTest::newRow("header at the close") << HEADER << DiskFault::Call::Close;
}

// Neither file is replaced unless both are on the disk.
void tst_KvoRfCFilesWriter::diskFailureKeepsOldPair()
{
    QFETCH(QString, failing);
    QFETCH(DiskFault::Call, call);
    QVERIFY(writeFile(m_output->filePath(SOURCE), "old source"));
    QVERIFY(writeFile(m_output->filePath(HEADER), "old header"));
    QString errorText;
    {
        // The source is written first; the new files have no names the fault could tell them by.
        const DiskFault disk(m_output->path() + '/', call, EIO, failing == HEADER ? 1 : 0);
        QVERIFY(!writeRfCFiles(*m_config, m_output->path(), errorText, {}));
        // Exactly one call failed, so the error comes from that call alone.
        QCOMPARE(disk.failures(), 1);
    }
    // The message names the final file name of the failing file, not any temporary.
    QCOMPARE(errorText, "Failed to write file: " + m_output->filePath(failing) + " (" +
                            QString::fromLocal8Bit(strerror(EIO)) + ')');
    QCOMPARE(readFile(m_output->filePath(SOURCE)), QByteArray("old source"));
    QCOMPARE(readFile(m_output->filePath(HEADER)), QByteArray("old header"));
    QCOMPARE(QDir(m_output->path()).entryList(QDir::Files), (QStringList{SOURCE, HEADER}));
}

QTEST_GUILESS_MAIN(tst_KvoRfCFilesWriter)
#include "tst_KvoRfCFilesWriter.moc"

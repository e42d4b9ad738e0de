#include "model/AtomicFileWriter.h"

#include "model/FileFixtures.h"
#include "support/DiskFault.h"
#include "support/RenameHold.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>

using kvo::model::AtomicFileWriter;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

// What a save relies on besides the all-or-nothing write, which the project file and register
// file tests show: the replaced file's permissions and links, nothing left behind, saves of one
// file that meet, and what a save must not replace.
class tst_AtomicFileWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void permissions_data();
    void permissions();
    void nothingNamedBeforeTheCommit();
    void killedCommitLeftoverReplaced_data();
    void killedCommitLeftoverReplaced();
    void savesThatMeet();
    void saveElsewhereThatStopsIsNotAwaited();
    void leftoverThatCannotGo_data();
    void leftoverThatCannotGo();
    void fileSystemWithoutUnnamedFiles_data();
    void fileSystemWithoutUnnamedFiles();
    void writesThroughLink();
    void writesWhereDanglingLinkPoints_data();
    void writesWhereDanglingLinkPoints();
    void linkLoopRefused();
    void specialTargetRefused_data();
    void specialTargetRefused();
    void readOnlyTargetKept();
    void abandonedWriteLeavesNothing();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_AtomicFileWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_AtomicFileWriter::permissions_data()
{
    QTest::addColumn<bool>("unnamed"); // false: a file system that makes no unnamed files
    QTest::addColumn<int>("existing"); // 0: no file yet
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("expected");
    for (const bool unnamed : {true, false}) {
        const char *way = unnamed ? "unnamed" : "named";
        QTest::addRow("%s, new file: what the umask leaves", way) << unnamed << 0 << 022 << 0644;
        QTest::addRow("%s, new file, stricter umask", way) << unnamed << 0 << 077 << 0600;
        QTest::addRow("%s, replaced file keeps its own", way) << unnamed << 0640 << 022 << 0640;
        QTest::addRow("%s, replaced file keeps more than the umask leaves", way)
            << unnamed << 0666 << 022 << 0666;
    }
}

void tst_AtomicFileWriter::permissions()
{
    QFETCH(bool, unnamed);
    QFETCH(int, existing);
    QFETCH(int, umask);
    QFETCH(int, expected);
    const QString target = path("project.vltmox");
    if (existing != 0) {
        QVERIFY(writeFile(target, "old"));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(existing)), 0);
    }
    std::unique_ptr<DiskFault> noUnnamedFiles;
    if (!unnamed)
        noUnnamedFiles =
            std::make_unique<DiskFault>(m_dir->path() + '/', DiskFault::Call::OpenUnnamed, EOPNOTSUPP);
    const mode_t previous = ::umask(mode_t(umask));
    AtomicFileWriter file(target);
    const bool written = file.open() && file.write("new") && file.commit();
    ::umask(previous);
    QVERIFY2(written, qPrintable(file.errorString()));
    if (noUnnamedFiles)
        QCOMPARE(noUnnamedFiles->failures(), 1);
    QCOMPARE(readFile(target), QByteArray("new"));
    QCOMPARE(int(modeOf(target)), expected);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
}

// A process killed while it saves leaves no file beside the target: the new file has no name
// until the commit links it, just before it renames it over the target.
void tst_AtomicFileWriter::nothingNamedBeforeTheCommit()
{
    const QString target = path("project.vltmox");
    QVERIFY(writeFile(target, "old"));
    AtomicFileWriter file(target);
    QVERIFY(file.open() && file.write("new"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
    QVERIFY(file.finish());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
    QCOMPARE(readFile(target), QByteArray("old"));
    QVERIFY(file.commit());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
    QCOMPARE(readFile(target), QByteArray("new"));
}

void tst_AtomicFileWriter::killedCommitLeftoverReplaced_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("replacing the target") << true;
    QTest::newRow("new target") << false;
}

// A save killed between naming its new file and the rename leaves that one file; the next save
// of the same target takes it over, so such files never pile up.
void tst_AtomicFileWriter::killedCommitLeftoverReplaced()
{
    QFETCH(bool, targetExists);
    const QString target = path("project.vltmox");
    if (targetExists)
        QVERIFY(writeFile(target, "old"));
    QVERIFY(writeFile(path("project.vltmox.kvo-saving"), "killed"));
    for (const QByteArray &bytes : {QByteArray("new"), QByteArray("newer")}) {
        AtomicFileWriter file(target);
        QVERIFY2(file.open() && file.write(bytes) && file.commit(), qPrintable(file.errorString()));
        QCOMPARE(readFile(target), bytes);
    }
    // A new target is made by the link itself; the save that replaces it takes the leftover over.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
}

// Two saves of one file that meet, as two windows or the tool and a script make them: the first is
// held between naming its new file and the rename while the second saves. Neither fails; each had
// its bytes in place when it was told "saved", and the later rename is what stays.
void tst_AtomicFileWriter::savesThatMeet()
{
    const QString target = path("project.vltmox");
    QVERIFY(writeFile(target, "old"));
    bool firstSaved = false;
    QString firstError;
    std::jthread first;
    {
        RenameHold hold(target);
        first = std::jthread([&] {
            AtomicFileWriter file(target);
            firstSaved = file.open() && file.write("first") && file.commit();
            firstError = file.errorString();
        });
        QVERIFY(hold.waitHeld(10000));

        AtomicFileWriter second(target);
        const bool secondSaved = second.open() && second.write("second") && second.commit();
        const QByteArray afterSecond = readFile(target);
        hold.release();
        first.join();
        QVERIFY2(secondSaved, qPrintable(second.errorString()));
        QCOMPARE(afterSecond, QByteArray("second"));
    }
    QVERIFY2(firstSaved, qPrintable(firstError));
    QCOMPARE(readFile(target), QByteArray("first"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
}

// Another process's save that stops between naming its new file and the rename (a debugger, a
// stopped job) holds the target's folder. A save meanwhile waits a moment, not for good: it goes
// through under a name of its own and leaves the other's new file to it.
void tst_AtomicFileWriter::saveElsewhereThatStopsIsNotAwaited()
{
    const QString target = path("project.vltmox");
    const QString othersName = target + ".kvo-saving";
    QVERIFY(writeFile(target, "old"));
    const int folder =
        ::open(QFile::encodeName(m_dir->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folder >= 0);
    QCOMPARE(::flock(folder, LOCK_EX), 0);
    QVERIFY(writeFile(othersName, "other"));

    AtomicFileWriter file(target);
    const bool saved = file.open() && file.write("new") && file.commit();
    const QByteArray afterSave = readFile(target);
    const QByteArray othersFile = readFile(othersName);
    // The other save goes on.
    const bool othersRenamed =
        ::rename(QFile::encodeName(othersName).constData(), QFile::encodeName(target).constData()) == 0;
    ::close(folder);
    QVERIFY2(saved, qPrintable(file.errorString()));
    QCOMPARE(afterSave, QByteArray("new"));
    QCOMPARE(othersFile, QByteArray("other"));
    QVERIFY(othersRenamed);
    QCOMPARE(readFile(target), QByteArray("other"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
}

void tst_AtomicFileWriter::leftoverThatCannotGo_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a folder of that name") << "folder";
    // What another user's killed save leaves in /tmp.
    QTest::newRow("another user's file in a shared folder") << "other user";
}

// A name where a killed save would leave its new file, which this save cannot remove: the save
// goes through all the same, under a name of its own, and the name stays.
void tst_AtomicFileWriter::leftoverThatCannotGo()
{
    QFETCH(QString, obstacle);
    QString folder = m_dir->path();
    if (obstacle == "other user") {
        // A shared folder as /tmp is, owned by someone else: only a file's owner may remove it.
        folder = path("shared");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    }
    const QString target = folder + "/project.vltmox";
    const QString leftover = target + ".kvo-saving";
    QVERIFY(writeFile(target, "old"));
    if (obstacle == "folder") {
        QVERIFY(QDir().mkpath(leftover));
    } else {
        QVERIFY(writeFile(leftover, "another user's"));
        constexpr uid_t NOBODY = 65534;
        if (::chown(QFile::encodeName(leftover).constData(), NOBODY, NOBODY) != 0 ||
            ::chown(QFile::encodeName(folder).constData(), NOBODY, NOBODY) != 0)
            QSKIP("only root can make another user's file here");
    }

    bool saved = false;
    QString error;
    {
        ObeyFilePermissions obey;
        if (obstacle == "other user" && !obey.isActive())
            QSKIP("root cannot give up its right to remove any file here");
        AtomicFileWriter file(target);
        saved = file.open() && file.write("new") && file.commit();
        error = file.errorString();
    }
    QVERIFY2(saved, qPrintable(error));
    QCOMPARE(readFile(target), QByteArray("new"));
    if (obstacle == "folder")
        QVERIFY(QFileInfo(leftover).isDir());
    else
        QCOMPARE(readFile(leftover), QByteArray("another user's"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{"project.vltmox", "project.vltmox.kvo-saving"}));
}

void tst_AtomicFileWriter::fileSystemWithoutUnnamedFiles_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("saved");
    // What file systems without them answer, and kernels that do not know the flag.
    QTest::newRow("not supported") << EOPNOTSUPP << true;
    QTest::newRow("taken for a folder") << EISDIR << true;
    QTest::newRow("invalid") << EINVAL << true;
    // Not a question of support: the named file would fail the same way.
    QTest::newRow("folder refuses") << EACCES << false;
    QTest::newRow("read-only file system") << EROFS << false;
}

// Where the file system makes no unnamed files the save goes the named way, and what is left of
// an abandoned one is removed all the same.
void tst_AtomicFileWriter::fileSystemWithoutUnnamedFiles()
{
    QFETCH(int, error);
    QFETCH(bool, saved);
    const QString target = path("project.vltmox");
    QVERIFY(writeFile(target, "old"));
    {
        const DiskFault disk(m_dir->path() + '/', DiskFault::Call::OpenUnnamed, error);
        AtomicFileWriter file(target);
        QCOMPARE(file.open() && file.write("new") && file.commit(), saved);
        QCOMPARE(disk.failures(), 1);
        if (!saved) {
            QCOMPARE(file.error(), error);
            QVERIFY(file.folderRefused());
        }
        AtomicFileWriter abandoned(target);
        QCOMPARE(abandoned.open() && abandoned.write("abandoned") && abandoned.finish(), saved);
    }
    QCOMPARE(readFile(target), saved ? QByteArray("new") : QByteArray("old"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
}

// Saving through a link replaces the file it names; the link stays a link.
void tst_AtomicFileWriter::writesThroughLink()
{
    QVERIFY(QDir().mkpath(path("real")));
    const QString real = path("real/project.vltmox");
    QVERIFY(writeFile(real, "old"));
    const QString link = path("link.vltmox");
    QVERIFY(QFile::link(real, link));

    AtomicFileWriter file(link);
    QVERIFY(file.open() && file.write("new") && file.commit());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(real), QByteArray("new"));
    QCOMPARE(QDir(path("real")).entryList(QDir::Files), QStringList{"project.vltmox"});
}

void tst_AtomicFileWriter::writesWhereDanglingLinkPoints_data()
{
    // Links made in order: "name -> content", with the names relative to the test's folder.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("written"); // relative to the test's folder
    QTest::newRow("absolute") << QStringList{"link.vltmox -> <dir>/real/project.vltmox"}
                              << "real/project.vltmox";
    QTest::newRow("relative to the link's folder")
        << QStringList{"links/link.vltmox -> ../real/project.vltmox"} << "real/project.vltmox";
    QTest::newRow("chain") << QStringList{"link.vltmox -> second.vltmox",
                                          "second.vltmox -> real/project.vltmox"}
                           << "real/project.vltmox";
    QTest::newRow("chain through folders")
        << QStringList{"link.vltmox -> links/second.vltmox", "links/second.vltmox -> ../real/project.vltmox"}
        << "real/project.vltmox";
}

// A link to a file that does not exist yet: the save creates that file and keeps the link, as it
// writes through a link to an existing file.
void tst_AtomicFileWriter::writesWhereDanglingLinkPoints()
{
    QFETCH(QStringList, links);
    QFETCH(QString, written);
    QVERIFY(QDir().mkpath(path("real")));
    QVERIFY(QDir().mkpath(path("links")));
    for (const QString &link : std::as_const(links)) {
        const QStringList parts = link.split(QStringLiteral(" -> "));
        const QString content = QString(parts.at(1)).replace(QStringLiteral("<dir>"), m_dir->path());
        QCOMPARE(::symlink(QFile::encodeName(content).constData(),
                           QFile::encodeName(path(parts.at(0))).constData()),
                 0);
    }
    const QString first = path(links.first().section(QStringLiteral(" -> "), 0, 0));

    AtomicFileWriter file(first);
    QVERIFY2(file.open() && file.write("new") && file.commit(), qPrintable(file.errorString()));
    QCOMPARE(readFile(path(written)), QByteArray("new"));
    for (const QString &link : std::as_const(links))
        QVERIFY(QFileInfo(path(link.section(QStringLiteral(" -> "), 0, 0))).isSymLink());
    QCOMPARE(QDir(path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
}

// Links that lead round in a circle name no file; nothing is written.
void tst_AtomicFileWriter::linkLoopRefused()
{
    QVERIFY(QFile::link(path("b.vltmox"), path("a.vltmox")));
    QVERIFY(QFile::link(path("a.vltmox"), path("b.vltmox")));
    AtomicFileWriter file(path("a.vltmox"));
    QVERIFY(!file.open());
    QCOMPARE(file.error(), ELOOP);
    QVERIFY(QFileInfo(path("a.vltmox")).isSymLink());
    QVERIFY(QFileInfo(path("b.vltmox")).isSymLink());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"a.vltmox", "b.vltmox"}));
}

void tst_AtomicFileWriter::specialTargetRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");
    for (const char *kind : {"fifo", "socket", "device"}) {
        QTest::addRow("%s", kind) << kind << false;
        QTest::addRow("%s at the end of a link", kind) << kind << true;
    }
}

// A FIFO, a socket or a device node at the target stays what it is: a save puts no regular file
// in its place, and says why.
void tst_AtomicFileWriter::specialTargetRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    const QString node = path("project.vltmox");
    if (!makeSpecialFile(node, kind))
        QSKIP(qPrintable("no " + kind + " can be made here (a device node needs root)"));
    const mode_t type = fileType(node);
    const QString target = throughLink ? path("link.vltmox") : node;
    if (throughLink)
        QVERIFY(QFile::link(node, target));
    const QStringList before =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    AtomicFileWriter file(target);
    QVERIFY(!(file.open() && file.write("new") && file.commit()));
    QCOMPARE(file.errorString(), QStringLiteral("it is not a regular file"));
    QCOMPARE(fileType(node), type);
    QCOMPARE(
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        before);
}

// A file the user may not change is not replaced behind its back, though its folder would allow it.
void tst_AtomicFileWriter::readOnlyTargetKept()
{
    const QString target = path("project.vltmox");
    QVERIFY(writeFile(target, "old"));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
    bool opened = true;
    int error = 0;
    {
        ObeyFilePermissions obey;
        if (!obey.isActive())
            QSKIP("root cannot give up its file access rights here, so no file is read-only for it");
        AtomicFileWriter file(target);
        opened = file.open();
        error = file.error();
    }
    QVERIFY(!opened);
    QCOMPARE(error, EACCES);
    QCOMPARE(readFile(target), QByteArray("old"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"project.vltmox"});
}

void tst_AtomicFileWriter::abandonedWriteLeavesNothing()
{
    const QString target = path("project.vltmox");
    QVERIFY(writeFile(target, "old"));
    {
        AtomicFileWriter file(target);
        QVERIFY(file.open() && file.write("new") && file.finish());
    }
    QCOMPARE(readFile(target), QByteArray("old"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.vltmox"});
}

QTEST_GUILESS_MAIN(tst_AtomicFileWriter)
#include "tst_AtomicFileWriter.moc"

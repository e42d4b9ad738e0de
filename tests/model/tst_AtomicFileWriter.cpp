#include "model/AtomicFileWriter.h"

#include "model/FileFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>
#include <memory>

using kvo::model::AtomicFileWriter;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

// What a save relies on besides the all-or-nothing write, which the project file and register
// file tests show: the replaced file's permissions and links, and nothing left behind.
class tst_AtomicFileWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void permissions_data();
    void permissions();
    void writesThroughLink();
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
    QTest::addColumn<int>("existing"); // 0: no file yet
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("expected");
    QTest::newRow("new file: what the umask leaves") << 0 << 022 << 0644;
    QTest::newRow("new file, stricter umask") << 0 << 077 << 0600;
    QTest::newRow("replaced file keeps its own") << 0640 << 022 << 0640;
    QTest::newRow("replaced file keeps more than the umask leaves") << 0666 << 022 << 0666;
}

void tst_AtomicFileWriter::permissions()
{
    QFETCH(int, existing);
    QFETCH(int, umask);
    QFETCH(int, expected);
    const QString target = path("project.vltmox");
    if (existing != 0) {
        QVERIFY(writeFile(target, "old"));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(existing)), 0);
    }
    const mode_t previous = ::umask(mode_t(umask));
    AtomicFileWriter file(target);
    const bool written = file.open() && file.write("new") && file.commit();
    ::umask(previous);
    QVERIFY2(written, qPrintable(file.errorString()));
    QCOMPARE(readFile(target), QByteArray("new"));
    QCOMPARE(int(modeOf(target)), expected);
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

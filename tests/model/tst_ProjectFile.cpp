#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"

#include "model/FileFixtures.h"

#include <QtTest>

#include <cerrno>
#include <cstring>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>


using namespace kvo::model;

namespace {

const QString MOX = QStringLiteral("MOX");

QByteArray savedForm(const KvoConfig &config)
{
    return writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented);
}

// Root passes over file permissions; while this lives the calling thread obeys them, so a
// read-only folder is read-only here as well.
class ObeyFilePermissions
{
public:
    ObeyFilePermissions()
    {
        if (geteuid() != 0) {
            m_active = true;
            return;
        }
        if (syscall(SYS_capget, &m_header, m_data) != 0)
            return;
        m_effective = m_data[0].effective;
        m_data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = syscall(SYS_capset, &m_header, m_data) == 0;
        m_active = m_dropped;
    }
    ~ObeyFilePermissions()
    {
        if (m_dropped) {
            m_data[0].effective = m_effective;
            syscall(SYS_capset, &m_header, m_data);
        }
    }
    ObeyFilePermissions(const ObeyFilePermissions &) = delete;
    ObeyFilePermissions &operator=(const ObeyFilePermissions &) = delete;
    bool isActive() const { return m_active; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_data[2]{};
    uint32_t m_effective = 0;
    bool m_dropped = false;
    bool m_active = false;
};

} // namespace

class tst_ProjectFile : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void loadFails_data();
    void loadFails();
    void loadMarksOnlyUpgradedFiles_data();
    void loadMarksOnlyUpgradedFiles();
    void sizeLimit();
    void repeatedKeyWarns_data();
    void repeatedKeyWarns();
    void save();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ProjectFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ProjectFile::loadFails_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("no file") << QByteArray() << "Unable to open file" << QStringList{"^Can't open file"};
    QTest::newRow("not JSON") << QByteArray("{") << "Unable to read file" << QStringList{"^Can't load JSON document"};
    QTest::newRow("empty file") << QByteArray("") << "Unable to read file" << QStringList{"^Can't load JSON document"};
    QTest::newRow("reader rejects")
        << QByteArray(R"({"kvo-config": {"Diversity": "WLC"}})")
        << "earlier\nConfiguration created by a different SW variant is not supported!\n"
        << QStringList{"Json file Not supported", "^Can't parse JSON file"};
}

void tst_ProjectFile::loadFails()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(QStringList, warnings);
    const QString path = m_dir->filePath(QStringLiteral("project.vltmox"));
    if (!content.isNull())
        QVERIFY(writeFile(path, content));
    for (const QString &warning : warnings)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    QString errorText = QStringLiteral("earlier\n");
    bool upgraded = true;
    QVERIFY(!ProjectFile::load(path, errorText, MOX, upgraded, true));
    QCOMPARE(errorText, text);
    QCOMPARE(upgraded, false);
}

void tst_ProjectFile::loadMarksOnlyUpgradedFiles_data()
{
    QTest::addColumn<QString>("toolVersion");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("current") << "1.5.0" << false;
    QTest::newRow("older without upgrade") << "1.1.0" << false;
    QTest::newRow("upgraded") << "1.3.0" << true;
}

// Reading sets the values through the setters; afterwards only an upgrade counts as a change.
void tst_ProjectFile::loadMarksOnlyUpgradedFiles()
{
    QFETCH(QString, toolVersion);
    QFETCH(bool, upgraded);
    KvoConfig source;
    QJsonObject document = writers::KvoJsonWriter().writeJson(source).object();
    QJsonObject main = document.value(QLatin1String("kvo-config")).toObject();
    main[QLatin1String("ConfigToolVersion")] = toolVersion;
    document[QLatin1String("kvo-config")] = main;
    const QString path = m_dir->filePath(QStringLiteral("project.vltmox"));
    QVERIFY(writeFile(path, QJsonDocument(document).toJson()));

    QString errorText;
    bool wasUpgraded = !upgraded;
    const std::unique_ptr<KvoConfig> config = ProjectFile::load(path, errorText, MOX, wasUpgraded, true);
    QVERIFY(config);
    QCOMPARE(wasUpgraded, upgraded);
    QCOMPARE(config->updated(), upgraded);
}

void tst_ProjectFile::repeatedKeyWarns_data()
{
    QTest::addColumn<QStringList>("after"); // a member of the saved form, found by pattern
    QTest::addColumn<QStringList>("added"); // what goes in after it, each entry after its member
    QTest::addColumn<QStringList>("paths"); // named in the warning; none: no warning

    const QString pollIdleTime = QStringLiteral(R"("PollIdleTime": \d+)");
    const QString again = QStringLiteral(R"(, "PollIdleTime": 777)");
    const QString gain = QStringLiteral(R"("TypeA_106": \{\s*"Gain": "[^"]*")");
    const QString polling = QStringLiteral("/kvo-config/AppConfigPolling/PollIdleTime");
    QTest::newRow("as saved: the same key in different objects") << QStringList() << QStringList() << QStringList();
    QTest::newRow("a setting") << QStringList{pollIdleTime} << QStringList{again} << QStringList{polling};
    QTest::newRow("a setting three times") << QStringList{pollIdleTime} << QStringList{again + again}
                                           << QStringList{polling};
    QTest::newRow("a setting in a list's element") << QStringList{gain} << QStringList{R"(, "Gain": "12dB")"}
                                                   << QStringList{"/kvo-config/RX_settings/0/TypeA_106/Gain"};
    QTest::newRow("two settings, named in file order")
        << QStringList{gain, pollIdleTime} << QStringList{R"(, "Gain": "12dB")", again}
        << QStringList{polling, "/kvo-config/RX_settings/0/TypeA_106/Gain"};
    QTest::newRow("a section") << QStringList{R"("Board": \{\s*\})"} << QStringList{R"(, "Board": {})"}
                               << QStringList{"/kvo-config/Board"};
}

// A file edited by hand may name a key twice: it is read, the last value counts, and the user
// learns of it.
void tst_ProjectFile::repeatedKeyWarns()
{
    QFETCH(QStringList, after);
    QFETCH(QStringList, added);
    QFETCH(QStringList, paths);
    QString text = QString::fromUtf8(savedForm(KvoConfig()));
    for (qsizetype i = 0; i < after.size(); ++i) {
        const QRegularExpressionMatch match = QRegularExpression(after[i]).match(text);
        QVERIFY2(match.hasMatch(), qPrintable(after[i]));
        text.insert(match.capturedEnd(), added[i]);
    }
    const QString path = m_dir->filePath(QStringLiteral("edited.vltmox"));
    QVERIFY(writeFile(path, text.toUtf8()));

    QString errorText;
    bool upgraded = false;
    const std::unique_ptr<KvoConfig> config = ProjectFile::load(path, errorText, MOX, upgraded, true);
    QVERIFY(config);
    if (paths.isEmpty()) {
        QCOMPARE(errorText, QString());
        return;
    }
    QCOMPARE(errorText, QStringLiteral("The file holds the same key more than once, so it was probably edited by "
                                       "hand; the last value of each was used: %1\n")
                            .arg(paths.join(QStringLiteral(", "))));
    if (paths.contains(QStringLiteral("/kvo-config/AppConfigPolling/PollIdleTime")))
        QCOMPARE(config->appConfigPolling()->pollIdleTime, 777);
}

void tst_ProjectFile::sizeLimit()
{
    KvoConfig source;
    const QByteArray document = savedForm(source);
    const QString path = m_dir->filePath(QStringLiteral("large.vltmox"));
    // White space after the document keeps it valid JSON of exactly the largest size.
    QVERIFY(writeFile(path, document + QByteArray(ProjectFile::MAX_FILE_SIZE - document.size(), ' ')));
    QString errorText;
    bool upgraded = false;
    QVERIFY(ProjectFile::load(path, errorText, MOX, upgraded, true));
    QCOMPARE(errorText, QString());

    QVERIFY(writeFile(path, document + QByteArray(ProjectFile::MAX_FILE_SIZE - document.size() + 1, ' ')));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Project file too large")));
    QVERIFY(!ProjectFile::load(path, errorText, MOX, upgraded, true));
    QCOMPARE(errorText, QStringLiteral("Unable to read file: a project file may hold at most 16 MiB"));
}

void tst_ProjectFile::save()
{
    KvoConfig config;
    config.setUpdated(true);
    QSignalSpy updated(&config, &KvoConfig::updatedChanged);
    const QString path = m_dir->filePath(QStringLiteral("project.vltmox"));
    QVERIFY(writeFile(path, QByteArray(100000, 'x'))); // a longer old file leaves no tail behind

    QVERIFY(ProjectFile::save(config, path));
    QCOMPARE(readFile(path), savedForm(config));
    QVERIFY(readFile(path).contains("\n    \"kvo-config\": {\n")); // indented for people to read
    QCOMPARE(config.updated(), false);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"project.vltmox"});
}

void tst_ProjectFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason"); // <folder>: the project's folder
    // The system's own words, never "Unknown error".
    QTest::newRow("read-only folder") << false
                                      << "the folder <folder> is not writable (" + QString::fromLocal8Bit(strerror(EACCES))
                                             + "); a project is saved through a temporary file beside it";
    QTest::newRow("full target") << true << QString::fromLocal8Bit(strerror(EFBIG));
}

void tst_ProjectFile::failedSaveKeepsOldFile()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath(QStringLiteral("project.vltmox"));
    const QByteArray old("{\"kvo-config\": {\"product\": \"the old project\"}}\n");
    QVERIFY(writeFile(path, old));
    KvoConfig config;
    config.setUpdated(true);
    QSignalSpy updated(&config, &KvoConfig::updatedChanged);

    QString errorText;
    bool saved = true;
    const auto failingSave = [&] {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Can't save file")));
        saved = ProjectFile::save(config, path, &errorText);
    };
    if (fullDisk) {
        FullDisk disk;
        QVERIFY(disk.isSet());
        failingSave();
    } else {
        bool obeyed = false;
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        {
            ObeyFilePermissions obey;
            obeyed = obey.isActive();
            if (obeyed)
                failingSave();
        }
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (!obeyed)
            QSKIP("root cannot give up its file access rights here, so no folder is read-only for it");
    }

    QVERIFY(!saved);
    QCOMPARE(errorText, "Unable to save file: " + reason.replace("<folder>", QDir::toNativeSeparators(m_dir->path())));
    QCOMPARE(readFile(path), old);
    QCOMPARE(config.updated(), true);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"project.vltmox"});
}

QTEST_GUILESS_MAIN(tst_ProjectFile)
#include "tst_ProjectFile.moc"

#pragma once

#include "model/KvoConfig.h"

#include "model/FileFixtures.h"
#include "support/DefaultProject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Helpers shared by the register-file writer tests: the generic default project, and a temporary
// folder of the test's own that stands in for the system's, so that leftovers can be seen.
namespace rfwritertest {

// Points the system temporary folder at a fresh folder for the life of the object.
class PrivateTempPath
{
public:
    PrivateTempPath()
        : m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_folder.path()));
    }
    ~PrivateTempPath() { qputenv("TMPDIR", m_previous); }
    PrivateTempPath(const PrivateTempPath &) = delete;
    PrivateTempPath &operator=(const PrivateTempPath &) = delete;

    bool isValid() const
    {
        return m_folder.isValid() && QDir::tempPath() == QDir(m_folder.path()).canonicalPath();
    }
    // Whatever a writer left in the temporary folder.
    QStringList leftovers() const
    {
        return QDir(m_folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
};

// The frame of both writer tests: the generic default project, a fresh output folder per test
// function, and the check that no temporary file outlives a writer, whatever its outcome.
class RfWriterTest : public QObject
{
    Q_OBJECT
protected slots:
    void initTestCase()
    {
        m_config = loadDefaultProject();
        QVERIFY(m_config);
    }
    void init()
    {
        m_output = std::make_unique<QTemporaryDir>();
        m_temp = std::make_unique<PrivateTempPath>();
        QVERIFY(m_output->isValid());
        QVERIFY(m_temp->isValid());
    }
    void cleanup()
    {
        QCOMPARE(m_temp->leftovers(), QStringList());
        m_temp.reset();
    }

protected:
    std::unique_ptr<kvo::model::KvoConfig> m_config;
    std::unique_ptr<QTemporaryDir> m_output;
    std::unique_ptr<PrivateTempPath> m_temp;
};

} // namespace rfwritertest

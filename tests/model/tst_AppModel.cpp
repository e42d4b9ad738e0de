/*
 * Tests AppModel as the holder of the current KvoConfig. It covers the shared instance, loads that
 * replace or keep the configuration, reading the defaults on another thread, saves and their
 * effect on the unsaved-changes state, and the record of which view runs a measurement. Each test
 * gets a fresh model and temporary folder from init. savedForm, the JSON the writer makes, serves
 * to compare whole configurations.
 */
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"
#include "model/TxPowerSettings.h"
#include "model/TxSettingLpcd.h"

#include "model/FileFixtures.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

using namespace kvo::model;

namespace {

const QString MOX = QStringLiteral("MOX");

// Two configurations count as equal here when the writer makes the same bytes of them.
QByteArray savedForm(const KvoConfig &config)
{
    return writers::KvoJsonWriter().writeJson(config).toJson();
}

} // namespace

class tst_AppModel : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void instanceStartsWithDefaults();
    void failedLoadKeepsConfiguration_data();
    void failedLoadKeepsConfiguration();
    void loadReplacesConfiguration_data();
    void loadReplacesConfiguration();
    void defaultsReadOnAnotherThread();
    void saveClearsUpdated();
    void failedSaveKeepsUpdatedAndFile();
    void measurementRunning();

private:
    // A configuration with a value of its own and unsaved changes, in the model.
    void makeEdited();

    // Replaced by init before each test; destroying the previous QTemporaryDir removes its folder
    // and files.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppModel> m_model;
};

void tst_AppModel::init()
{
    // Both are made anew per test, so no test sees another's files or edits.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_model = std::make_unique<AppModel>();
}

void tst_AppModel::makeEdited()
{
    KvoConfig *config = m_model->configuration();
    // 33 is the value the save tests look for after a reload.
    config->txPowerSettings()->setMillerWidth(TypeA_106, 33);
    config->txLpcd()->settlingTime = 7; // the LPCD page shows no settling time below 7
    // Marks unsaved changes, which updatedByUi then reports.
    config->setUpdated(true);
}

void tst_AppModel::instanceStartsWithDefaults()
{
    AppModel *model = AppModel::instance();
    QVERIFY(model);
    QCOMPARE(AppModel::instance(), model);
    QVERIFY(!model->parent());
    QVERIFY(model->configuration());
    QCOMPARE(model->configuration()->parent(), model);
    QCOMPARE(model->updatedByUi(), false);
    QCOMPARE(model->measurementRunning(), nullptr);
    QCOMPARE(savedForm(*model->configuration()), savedForm(KvoConfig()));
}

void tst_AppModel::failedLoadKeepsConfiguration_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("text");       // what errorText starts with
    QTest::newRow("missing") << QByteArray() << "Unable to open file";
    QTest::newRow("not JSON") << QByteArray("{") << "Unable to read file";
    // One byte over ProjectFile::MAX_FILE_SIZE.
    QTest::newRow("too large") << QByteArray(ProjectFile::MAX_FILE_SIZE + 1, ' ') << "Unable to read file";
    // A WLC file refused by a load that asks for MOX.
    QTest::newRow("other product line")
        << QByteArray(R"({"kvo-config": {"Diversity": "WLC", "ConfigToolVersion": "1.5.0"}})")
        << "Configuration created by a different SW variant is not supported!\n";
    // Tool version 2.0.0 is newer than the 1.5.0 that current files carry.
    QTest::newRow("newer tool version")
        << QByteArray(R"({"kvo-config": {"Diversity": "MOX", "product": "KVO7xxK MOX Config Tool",)"
                      R"( "ConfigToolVersion": "2.0.0", "version": 41}})")
        << "Configuration was created with a newer version of the product";
}

void tst_AppModel::failedLoadKeepsConfiguration()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    // Edits first, so the checks below prove a failed load leaves the edits and the updated flag
    // alone.
    makeEdited();
    KvoConfig *const before = m_model->configuration();
    const QByteArray values = savedForm(*before);
    const QString path = m_dir->filePath(QStringLiteral("project.vltmox"));
    // A null content writes no file, for the missing row.
    if (!content.isNull())
        QVERIFY(writeFile(path, content));

    QString errorText;
    bool upgraded = true;
    const bool loaded = m_model->loadConfiguration(path, errorText, upgraded, MOX, true);

    QVERIFY(!loaded);
    QVERIFY2(errorText.startsWith(text), qPrintable(errorText));
    // The same pointer: a failed load does not swap the object, and the saved form shows its
    // values are untouched too.
    QCOMPARE(m_model->configuration(), before);
    QCOMPARE(savedForm(*m_model->configuration()), values);
    QCOMPARE(m_model->updatedByUi(), true);
}

void tst_AppModel::loadReplacesConfiguration_data()
{
    QTest::addColumn<QString>("toolVersion");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("current version") << "1.5.0" << false;
    QTest::newRow("1.2.4 upgraded to 1.5.0") << "1.2.4" << true;
}

void tst_AppModel::loadReplacesConfiguration()
{
    QFETCH(QString, toolVersion);
    QFETCH(bool, upgraded);
    KvoConfig source;
    source.txPowerSettings()->setMillerWidth(TypeA_212, 19);
    source.txLpcd()->settlingTime = 7; // the LPCD page shows no settling time below 7
    // Writes the source, then overwrites ConfigToolVersion, so one setup serves both a current and
    // an older file.
    QJsonObject document = writers::KvoJsonWriter().writeJson(source).object();
    QJsonObject main = document.value("kvo-config").toObject();
    main["ConfigToolVersion"] = toolVersion;
    document["kvo-config"] = main;
    const QString path = m_dir->filePath(QStringLiteral("project.vltmox"));
    QVERIFY(writeFile(path, QJsonDocument(document).toJson()));
    // QPointer turns null when the object it watches is deleted; that is how the replacement of
    // the old configuration is seen.
    const QPointer<KvoConfig> before = m_model->configuration();

    QString errorText;
    // Starts opposite to the expected value, so the check below shows the load set it.
    bool wasUpgraded = !upgraded;
    QVERIFY2(m_model->loadConfiguration(path, errorText, wasUpgraded, MOX, true), qPrintable(errorText));

    QCOMPARE(wasUpgraded, upgraded);
    QCOMPARE(m_model->updatedByUi(), upgraded); // an upgraded file is not yet saved in its new form
    QVERIFY(before.isNull());                   // the previous configuration is gone
    QCOMPARE(m_model->configuration()->parent(), m_model.get());
    QCOMPARE(m_model->configuration()->txPowerSettings()->millerWidth(TypeA_212), 19);
}

void tst_AppModel::defaultsReadOnAnotherThread()
{
    // As the start reads it: on a thread of its own, for the thread that then works with it.
    std::unique_ptr<KvoConfig> read;
    // The owner is the test's thread, captured before the reader thread starts.
    std::thread reader([&read, owner = QThread::currentThread()] {
        read = AppModel::readDefaultConfiguration(QString(), owner);
    });
    reader.join();
    QVERIFY(read);
    // The object and every child belong to the owner thread, so the test thread can use them once
    // the reader has joined.
    QCOMPARE(read->thread(), QThread::currentThread());
    for (const QObject *settings : read->findChildren<QObject *>())
        QCOMPARE(settings->thread(), QThread::currentThread());

    KvoConfig *const raw = read.get();
    // setConfiguration takes over the object, parents it to the model and starts with no unsaved
    // changes.
    m_model->setConfiguration(std::move(read));
    QCOMPARE(m_model->configuration(), raw);
    QCOMPARE(raw->parent(), m_model.get());
    QCOMPARE(m_model->updatedByUi(), false);
    AppModel loaded;
    QVERIFY(loaded.loadDefaultConfiguration());
    // The threaded read must match what loadDefaultConfiguration gives on this thread.
    QCOMPARE(savedForm(*raw), savedForm(*loaded.configuration()));
}

void tst_AppModel::saveClearsUpdated()
{
    makeEdited();
    QSignalSpy updated(m_model->configuration(), &KvoConfig::updatedChanged);
    const QString path = m_dir->filePath(QStringLiteral("saved.vltmox"));

    QVERIFY(m_model->saveConfiguration(path));

    QCOMPARE(m_model->updatedByUi(), false);
    QCOMPARE(updated.count(), 1); // the main window's title follows this signal
    // The file holds exactly the writer's bytes for the configuration.
    QCOMPARE(readFile(path), writers::KvoJsonWriter().writeJson(*m_model->configuration()).toJson());

    AppModel reader;
    QString errorText;
    bool upgraded = true;
    // A fresh model loads the file with no error text and gets back the 33 set by makeEdited.
    QVERIFY2(reader.loadConfiguration(path, errorText, upgraded, MOX, true), qPrintable(errorText));
    QVERIFY(errorText.isEmpty());
    QCOMPARE(reader.configuration()->txPowerSettings()->millerWidth(TypeA_106), 33);
}

void tst_AppModel::failedSaveKeepsUpdatedAndFile()
{
    makeEdited();
    const QString path = m_dir->filePath(QStringLiteral("saved.vltmox"));
    const QByteArray old("the previous project");
    QVERIFY(writeFile(path, old));

    // Declared before the failing save, so its warning does not show as unexpected output.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't save file"));
    QString errorText;
    bool saved = true;
    {
        // Scoped, so only this save meets the full disk.
        const FullDisk full;
        QVERIFY(full.isSet());
        saved = m_model->saveConfiguration(path, &errorText);
    }

    QVERIFY(!saved);
    QVERIFY(!errorText.isEmpty());
    QCOMPARE(m_model->updatedByUi(), true);
    // The old bytes stay and no file is left beside them: the failed save leaves the folder as it
    // was.
    QCOMPARE(readFile(path), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"saved.vltmox"});

    // A folder that does not exist fails the same way.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't save file"));
    QVERIFY(!m_model->saveConfiguration(m_dir->filePath(QStringLiteral("no-such-folder/saved.vltmox"))));
    QCOMPARE(m_model->updatedByUi(), true);
}

void tst_AppModel::measurementRunning()
{
    QSignalSpy changed(m_model.get(), &AppModel::measurementRunningChanged);
    auto view = std::make_unique<QObject>();

    // Setting the same view twice emits once: the signal fires on change only.
    m_model->setMeasurementRunning(view.get());
    m_model->setMeasurementRunning(view.get());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QObject *>(), view.get());
    // The same value is readable through the measurementRunning property.
    QCOMPARE(m_model->property("measurementRunning").value<QObject *>(), view.get());

    // Clearing it twice likewise emits once, with a null argument.
    m_model->setMeasurementRunning(nullptr);
    m_model->setMeasurementRunning(nullptr);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<QObject *>(), nullptr);

    // A view that goes away while recorded leaves no dangling pointer behind.
    m_model->setMeasurementRunning(view.get());
    // Deleting the view alone, with no call to setMeasurementRunning, must clear the record.
    view.reset();
    QCOMPARE(m_model->measurementRunning(), nullptr);
}

QTEST_GUILESS_MAIN(tst_AppModel)
#include "tst_AppModel.moc"

/*
 * Tests that loading a project brings each value to what the editor pages would show, and that the
 * change is reported. ValueRange::shown is checked on its own with numbers. The other tests write
 * the default project through KvoJsonWriter, change members with set, and load the result, then
 * check errorText, the updated flag and values read back from a fresh save. PageValues::hold is
 * also called directly: it must return nothing on projects already held or shipped, and its list
 * of changes must equal ProjectFile::changedValues of the saves before and after it. The tests
 * that use the model share one AppModel and one temporary folder, so loadEdited reloads the
 * default configuration before each load.
 */
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/PageValues.h"
#include "model/ProjectFile.h"
#include "model/ReadNotes.h"
#include "model/ValueRange.h"
#include "model/databundle.h"

#include "model/FileFixtures.h"
#include "model/JsonEdits.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>
#include <utility>

using namespace kvo::model;

namespace {

using Edits = QList<std::pair<QString, QJsonValue>>;

// Heading for the held values in errorText. The tests expect it after any of the reader's own
// out-of-range notes, followed by one line per held value.
const QString HELD_INTRO =
    QStringLiteral("These values lie beyond what the pages show and were changed to what they show:\n");

// The line's generic default project, as the tool saves it, with the members at the given paths
// (below "kvo-config") set as a hand edit would, loaded into model as the user loads a file;
// errorText receives the load's messages. Null when it does not load.
KvoConfig *loadEdited(AppModel &model, const QString &file, const Edits &edits, QString &errorText)
{
    // Starting from the default configuration for every call means a row never sees values left in
    // the shared model by an earlier row.
    if (!model.loadDefaultConfiguration())
        return nullptr;
    // The base is the default as the tool saves it, so the edits are the only differences from a
    // plain save.
    QJsonObject document = writers::KvoJsonWriter().writeJson(*model.configuration()).object();
    for (const auto &[path, value] : edits)
        set(document, "kvo-config/" + path, value);
    // loadConfiguration needs this flag, but the callers never look at it.
    bool upgraded = false;
    // A failed write or a failed load gives null, so the caller's QVERIFY fails before any
    // comparison is made.
    if (!writeFile(file, QJsonDocument(document).toJson()) ||
        !model.loadConfiguration(file, errorText, upgraded, QStringLiteral("MOX"), true))
        return nullptr;
    return model.configuration();
}

// One line per change, with both values whole.
QStringList changeTexts(const QList<ValueChange> &changes)
{
    // One string per change lets QCOMPARE of two lists show the first differing change in full,
    // with its path and both values.
    QStringList texts;
    for (const ValueChange &change : changes)
        texts.append(change.path + ": " + change.fileValue + " -> " + change.keptValue);
    return texts;
}

// The member at path (below the main object) in what a save of config writes.
QJsonValue savedValue(const KvoConfig &config, const QString &path)
{
    QJsonValue saved = writers::KvoJsonWriter().writeJson(config).object().value("kvo-config");
    for (const QString &step : path.split('/'))
        saved = saved.isArray() ? saved.toArray().at(step.toInt()) : saved.toObject().value(step);
    return saved;
}

} // namespace

// QTest needs a metatype for every column type, so Edits and MainEdit are declared before
// addColumn and QFETCH use them.
Q_DECLARE_METATYPE(Edits)
using MainEdit = std::function<void(QJsonObject &main)>;
Q_DECLARE_METATYPE(MainEdit)

// Every load holds a project to what the editor pages show, so that binding a page later changes
// nothing: the ranges of their boxes, and the rules by which a page shows a value.
class tst_PageValues : public QObject
{
    Q_OBJECT
private slots:
    void shownValue_data();
    void shownValue();
    void loadHoldsToPages_data();
    void loadHoldsToPages();
    void shownProjectLoadsUnchanged();
    void heldValuesWarnAndMark();
    void changedTwiceNamedOnce_data();
    void changedTwiceNamedOnce();
    void heldNamedAsSavesDiffer_data();
    void heldNamedAsSavesDiffer();
    void defaultProjectsShownAsTheyAre();

private:
    // Holds the files the load tests write. Rows reuse the same file names, and each write
    // replaces the file from the row before.
    QTemporaryDir m_dir;
    // One model for all test functions. loadEdited resets it to the default project before every
    // load.
    AppModel m_model;
};

void tst_PageValues::shownValue_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("shown");

    // A NaN value expects the low end of its range (1.0). Positive infinity expects the high end
    // (100.0).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("inside") << 7.0 << 255.0 << 0 << 100.0 << 100.0;
    QTest::newRow("below") << 7.0 << 255.0 << 0 << 3.0 << 7.0;
    QTest::newRow("above") << 7.0 << 255.0 << 0 << 300.0 << 255.0;
    // At one decimal, 33.37 rounds to 33.4. QCOMPARE compares doubles fuzzily, so 33.4 need not be
    // exact.
    QTest::newRow("one decimal") << 0.0 << 100.0 << 1 << 33.37 << 33.4;
    // At one decimal, 100.04 rounds to 100.0, which is also the high end, so 100.0 is shown.
    QTest::newRow("rounded, then held") << 0.0 << 100.0 << 1 << 100.04 << 100.0;
    QTest::newRow("NaN") << 1.0 << 9.0 << 0 << nan << 1.0;
    QTest::newRow("infinite") << 0.0 << 100.0 << 1 << infinity << 100.0;
    // The smallest positive normal double. The row expects 0.0, which here is also the low end of
    // the range.
    QTest::newRow("no value set") << 0.0 << 100.0 << 1 << std::numeric_limits<double>::min() << 0.0;
}

void tst_PageValues::shownValue()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(double, shown);
    QCOMPARE(ValueRange({low, high, decimals}).shown(value), shown);
}

void tst_PageValues::loadHoldsToPages_data()
{
    QTest::addColumn<Edits>("edits"); // the last is the value the pages change
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("kept"); // as the project then saves it

    // Paths start below kvo-config because loadEdited adds that prefix. A numeric step picks an
    // element of a list.
    const QString rx = QStringLiteral("RX_settings/0/");
    const QString tx = QStringLiteral("TX_settings/0/");
    const QString polling = QStringLiteral("AppConfigPolling/");
    const QString feliCa = QStringLiteral("FeliCa_settings/0/");
    // Builds a row that edits one member and then checks that same member.
    const auto row = [](const char *name, const QString &path, const QJsonValue &value,
                        const QJsonValue &kept) {
        QTest::newRow(name) << Edits{{path, value}} << path << kept;
    };
    // Each pair of rows pushes one value past each end, and kept is the end the page allows. For
    // example, an SPI clock of 50 is kept as 120000, and one of 20000000 is kept as 10000000.
    row("SPI clock below", "AppConfig/System/SpiClockFrequency", 50, 120000);
    row("SPI clock above", "AppConfig/System/SpiClockFrequency", 20000000, 10000000);
    row("shutdown temperature below", "AppConfig/System/ShutdownTemp", 0, 1);
    row("shutdown temperature above", "AppConfig/System/ShutdownTemp", 200, 127);
    row("type A 106 threshold below", rx + "TypeA_106/Rx_Threshold", "-1", "0");
    row("type V 106 threshold above", rx + "TypeV_106/Rx_Threshold", "99999999", "2097151");
    row("settling time below", tx + "Transmitter_LPCD/SettlingTime", "3", "7");
    row("DPC upper threshold above", tx + "Transmitter_Setting2/Tx_DPC_Upper_Threshold", "30000", "25000");
    row("DPC lower threshold below", tx + "Transmitter_Setting2/Tx_DPC_Lower_Threshold", "-5", "0");
    // A page with one decimal rounds 33.37% to 33.4% and 12.34% to 12.3%.
    row("high-power CW amplitude, two decimals", tx + "Transmitter_Setting1/AmplitudeHp", "33.37%", "33.4%");
    row("reduced-power CW amplitude, two decimals", tx + "Transmitter_Setting1/AmplitudeRp", "12.34%",
        "12.3%");
    row("idle time below", polling + "PollIdleTime", -3, 0);
    row("idle time above", polling + "PollIdleTime", 12000, 9999);
    // PollCycle 1 is set first, so an idle time of 0 is judged within that loop and becomes 1.
    // Only this last edit appears in the note.
    QTest::newRow("no idle time in a loop with card detection")
        << Edits{{polling + "PollCycle", 1}, {polling + "PollIdleTime", 0}} << polling + "PollIdleTime"
        << QJsonValue(1);
    row("FeliCa test count above", feliCa + "testCount", "150", "100");
    row("FeliCa time-out below", feliCa + "timeout", "0ms", "1ms");
    row("FeliCa time-out above", feliCa + "timeout", "5000ms", "1000ms");
    row("FeliCa on guard time below", feliCa + "onGuardTime", "0ms", "1ms");
    row("FeliCa off guard time above", feliCa + "offGuardTime", "2500ms", "1999ms");

    // The rules by which a page shows a value.
    row("FeliCa commands with other line breaks", feliCa + "genericCommands",
        QStringLiteral("0102\r\n0304\r05\u2029") + QChar(QChar::Nbsp) + "06", "0102\n0304\n05\n 06");
    row("EMVCo action that is not looped", "EmvCo_settings/0/Action", "RATS", "None");
    // Even with LoopWupA set, WUPB is not an action the page shows, so it also becomes None. WUPA
    // in shownProjectLoadsUnchanged, by contrast, stays.
    QTest::newRow("EMVCo wake-up without its loop")
        << Edits{{"EmvCo_settings/0/LoopWupA", true}, {"EmvCo_settings/0/Action", "WUPB"}}
        << "EmvCo_settings/0/Action" << QJsonValue("None");
    // These two modulation levels come back at a fixed level of their own (55% and 78.5%), not at
    // the file's 20%.
    row("a type F modulation level of its own", tx + "Transmitter_Setting2/TypeF_424/CwMod", "20%", "55%");
    row("a type B modulation level of its own", tx + "Transmitter_Setting1/TypeB_848/CwMod", "20%", "78.5%");
}

void tst_PageValues::loadHoldsToPages()
{
    QFETCH(Edits, edits);
    QFETCH(QString, path);
    QFETCH(QJsonValue, kept);
    QString errorText;
    // Every row writes to the same file name in the shared folder.
    const KvoConfig *config = loadEdited(m_model, m_dir.filePath("edited.vltmox"), edits, errorText);
    QVERIFY(config);
    QCOMPARE(savedValue(*config, path), kept);
    // Only the last edit is named, so any earlier edits in a row must be values the pages show as
    // they are; otherwise they would add lines and the comparison would fail.
    QCOMPARE(errorText,
             HELD_INTRO +
                 ReadNotes::line("/kvo-config/" + path, ReadNotes::valueText(edits.constLast().second),
                                 ReadNotes::valueText(kept)) +
                 '\n');
    // A held value marks the project as changed.
    QVERIFY(config->updated());
}

// Values the pages show as they are, the rules' exceptions included, load without a word.
void tst_PageValues::shownProjectLoadsUnchanged()
{
    const QString tx = QStringLiteral("TX_settings/0/");
    const Edits edits{
        {"AppConfig/System/SpiClockFrequency", 120000},
        {"AppConfig/System/ShutdownTemp", 127},
        {"RX_settings/0/TypeA_106/Rx_Threshold", "2097151"},
        {tx + "Transmitter_LPCD/SettlingTime", "7"},
        // A slider shows a larger threshold at its end; the value stays until the user moves it.
        {tx + "Transmitter_LPCD/Threshold", "200"},
        {tx + "Transmitter_Setting1/AmplitudeHp", "33.5%"},
        {"AppConfigPolling/PollCycle", 1},
        {"AppConfigPolling/PollIdleTime", 1},
        {"EmvCo_settings/0/Action", "WUPA"},
        {"EmvCo_settings/0/LoopWupA", true},
        {"FeliCa_settings/0/genericCommands", "0102\n0304"},
        // Hidden controls keep what is stored.
        {"AppConfig/System/VddtxVoltage", 2000},
        {"CardMode_settings/0/FrameDelayTime", "40000"},
    };
    QString errorText;
    const KvoConfig *config = loadEdited(m_model, m_dir.filePath("shown.vltmox"), edits, errorText);
    QVERIFY(config);
    // No note at all is expected, not even the heading, and the project stays unchanged.
    QCOMPARE(errorText, QString());
    QVERIFY(!config->updated());
    // Each value must come back from a save exactly as written, including the hidden controls and
    // the threshold beyond the slider's end.
    for (const auto &[path, value] : edits)
        QCOMPARE(savedValue(*config, path), value);
}

// Each value held is named once, in the order of the document, after the reader's own notes; the
// project counts as changed. PageValues::hold of a project held before changes nothing.
void tst_PageValues::heldValuesWarnAndMark()
{
    const Edits edits{
        {"CardMode_settings/0/FdThreshold", "70000"}, // beyond the field: the reader holds it
        {"AppConfig/System/ShutdownTemp", 0},
        {"AppConfigPolling/PollIdleTime", 10000},
    };
    QString errorText;
    KvoConfig *config = loadEdited(m_model, m_dir.filePath("both.vltmox"), edits, errorText);
    QVERIFY(config);
    // The reader's heading and its note come first. HELD_INTRO follows, with the held values in
    // the order they stand in the document.
    QCOMPARE(errorText, QStringLiteral("These values are out of range and were changed:\n"
                                       "/kvo-config/CardMode_settings/0/FdThreshold: 70000 is now 32767\n") +
                            HELD_INTRO +
                            "/kvo-config/AppConfig/System/ShutdownTemp: 0 is now 1\n"
                            "/kvo-config/AppConfigPolling/PollIdleTime: 10000 is now 9999\n");
    QVERIFY(config->updated());

    // The flag is cleared first, so the check below can see whether a second hold sets it again.
    config->setUpdated(false);
    const QJsonDocument held = writers::KvoJsonWriter().writeJson(*config);
    // On a project already held, hold returns no changes and leaves both the saved form and the
    // flag as they were.
    QVERIFY(PageValues::hold(*config).isEmpty());
    QCOMPARE(writers::KvoJsonWriter().writeJson(*config), held);
    QVERIFY(!config->updated());
}

void tst_PageValues::changedTwiceNamedOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("note"); // what the warning says of it
    QTest::addColumn<QJsonValue>("kept");
    // Each beyond its byte, which keeps the low bits (255, 5), and then beyond its page.
    QTest::newRow("FeliCa test count") << "FeliCa_settings/0/testCount" << QJsonValue("999999999")
                                       << "999999999 is now 100" << QJsonValue("100");
    QTest::newRow("LPCD settling time") << "TX_settings/0/Transmitter_LPCD/SettlingTime" << QJsonValue("261")
                                        << "261 is now 7" << QJsonValue("7");
}

// A value that reading changes and holding changes again is named once, from what the file held
// to what the project keeps.
void tst_PageValues::changedTwiceNamedOnce()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, note);
    QFETCH(QJsonValue, kept);
    QString errorText;
    const KvoConfig *config = loadEdited(m_model, m_dir.filePath("twice.vltmox"), {{path, value}}, errorText);
    QVERIFY(config);
    // Only the reader's heading appears, with one line from the file's value to the value finally
    // kept. No HELD_INTRO section follows, although holding changed the value a second time.
    QCOMPARE(errorText,
             "These values are out of range and were changed:\n/kvo-config/" + path + ": " + note + '\n');
    QCOMPARE(savedValue(*config, path), kept);
    QVERIFY(config->updated());
}

void tst_PageValues::heldNamedAsSavesDiffer_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<MainEdit>("edit");

    // Makes an edit that replaces each number in the main object with change(number), using
    // everyNumberChanged.
    const auto everyNumber = [](std::function<double(double)> change) {
        return MainEdit([change](QJsonObject &main) {
            // The version member is saved before the change and restored after it, so only the
            // settings receive the changed numbers.
            const QJsonValue format = main.value("version");
            main = everyNumberChanged(main, change).toObject();
            main["version"] = format;
        });
    };
    // One member for each rule by which a page shows a value: an unlooped action, line breaks and
    // other characters in commands, modulation levels of their own, and an idle time of 0.
    const MainEdit rules = [](QJsonObject &main) {
        const QString tx = QStringLiteral("TX_settings/0/");
        set(main, "EmvCo_settings/0/Action", "RATS");
        set(main, "FeliCa_settings/0/genericCommands",
            QStringLiteral("0102\r\n03\u00a004\r05\u2028\ufdd006\ufdd1\u2029"));
        set(main, tx + "Transmitter_Setting1/TypeF_212/CwMod", "12%");
        set(main, tx + "Transmitter_Setting1/TypeB_848/CwMod", "12.000001%");
        set(main, tx + "Transmitter_Setting2/TypeB_424/CwMod", "13%");
        set(main, "AppConfigPolling/PollCycle", 3);
        set(main, "AppConfigPolling/PollIdleTime", 0);
    };
    // Each edit carries the label used in its row names. 4294967596 is 2^32 + 300.
    const QList<std::pair<const char *, MainEdit>> edits{
        {"every number far above", everyNumber([](double) { return 99999999.0; })},
        {"every number far below", everyNumber([](double) { return -99999999.0; })},
        {"every number beyond 32 bits", everyNumber([](double) { return 4294967596.0; })},
        {"every number with a fraction", everyNumber([](double value) { return value + 0.37; })},
        {"every number 0", everyNumber([](double) { return 0.0; })},
        {"what the pages' rules change", rules},
        {"both",
         [everyNumber, rules](QJsonObject &main) {
             // Numbers are multiplied by 1000 and given an extra half first. rules then overwrites
             // its own members, so those members take the rules' values.
             everyNumber([](double value) { return value * 1000 + 0.5; })(main);
             rules(main);
         }},
    };
    // Runs before :/data is listed, as in defaultProjectsShownAsTheyAre.
    initDataBundle();
    const QDir bundle(QStringLiteral(":/data"));
    for (const QString &name : bundle.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        // Bundled JSON files with no object at kvo-config are not projects and give no rows.
        if (!QJsonDocument::fromJson(readFile(bundle.filePath(name))).object().value("kvo-config").isObject())
            continue;
        // Each project gets all seven edits, in rows named with the file first and the edit
        // second.
        for (const auto &[what, edit] : edits)
            QTest::addRow("%s, %s", qPrintable(name), what) << bundle.filePath(name) << edit;
    }
}

// Holding names each value by which a save of the project then differs, with what the save wrote
// before and writes now, in the order of the document: the warning reads as a comparison of the
// two saves would.
void tst_PageValues::heldNamedAsSavesDiffer()
{
    QFETCH(QString, project);
    QFETCH(MainEdit, edit);
    QJsonObject document = QJsonDocument::fromJson(readFile(project)).object();
    // The main object is edited as a copy and put back, because QJsonObject::value returns a
    // value, not a reference into document.
    QJsonObject main = document.value("kvo-config").toObject();
    edit(main);
    document["kvo-config"] = main;
    const QString file = m_dir.filePath("edited.vltmox");
    QVERIFY(writeFile(file, QJsonDocument(document).toJson()));
    QString errorText;
    bool upgraded = false;
    ReadNotes read;
    // The project is loaded through ProjectFile rather than the model, with its notes gathered in
    // read, so that PageValues::hold is applied here as a separate step.
    const std::unique_ptr<KvoConfig> config =
        ProjectFile::load(file, errorText, QStringLiteral("MOX"), upgraded, false, &read);
    QVERIFY2(config, qPrintable(errorText));

    const writers::KvoJsonWriter writer;
    const QJsonDocument before = writer.writeJson(*config);
    const QStringList held = changeTexts(PageValues::hold(*config));
    // Both lists are compared line by line, order included, against a diff of the saves taken
    // before and after the hold.
    QCOMPARE(held, changeTexts(ProjectFile::changedValues(before, writer.writeJson(*config))));
    // An empty list would match trivially, so every edit must give hold something to change.
    QVERIFY(!held.isEmpty());
}

// The built-in projects are held silently, so they must hold nothing beyond what the pages show.
void tst_PageValues::defaultProjectsShownAsTheyAre()
{
    initDataBundle();
    const QStringList projects = QDir(":/data").entryList({"app_default_values_mox*.json"}, QDir::Files);
    // More than one match shows that the pattern found the family of default projects, not a
    // single file or none.
    QVERIFY(projects.size() > 1);
    for (const QString &project : projects) {
        QString errorText;
        bool upgraded = false;
        const std::unique_ptr<KvoConfig> config =
            ProjectFile::load(":/data/" + project, errorText, QStringLiteral("MOX"), upgraded, false);
        QVERIFY2(config, qPrintable(project));
        const QStringList held = ReadNotes::lines(PageValues::hold(*config));
        // On failure, the message names the project and each change held in it.
        QVERIFY2(held.isEmpty(), qPrintable(project + ": " + held.join(", ")));
    }
}

QTEST_GUILESS_MAIN(tst_PageValues)
#include "tst_PageValues.moc"

/*
 * Tests how ProjectFile loads and saves project files. Each row gets a fresh temporary folder;
 * load rows write a file there, usually a fresh KvoConfig as saved with one change, and check the
 * returned configuration, errorText, the upgraded flag and the expected warnings. The load cases
 * cover missing, malformed, oversized and non-regular files, repeated keys, out-of-range values
 * and hand-edited texts, and changedValues is checked on small documents. Save rows check the
 * written text, the updated flag and its signal. Under injected disk faults, read-only folders and
 * special files, they also check that the old file is kept and no other file is left in the
 * folder.
 */
#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"

#include "model/FileFixtures.h"
#include "model/JsonEdits.h"
#include "support/DiskFault.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>

using namespace kvo::model;

namespace {

// Passed as the third argument of every load in these tests.
const QString MOX = QStringLiteral("MOX");

QByteArray savedForm(const KvoConfig &config)
{
    // Indented, as save is shown to write, so save's output can be compared with this byte for
    // byte.
    return writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented);
}

// A project as saved from a fresh configuration, with text inserted as the first member of its
// main object.
QByteArray savedFormWithMember(const QByteArray &member)
{
    QByteArray text = savedForm(KvoConfig());
    const QByteArray main = "\"kvo-config\": {";
    // The member goes directly after the main object's opening brace and takes a comma, because
    // the saved members follow it.
    return text.insert(text.indexOf(main) + main.size(), member + ',');
}

// Loads a project as saved from a fresh configuration, with the member at path (under the main
// object) set to value; file names the file written for it. Null when it does not load, or loads
// as an upgraded file.
std::unique_ptr<KvoConfig> loadEdited(const QString &file, const QString &path, const QJsonValue &value,
                                      QString &errorText)
{
    // The base is a fresh configuration as saved, so the edit at path is its only difference.
    QJsonObject document = writers::KvoJsonWriter().writeJson(KvoConfig()).object();
    set(document, "kvo-config/" + path, value);
    if (!writeFile(file, QJsonDocument(document).toJson()))
        return nullptr;
    bool upgraded = false;
    std::unique_ptr<KvoConfig> config = ProjectFile::load(file, errorText, MOX, upgraded, true);
    // A configuration that came from an upgrade is dropped, so callers get null for it.
    return upgraded ? nullptr : std::move(config);
}

// The member at path (under the main object) of what a save of config writes.
QJsonValue savedValue(const KvoConfig &config, const QString &path)
{
    QJsonValue saved = writers::KvoJsonWriter().writeJson(config).object().value("kvo-config");
    for (const QString &step : path.split('/'))
        saved = saved.isArray() ? saved.toArray().at(step.toInt()) : saved.toObject().value(step);
    return saved;
}

// A list of count objects that each name one key twice: count repeated paths of their own.
QByteArray repeatingList(qsizetype count)
{
    QByteArray list = "\"HandEdited\":[";
    // Each element after the first takes 14 bytes: a comma plus the 13 bytes of {"k":0,"k":1}.
    // That covers nearly the whole list.
    list.reserve(list.size() + count * 14);
    for (qsizetype i = 0; i < count; ++i)
        list += i == 0 ? "{\"k\":0,\"k\":1}" : ",{\"k\":0,\"k\":1}";
    return list + ']';
}

} // namespace

class tst_ProjectFile : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void loadFails_data();
    void loadFails();
    void loadRefusesAllButRegularFiles_data();
    void loadRefusesAllButRegularFiles();
    void loadMarksOnlyUpgradedFiles_data();
    void loadMarksOnlyUpgradedFiles();
    void handEditedTextsLoad_data();
    void handEditedTextsLoad();
    void sizeLimit();
    void repeatedKeyWarns_data();
    void repeatedKeyWarns();
    void repeatedKeysNamedUpToTen_data();
    void repeatedKeysNamedUpToTen();
    void outOfRangeValuesNoted_data();
    void outOfRangeValuesNoted();
    void changedValues_data();
    void changedValues();
    void save();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void readOnlyFolderOfLinkedFileNamed();
    void saveRefusesAllButRegularFiles_data();
    void saveRefusesAllButRegularFiles();

private:
    // Replaced in init before every row, so one row's FIFO, folder or link never meets the next
    // row's file at the same path.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ProjectFile::init()
{
    // QtTest calls init before each data row of each test function.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ProjectFile::loadFails_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("warnings");
    // A null content writes no file at all, while the empty row writes a file of zero bytes.
    QTest::newRow("no file") << QByteArray() << "Unable to open file" << QStringList{"^Can't open file"};
    QTest::newRow("not JSON") << QByteArray("{") << "Unable to read file"
                              << QStringList{"^Can't load JSON document"};
    QTest::newRow("empty file") << QByteArray("") << "Unable to read file"
                                << QStringList{"^Can't load JSON document"};
    // The length 19 keeps the NUL in. The text before the NUL is a valid saved project, yet the
    // load must still fail.
    QTest::newRow("text after a NUL after the document")
        << savedForm(KvoConfig()) + QByteArray("\0{\"kvo-config\": {}}", 19) << "Unable to read file"
        << QStringList{"^Can't load JSON document"};
    // For a file the reader refuses, the expected text keeps the earlier contents of errorText and
    // appends to it. The failures in the rows above replace errorText instead.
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
    // Starting with true shows that a failed load sets upgraded back to false.
    bool upgraded = true;
    QVERIFY(!ProjectFile::load(path, errorText, MOX, upgraded, true));
    QCOMPARE(errorText, text);
    QCOMPARE(upgraded, false);
}

void tst_ProjectFile::loadRefusesAllButRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a device") << "device";
}

// Opening a FIFO waits for a writer, for good: on the GUI thread, at start, through Open and the
// recent files. What is not a regular file is refused without waiting, and the reason is given.
void tst_ProjectFile::loadRefusesAllButRegularFiles()
{
    QFETCH(QString, kind);
    const QString path = m_dir->filePath(QStringLiteral("project.vltmox"));
    std::unique_ptr<Fifo> fifo;
    if (kind == "fifo") {
        fifo = std::make_unique<Fifo>(path);
        QVERIFY(fifo->isMade());
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        // A link to /dev/null stands in for a device here, because making a device node needs
        // root.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Can't open file")));

    QString errorText = QStringLiteral("earlier\n");
    bool upgraded = true;
    QVERIFY(!ProjectFile::load(path, errorText, MOX, upgraded, true));
    // wasOpened shows that no open of the FIFO was tried.
    if (fifo)
        QVERIFY2(!fifo->wasOpened(), "the FIFO was opened");
    QCOMPARE(errorText, QStringLiteral("Unable to open file: it is not a regular file"));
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
    // Preset to the opposite of the expected value, so load must set it in either case.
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
    QTest::newRow("as saved: the same key in different objects")
        << QStringList() << QStringList() << QStringList();
    // again is inserted right after PollIdleTime's number in the saved text, naming that key a
    // second time with 777.
    QTest::newRow("a setting") << QStringList{pollIdleTime} << QStringList{again} << QStringList{polling};
    // Two extra copies are still one repeated path, so it is named once.
    QTest::newRow("a setting three times")
        << QStringList{pollIdleTime} << QStringList{again + again} << QStringList{polling};
    QTest::newRow("a setting in a list's element") << QStringList{gain} << QStringList{R"(, "Gain": "12dB")"}
                                                   << QStringList{"/kvo-config/RX_settings/0/TypeA_106/Gain"};
    // The expected order, with polling before RX_settings, is the order of the saved text, not the
    // order of the inserts.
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
        // Each insert changes the text, so every later pattern is matched against the text as
        // edited so far.
        text.insert(match.capturedEnd(), added[i]);
    }
    const QString path = m_dir->filePath(QStringLiteral("edited.vltmox"));
    QVERIFY(writeFile(path, text.toUtf8()));

    QString errorText;
    bool upgraded = false;
    const std::unique_ptr<KvoConfig> config = ProjectFile::load(path, errorText, MOX, upgraded, true);
    QVERIFY(config);
    // With no paths, the saved form itself loads without a word, although it repeats keys across
    // different objects.
    if (paths.isEmpty()) {
        QCOMPARE(errorText, QString());
        return;
    }
    QCOMPARE(errorText,
             QStringLiteral("The file holds the same key more than once, so it was probably edited by "
                            "hand; the last value of each was used: %1\n")
                 .arg(paths.join(QStringLiteral(", "))));
    // The last of the repeated values, 777, is the one the configuration holds.
    if (paths.contains(QStringLiteral("/kvo-config/AppConfigPolling/PollIdleTime")))
        QCOMPARE(config->appConfigPolling()->pollIdleTime, 777);
}

void tst_ProjectFile::repeatedKeysNamedUpToTen_data()
{
    QTest::addColumn<QByteArray>("member"); // inserted into the main object
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QString>("more"); // what follows the named paths

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QStringLiteral("/kvo-config/HandEdited/%1/k").arg(i));
    QTest::newRow("ten: all named") << repeatingList(10) << ten << "";
    // Past ten, the warning lists the first ten paths and gives the rest only as a count.
    QTest::newRow("eleven: ten named, one more") << repeatingList(11) << ten << " and 1 more";
    // Seconds for a scan in linear time; one that compares each path with all found before takes
    // many minutes.
    QTest::newRow("200000: ten named") << repeatingList(200000) << ten << " and 199990 more";
    // The first x repeats k at /kvo-config/x/k, and then x itself repeats at /kvo-config/x. The
    // second x repeats k at the same path, so only two paths result.
    QTest::newRow("a key repeated under a repeated parent is one path")
        << QByteArray(R"("x": {"k": 0, "k": 1}, "x": {"k": 0, "k": 1, "k": 2})")
        << QStringList{"/kvo-config/x/k", "/kvo-config/x"} << "";
}

// A hand-edited or hostile file may repeat many keys: the warning names the first ten it meets.
void tst_ProjectFile::repeatedKeysNamedUpToTen()
{
    QFETCH(QByteArray, member);
    QFETCH(QStringList, named);
    QFETCH(QString, more);
    const QString path = m_dir->filePath(QStringLiteral("repeating.vltmox"));
    const QByteArray text = savedFormWithMember(member);
    // 200000 elements of 14 bytes make about 2.8 MB. The check keeps each row under the size
    // limit, so the row tests repetition and not size.
    QVERIFY(text.size() <= ProjectFile::MAX_FILE_SIZE);
    QVERIFY(writeFile(path, text));

    QString errorText;
    bool upgraded = false;
    QVERIFY(ProjectFile::load(path, errorText, MOX, upgraded, true));
    QCOMPARE(errorText,
             QStringLiteral("The file holds the same key more than once, so it was probably edited by "
                            "hand; the last value of each was used: %1%2\n")
                 .arg(named.join(QStringLiteral(", ")), more));
}

void tst_ProjectFile::outOfRangeValuesNoted_data()
{
    QTest::addColumn<QString>("path"); // in the main object
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("noted"); // the member the note names, under path
    QTest::addColumn<QString>("note");  // empty: none

    QTest::newRow("field detection above the page's range")
        << "CardMode_settings/0/FdThreshold" << QJsonValue("70000") << ""
        << "70000 is now 32767";
    QTest::newRow("field detection below 0") << "CardMode_settings/0/FdThreshold" << QJsonValue("-3") << ""
                                             << "-3 is now 0";
    // 32767 is exactly the page's end, so no note is given and nothing changes.
    QTest::newRow("field detection at the page's end")
        << "CardMode_settings/0/FdThreshold" << QJsonValue("32767") << ""
        << "";
    QTest::newRow("card-mode amplitude above 100%")
        << "CardMode_settings/0/CwModRp" << QJsonValue("120.5%") << ""
        << "120.5% is now 100%";
    QTest::newRow("CW amplitude above 100%")
        << "TX_settings/0/Transmitter_Setting1/AmplitudeHp" << QJsonValue("150%") << ""
        << "150% is now 100%";
    QTest::newRow("LPCD amplitude below 0%")
        << "TX_settings/0/Transmitter_LPCD/Amplitude" << QJsonValue("-5%") << ""
        << "-5% is now 0%";
    QTest::newRow("modulation level above 100%")
        << "TX_settings/0/Transmitter_Setting2/TypeB_106/CwMod" << QJsonValue("101%") << ""
        << "101% is now 100%";
    // The waveshaping object carries one rising step. noted names Rising1 under path, and 150% is
    // brought down to 100%.
    QTest::newRow("waveshaping step above 100%")
        << "TX_settings/0/Transmitter_Setting1/TypeA_106/Waveshaping"
        << QJsonValue(QJsonObject{{"WaveCountRising", "1"}, {"Rising1", "150%"}}) << "Rising1"
        << "150% is now 100%";
    QTest::newRow("VDD_TX beyond 16 bits") << "AppConfig/System/VddtxVoltage" << QJsonValue(70000) << ""
                                           << "70000 is now 4464";
    QTest::newRow("LPCD threshold beyond a byte")
        << "TX_settings/0/Transmitter_LPCD/Threshold" << QJsonValue("300") << ""
        << "300 is now 44";
    // The same byte as -56, which is how the tool keeps and writes it back: another number.
    QTest::newRow("ICD calibration as an unsigned byte")
        << "TX_settings/0/Transmitter_ICD/GainCalibrationThreshold" << QJsonValue("200") << ""
        << "200 is now -56";
    QTest::newRow("ICD calibration below a byte")
        << "TX_settings/0/Transmitter_ICD/GainCalibrationThreshold" << QJsonValue("-129") << ""
        << "-129 is now 127";
    QTest::newRow("Miller width beyond a byte")
        << "TX_settings/0/Transmitter_Setting1/TypeA_106/MillerWidth" << QJsonValue("300") << ""
        << "300 is now 44";
    QTest::newRow("waveform amplitude beyond a byte")
        << "TX_settings/0/Transmitter_Waveform/Shape" << QJsonValue("Sinusoid,300%") << ""
        << "Sinusoid,300% is now Sinusoid,44%";
    QTest::newRow("FeliCa test count beyond a byte")
        << "FeliCa_settings/0/testCount" << QJsonValue("300") << ""
        << "300 is now 44";
    QTest::newRow("debug voltage beyond 16 bits")
        << "AppConfigWLCDebug/Voltage" << QJsonValue("70000mV") << ""
        << "70000mV is now 4464mV";
    QTest::newRow("poll frequency beyond a byte") << "AppConfigPolling/PollFreqA" << QJsonValue(300) << ""
                                                  << "300 is now 44";
}

// A value its field cannot hold is changed as it is read; the warning says which and to what, and
// the project counts as changed.
void tst_ProjectFile::outOfRangeValuesNoted()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, noted);
    QFETCH(QString, note);
    QString errorText;
    const std::unique_ptr<KvoConfig> config =
        loadEdited(m_dir->filePath(QStringLiteral("edited.vltmox")), path, value, errorText);
    QVERIFY(config);
    if (note.isEmpty()) {
        QCOMPARE(errorText, QString());
        QVERIFY(!config->updated());
        return;
    }
    // The member the note names: path itself, or the member noted below it.
    const QString member = noted.isEmpty() ? path : path + '/' + noted;
    QCOMPARE(errorText,
             "These values are out of range and were changed:\n/kvo-config/" + member + ": " + note + '\n');
    QVERIFY(config->updated());
    // A save writes what the configuration kept.
    const QJsonValue saved = savedValue(*config, member);
    // The kept text is whatever follows " is now ". The saved value need only contain it as text,
    // for example 4464 or Sinusoid,44%.
    const QString kept = note.section(QStringLiteral(" is now "), 1);
    QVERIFY2(saved.toVariant().toString().contains(kept), qPrintable(saved.toVariant().toString()));
}

void tst_ProjectFile::changedValues_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("equal") << QByteArray(R"({"a": {"b": "1", "c": [true]}})")
                           << QByteArray(R"({"a": {"b": "1", "c": [true]}})") << QStringList();
    // Lines follow document order, and any kind of value is written as its text.
    QTest::newRow("a text, a number and a flag, in document order")
        << QByteArray(R"({"a": {"b": "50%", "c": [true, 3]}, "d": 5})")
        << QByteArray(R"({"a": {"b": "45%", "c": [false, 3]}, "d": 6})")
        << QStringList{"/a/b: 50% is now 45%", "/a/c/0: true is now false", "/d: 5 is now 6"};
    // "nothing" stands for a member one side lacks. List elements are compared by index, so the
    // second, extra element of c becomes /c/1.
    QTest::newRow("a member one side lacks")
        << QByteArray(R"({"a": 1, "c": [1]})") << QByteArray(R"({"b": 1, "c": [1, 2]})")
        << QStringList{"/a: 1 is now nothing", "/b: nothing is now 1", "/c/1: nothing is now 2"};
}

void tst_ProjectFile::changedValues()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, lines);
    QCOMPARE(ReadNotes::lines(
                 ProjectFile::changedValues(QJsonDocument::fromJson(before), QJsonDocument::fromJson(after))),
             lines);
}

void tst_ProjectFile::handEditedTextsLoad_data()
{
    QTest::addColumn<QByteArray>("from"); // in the default project as shipped
    QTest::addColumn<QByteArray>("edited");
    QTest::addColumn<QByteArray>("strict"); // the same value as strict JSON writes it

    // Each row puts edited where from stands in the shipped default and compares the result with
    // the same place given strict.
    QTest::newRow("raw line feed in the FeliCa commands")
        << QByteArray(R"(0103\n00FF)") << QByteArray("0103\n00FF") << QByteArray(R"(0103\n00FF)");
    QTest::newRow("raw carriage return and line feed")
        << QByteArray(R"(0103\n00FF)") << QByteArray("0103\r\n00FF") << QByteArray(R"(0103\r\n00FF)");
    QTest::newRow("raw tab") << QByteArray(R"(0103\n00FF)") << QByteArray("0103\t00FF")
                             << QByteArray(R"(0103\t00FF)");
    // \F is an unknown escape, taken as F, so the strict form is 0602FE11.
    QTest::newRow("unknown escape") << QByteArray("0602FE11") << QByteArray(R"(0602\FE11)")
                                    << QByteArray("0602FE11");
    QTest::newRow("lone surrogate") << QByteArray("0602FE11") << QByteArray(R"(0602\ud800FE11)")
                                    << QByteArray(R"(0602\ud800FE11)");
    // 100. is not strict JSON, but it still reads as 100.
    QTest::newRow("a number ending in its point")
        << QByteArray(R"("PollIdleTime": 100)") << QByteArray(R"("PollIdleTime": 100.)")
        << QByteArray(R"("PollIdleTime": 100)");
}

// What a user edits by hand into a project and the JSON reader always took, loads as before: to
// the value strict JSON would give.
void tst_ProjectFile::handEditedTextsLoad()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, edited);
    QFETCH(QByteArray, strict);
    initDataBundle();
    const QByteArray shipped = readFile(QStringLiteral(":/data/app_default_values_mox.json"));
    QVERIFY(shipped.contains(from));
    const auto load = [&](const QByteArray &replacement, QString &errorText) -> std::unique_ptr<KvoConfig> {
        const QString path = m_dir->filePath(QStringLiteral("edited.vltmox"));
        // Only the first occurrence of from is replaced, so exactly one value changes.
        if (!writeFile(path, QByteArray(shipped).replace(shipped.indexOf(from), from.size(), replacement)))
            return nullptr;
        bool upgraded = false;
        return ProjectFile::load(path, errorText, MOX, upgraded, true);
    };
    QString strictText;
    const std::unique_ptr<KvoConfig> expected = load(strict, strictText);
    QVERIFY(expected);
    QString editedText;
    const std::unique_ptr<KvoConfig> config = load(edited, editedText);
    QVERIFY2(config, qPrintable(editedText));
    // The hand-edited text and its strict form must produce the same warnings and the same save.
    QCOMPARE(editedText, strictText);
    QCOMPARE(savedForm(*config), savedForm(*expected));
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
    // Exactly the largest size loads, with no message.
    QVERIFY(ProjectFile::load(path, errorText, MOX, upgraded, true));
    QCOMPARE(errorText, QString());

    // One byte more is refused, and the message states the limit in MiB.
    QVERIFY(writeFile(path, document + QByteArray(ProjectFile::MAX_FILE_SIZE - document.size() + 1, ' ')));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Project file too large")));
    QVERIFY(!ProjectFile::load(path, errorText, MOX, upgraded, true));
    QCOMPARE(errorText, QStringLiteral("Unable to read file: a project file may hold at most 16 MiB"));
}

void tst_ProjectFile::save()
{
    KvoConfig config;
    // Marked updated, so the save can be seen to clear the flag and emit updatedChanged once.
    config.setUpdated(true);
    QSignalSpy updated(&config, &KvoConfig::updatedChanged);
    const QString path = m_dir->filePath(QStringLiteral("project.vltmox"));
    QVERIFY(writeFile(path, QByteArray(100000, 'x'))); // a longer old file leaves no tail behind

    QVERIFY(ProjectFile::save(config, path));
    QCOMPARE(readFile(path), savedForm(config));
    QVERIFY(readFile(path).contains("\n    \"kvo-config\": {\n")); // indented for people to read
    QCOMPARE(config.updated(), false);
    QCOMPARE(updated.count(), 1);
    // Only the project file remains; no temporary file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"project.vltmox"});
}

void tst_ProjectFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason"); // <folder>: the project's folder
    // The system's own words as Qt gives them (some in English in any locale), never "Unknown error".
    QTest::newRow("read-only folder") << "read-only folder"
                                      << "the folder <folder> is read-only (" + qt_error_string(EACCES) +
                                             "). Saving writes a new file in the project's folder, so the "
                                             "folder itself must be writable.";
    // Each of these faults expects the system's message for its errno.
    QTest::newRow("full target") << "full disk" << qt_error_string(EFBIG);
    QTest::newRow("disk fails at the flush") << "sync EIO" << qt_error_string(EIO);
    QTest::newRow("quota met at the flush") << "sync ENOSPC" << qt_error_string(ENOSPC);
    QTest::newRow("network drive fails at the close") << "close EIO" << qt_error_string(EIO);
}

void tst_ProjectFile::failedSaveKeepsOldFile()
{
    QFETCH(QString, fault);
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
    if (fault == "full disk") {
        FullDisk disk;
        // isSet must hold, or the row would test nothing.
        QVERIFY(disk.isSet());
        failingSave();
    } else if (fault.startsWith("sync") || fault.startsWith("close")) {
        // Takes the folder path with a trailing slash, the call to fail and the errno to fail it
        // with.
        const DiskFault disk(m_dir->path() + '/',
                             fault.startsWith("sync") ? DiskFault::Call::Sync : DiskFault::Call::Close,
                             fault.endsWith("EIO") ? EIO : ENOSPC);
        failingSave();
        // The fault must have fired exactly once.
        QCOMPARE(disk.failures(), 1);
    } else {
        bool obeyed = false;
        // Read and execute for the owner only: the folder can be listed and entered but not
        // written.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        {
            ObeyFilePermissions obey;
            // isActive is false where permissions are not enforced, as for root; the save is then
            // not tried.
            obeyed = obey.isActive();
            if (obeyed)
                failingSave();
        }
        // Write access is restored before any skip, so the temporary folder can still be removed.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (!obeyed)
            QSKIP("root cannot give up its file access rights here, so no folder is read-only for it");
    }

    QVERIFY(!saved);
    QCOMPARE(errorText,
             "Unable to save file: " + reason.replace("<folder>", QDir::toNativeSeparators(m_dir->path())));
    // The old bytes, the still-set flag, the absent signal and the single file all show that
    // nothing was replaced or left behind.
    QCOMPARE(readFile(path), old);
    QCOMPARE(config.updated(), true);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"project.vltmox"});
}

// Saved through a link, the new file goes beside the file linked to: the folder that refuses it is
// that file's, not the link's.
void tst_ProjectFile::readOnlyFolderOfLinkedFileNamed()
{
    const QString folder = m_dir->filePath(QStringLiteral("real"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/project.vltmox", "old"));
    const QString link = m_dir->filePath(QStringLiteral("link.vltmox"));
    QVERIFY(QFile::link(folder + "/project.vltmox", link));
    KvoConfig config;
    QString errorText;
    bool obeyed = false;
    // Only the real file's folder is made read-only; the link's folder stays writable.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    {
        ObeyFilePermissions obey;
        obeyed = obey.isActive();
        if (obeyed) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Can't save file")));
            QVERIFY(!ProjectFile::save(config, link, &errorText));
        }
    }
    // Write access is restored before any skip, so the folder can be removed.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (!obeyed)
        QSKIP("root cannot give up its file access rights here, so no folder is read-only for it");
    // Only the start is compared, because the rest of the message holds the system's words.
    QVERIFY2(errorText.startsWith("Unable to save file: the folder " + QDir::toNativeSeparators(folder) +
                                  " is read-only"),
             qPrintable(errorText));
    QCOMPARE(readFile(folder + "/project.vltmox"), QByteArray("old"));
}

void tst_ProjectFile::saveRefusesAllButRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("socket") << "socket" << false;
    QTest::newRow("link to a device") << "device" << true;
}

// A save where a FIFO, a socket or a device node is keeps the node, writes nothing and says why.
void tst_ProjectFile::saveRefusesAllButRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    const QString node =
        m_dir->filePath(throughLink ? QStringLiteral("node") : QStringLiteral("project.vltmox"));
    // A row that cannot make its node is skipped rather than failed.
    if (!makeSpecialFile(node, kind))
        QSKIP(qPrintable("no " + kind + " can be made here (a device node needs root)"));
    // The node's type is taken before the save, so the check afterwards shows the save left the
    // node as it was.
    const mode_t type = fileType(node);
    const QString path = m_dir->filePath(QStringLiteral("project.vltmox"));
    // Here project.vltmox is a link, and the node sits beside it under its own name.
    if (throughLink)
        QVERIFY(QFile::link(node, path));
    KvoConfig config;
    config.setUpdated(true);

    QString errorText;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Can't save file")));
    QVERIFY(!ProjectFile::save(config, path, &errorText));
    QCOMPARE(errorText, QStringLiteral("Unable to save file: it is not a regular file"));
    QCOMPARE(fileType(node), type);
    QCOMPARE(config.updated(), true);
    // Hidden and system entries are listed too, so a leftover temporary file or a replaced node
    // would show up.
    QCOMPARE(
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        throughLink ? QStringList({"node", "project.vltmox"}) : QStringList{"project.vltmox"});
}

QTEST_GUILESS_MAIN(tst_ProjectFile)
#include "tst_ProjectFile.moc"

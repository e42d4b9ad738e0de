#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"
#include "model/ReadNotes.h"
#include "model/TypeNames.h"
#include "model/databundle.h"

#include "model/FileFixtures.h"
#include "model/JsonEdits.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

using namespace kvo::model;

namespace {

const QString MOX = QStringLiteral("MOX");
const QString PREFIX = QStringLiteral("/kvo-config/");
const QString SHAPING_1 = QStringLiteral("TX_settings/0/Transmitter_Setting1/%1/Waveshaping");
const QString SHAPING_2 = QStringLiteral("TX_settings/0/Transmitter_Setting2/%1/Waveshaping");
// The headings of the warning's paragraphs.
const QString OUT_OF_RANGE = QStringLiteral("These values are out of range and were changed:");
const QString NOT_READ =
    QStringLiteral("These values are in a form this tool does not read and were changed:");
const QString HELD =
    QStringLiteral("These values lie beyond what the pages show and were changed to what they show:");
const QString NOT_IN_FILE = QStringLiteral("These values are not in the file and were set:");
const QString REPLACED =
    QStringLiteral("These values are replaced by a later value in the file and were changed:");

// A FeliCa command list as long as a user's may be: count commands, one a line.
QString commandList(int count)
{
    return QStringLiteral("0602FE112233440506010B00018004\n").repeated(count);
}

// The main object of the line's built-in project as a save writes it: what the pages show, so
// that a load of it changes nothing.
QJsonObject savedDefaultMain()
{
    static const QJsonObject main = [] {
        const std::unique_ptr<KvoConfig> config = AppModel::readDefaultConfiguration(QString(), nullptr);
        return config ? writers::KvoJsonWriter().writeJson(*config).object().value("kvo-config").toObject()
                      : QJsonObject();
    }();
    return main;
}

QByteArray projectText(const QJsonObject &main)
{
    return QJsonDocument(QJsonObject{{"kvo-config", main}}).toJson();
}

QJsonObject mainOf(const QByteArray &project)
{
    return QJsonDocument::fromJson(project).object().value("kvo-config").toObject();
}

// The paths below main of every value that is no object or list, but the file's identification.
void leaves(const QJsonValue &node, const QString &path, QStringList &paths)
{
    if (node.isObject()) {
        const QJsonObject object = node.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            leaves(it.value(), path.isEmpty() ? it.key() : path + '/' + it.key(), paths);
    } else if (node.isArray()) {
        const QJsonArray array = node.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            leaves(array.at(i), path + '/' + QString::number(i), paths);
    } else if (!QStringList{"product", "version", "ConfigToolVersion", "Diversity"}.contains(path)) {
        paths.append(path);
    }
}

// What a member holds, written out here apart from the reader: the form in which the tool keeps
// it, and its unit. A value's meaning is what a user who wrote it meant by it.
enum class Form {
    Quantity, // a text of a number directly followed by the unit, which may be left out
    Number,   // a JSON number
    Flag,     // a JSON boolean, or the numbers 0 and 1
    Hex,      // a text of a number in base 16
    Text,     // a name or other text, meant as it is spelled
    Shape,    // a shape's name, a comma and its amplitude in percent
};

struct Kind
{
    Form form;
    QString unit;
};

// The kind of every member a save writes, by its path below the main object.
std::optional<Kind> kindOf(const QString &path)
{
    using enum Form;
    static const QList<std::pair<QRegularExpression, Kind>> kinds = [] {
        const QString type = QStringLiteral("Type[ABFV]_[0-9]+");
        QList<std::pair<QRegularExpression, Kind>> table;
        const auto add = [&table](const QString &pattern, Form form, const QString &unit = QString()) {
            table.append({QRegularExpression('^' + pattern + '$'), Kind{form, unit}});
        };
        add("AppConfig/System/(VddtxVoltage|SpiClockFrequency|ShutdownTemp)", Number);
        add("AppConfig/System/(ShutdownTempEnabled|PeripheralsEnable)", Flag);
        add("AppConfig/Gpio/[0-9]+/Strength", Number);
        add("AppConfig/Gpio/[0-9]+/(Input|PullUp|GlitchFilter|Value)", Flag);
        add("AppConfigPolling/PollMode", Text);
        add("AppConfigPolling/(PollCycle|PollIdleTime|BailOutIdx|PollIsoDepHbrIdx|PollNfcDepHbrIdx|"
            "ListenIsoDepIdx|ListenNfcDepIdx|PollAcmBitRate|PollFreq[ABFV])",
            Number);
        add("AppConfigPolling/[A-Za-z0-9]+", Flag);
        add("AppConfigPollerParams/(PeripheralsEnable|TemperatureShutdownEnabled|PollType|WptIcdEnable|"
            "WptPostPwrOption)",
            Flag);
        add("AppConfigPollerParams/[A-Za-z0-9]+", Number);
        add("AppConfigListenerOemParams/[A-Za-z0-9]+", Hex);
        add("AppConfigWLCDebug/Amplitude", Quantity, "%");
        add("AppConfigWLCDebug/Voltage", Quantity, "mV");
        add("CardMode_settings/0/(CwModRp|CwModHp)", Quantity, "%");
        add("CardMode_settings/0/DeQEnabled", Flag);
        add("CardMode_settings/0/(GainIdx|FdThreshold|FrameDelayTime|ALM_PowerAverage|ALM_PowerThreshold|"
            "TuneDACVal)",
            Quantity);
        add("EmvCo_settings/0/maxLines", Quantity);
        add("EmvCo_settings/0/(interopEnable|autoScroll|LoopWupA|LoopWupB)", Flag);
        add("EmvCo_settings/0/(Command|Action)", Text);
        add("FeliCa_settings/0/(digitalTestType|testType|testCount|maxLines)", Quantity);
        add("FeliCa_settings/0/(timeout|onGuardTime|offGuardTime)", Quantity, "ms");
        add("FeliCa_settings/0/(bitrate424|autoScroll)", Flag);
        add("FeliCa_settings/0/genericCommands", Text);
        add("RX_settings/0/" + type + "/Gain", Quantity, "dB");
        add("RX_settings/0/" + type + "/Rx_Input_Resistance", Quantity, "kOhm");
        add("RX_settings/0/" + type + "/Rx_Threshold", Quantity);
        add("RX_settings/0/" + type + "/SlicerThresholdSelection", Text);
        const QString tx = QStringLiteral("TX_settings/0/");
        add(tx + "Transmitter_Setting1/(AmplitudeHp|AmplitudeRp)", Quantity, "%");
        add(tx + "Transmitter_Setting1/Single_Ended", Flag);
        add(tx + "Transmitter_Setting1/TxPhaseOffset", Quantity, "/fc");
        add(tx + "Transmitter_Setting1/PowerAmplifierMode", Text);
        add(tx + "Transmitter_Setting1/MaxAntennaVoltage", Quantity);
        add(tx + "Transmitter_Setting2/(Tx_DPC_Upper_Threshold|Tx_DPC_Lower_Threshold|Tx_DPC_AverageIdx)",
            Quantity);
        add(tx + "Transmitter_Setting2/Tx_Dynamic_Power_Control_Enable", Text);
        add(tx + "Transmitter_Setting[12]/" + type + "/(MillerWidth|TuneDACVal)", Quantity);
        add(tx + "Transmitter_Setting1/" + type + "/DeQEnabled", Flag);
        add(tx + "Transmitter_Setting[12]/" + type + "/CwMod", Quantity, "%");
        add(tx + "Transmitter_Setting[12]/" + type + "/Waveshaping/(Falling|Rising)[1-7]", Quantity, "%");
        add(tx + "Transmitter_Setting[12]/" + type + "/Waveshaping/WaveCount(Falling|Rising)", Quantity);
        add(tx + "Transmitter_(LPCD|ICD)/(SettlingTime|GainCalibrationThreshold|ldoSettling|Threshold)",
            Quantity);
        add(tx + "Transmitter_LPCD/Amplitude", Quantity, "%");
        add(tx + "Transmitter_Waveform/Shape", Shape);
        return table;
    }();
    for (const auto &[pattern, kind] : kinds) {
        if (pattern.match(path).hasMatch())
            return kind;
    }
    return std::nullopt;
}

using Meaning = std::variant<std::monostate, double, QString>;

// A decimal number, blanks around it allowed; none for anything else.
std::optional<double> decimal(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return text.trimmed().toDouble();
}

Meaning meaningOf(const QString &path, const QJsonValue &value)
{
    if (value.isUndefined())
        return std::monostate();
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return ReadNotes::valueText(value);
    const QString text = value.toString();
    const Kind kind = kindOf(path).value_or(Kind{Form::Text, {}});
    switch (kind.form) {
    case Form::Quantity: {
        QString number = text;
        if (!kind.unit.isEmpty())
            number.remove(kind.unit);
        const std::optional<double> parsed = decimal(number);
        return parsed ? Meaning(*parsed) : Meaning(text);
    }
    case Form::Number:
        return decimal(text) ? Meaning(*decimal(text)) : Meaning(text);
    case Form::Flag:
        // A flag's word in any letter case, as the readers take it.
        if (text.compare("true", Qt::CaseInsensitive) == 0 || text.compare("false", Qt::CaseInsensitive) == 0)
            return text.compare("true", Qt::CaseInsensitive) == 0 ? 1.0 : 0.0;
        return decimal(text) ? Meaning(*decimal(text)) : Meaning(text);
    case Form::Hex: {
        static const QRegularExpression hex(QStringLiteral("^\\s*[-+]?[0-9A-Fa-f]+\\s*$"));
        return hex.match(text).hasMatch() ? Meaning(double(text.trimmed().toLongLong(nullptr, 16)))
                                          : Meaning(text);
    }
    case Form::Shape: {
        const qsizetype comma = text.indexOf(',');
        const QString amplitude = comma < 0 ? QStringLiteral("100%") : text.mid(comma + 1);
        const std::optional<double> percent = decimal(QString(amplitude).remove('%'));
        return text.left(comma) + ',' + (percent ? QString::number(*percent) : amplitude);
    }
    case Form::Text:
        break;
    }
    return text;
}

// A waveshaping step that a file holds as the word the warning uses for one not in use.
bool saysOff(const QJsonValue &value)
{
    return value.toString().trimmed().toLower() == "off";
}

// An edge's count as a file holds it: a text of a whole number that 32 bits hold, else none.
int countOf(const QJsonValue &value)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*[0-9]+\\s*$"));
    const QString text = value.toString();
    const qint64 count = whole.match(text).hasMatch() ? text.trimmed().toLongLong() : 0;
    return count > 0xFFFFFFFFLL ? 0 : int(std::min<qint64>(count, 7));
}

// A type's Miller width is set by its per-type object in "Transmitter_Setting2" after the one in
// "Transmitter_Setting1": where the second holds one, the width the file means at the first's member
// is the second's, and a line names the second's.
QString widthSetBy(const QJsonObject &fileMain, const QString &path)
{
    static const QRegularExpression first(
        QStringLiteral("^(TX_settings/0/Transmitter_Setting)1(/Type[ABFV]_[0-9]+/MillerWidth)$"));
    const QRegularExpressionMatch match = first.match(path);
    if (!match.hasMatch())
        return path;
    const QString second = match.captured(1) + '2' + match.captured(2);
    return valueAt(fileMain, second).isUndefined() ? path : second;
}

// Whether a save of the file fileMain keeps another value at path, which the file holds, than the
// file does, or leaves it out. A waveshaping step past its edge's count is off: in a file also when
// it is 0%. A Miller width of 0 is no width, which a save leaves out.
bool keptOtherwise(const QJsonObject &fileMain, const QJsonObject &savedMain, const QString &path)
{
    const QJsonValue fileValue = valueAt(fileMain, widthSetBy(fileMain, path));
    const QJsonValue saved = valueAt(savedMain, path);
    if (saved.isObject() || saved.isArray())
        return true;
    if (saved.isUndefined() && path.endsWith("/MillerWidth"))
        return meaningOf(path, fileValue) != Meaning(0.0);
    static const QRegularExpression step(QStringLiteral("^(.*/Waveshaping/)(Falling|Rising)([1-7])$"));
    const QRegularExpressionMatch match = step.match(path);
    if (!match.hasMatch())
        return meaningOf(path, fileValue) != meaningOf(path, saved);
    const QString count = match.captured(1) + "WaveCount" + match.captured(2);
    const int index = match.captured(3).toInt();
    const Meaning off = QStringLiteral("off");
    Meaning file = saysOff(fileValue) ? off : meaningOf(path, fileValue);
    if (index > countOf(valueAt(fileMain, count)) && file == Meaning(0.0))
        file = off;
    const bool inUse = index <= valueAt(savedMain, count).toString().toInt();
    return file != (inUse ? meaningOf(path, saved) : off);
}

// A side of a line as a reader takes it in: blanks and letter case are hardly seen.
QString readsAs(QString side)
{
    return side.remove(' ').toLower();
}

// Whether a line shows text as it is: short, and of characters that show as themselves.
bool shownWhole(const QString &text)
{
    return text.size() <= ReadNotes::SHOWN_CHARACTERS &&
           std::ranges::all_of(text, [](QChar c) { return c == ' ' || (c.isPrint() && !c.isSpace()); });
}

// The warning's lines that name the value at path below the main object.
QStringList linesNaming(const QString &warning, const QString &path)
{
    QStringList lines;
    for (const QString &line : warning.split('\n')) {
        if (line.startsWith(PREFIX + path + ": "))
            lines.append(line);
    }
    return lines;
}

// The heading of the paragraph of warning that holds the line naming the value at path.
QString headingOf(const QString &warning, const QString &path)
{
    QString heading;
    for (const QString &line : warning.split('\n')) {
        if (!line.startsWith(PREFIX))
            heading = line;
        else if (line.startsWith(PREFIX + path + ": "))
            return heading;
    }
    return QString();
}

// The paths below the main object ("TX_settings/0/...") of every value that a save of the project
// source keeps otherwise than the file holds it and that the load warning does not name. A member
// the file lacks is no value of the file; one the save lacks is not kept by the tool at all.
QStringList unnamedChanges(const QByteArray &source, const QByteArray &saved, const QString &warning)
{
    const QJsonObject file = mainOf(source);
    const QJsonObject kept = mainOf(saved);
    QStringList paths;
    leaves(file, QString(), paths);
    QStringList unnamed;
    for (const QString &path : std::as_const(paths)) {
        const QJsonValue savedValue = valueAt(kept, path);
        const QString named = widthSetBy(file, path);
        if (!savedValue.isUndefined() && keptOtherwise(file, kept, path) &&
            linesNaming(warning, named).isEmpty())
            unnamed.append(named + ": " + ReadNotes::valueText(valueAt(file, named)) + " -> " +
                           ReadNotes::valueText(savedValue));
    }
    return unnamed;
}

} // namespace

// A project the tool saved reads back as it was saved: loading it changes nothing, warns of
// nothing and leaves it unmarked, and saving it again writes the same bytes. A load of a file
// edited by hand names each value that it takes but does not keep as the file holds it.
class tst_ProjectRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void projectFilesReadBack_data();
    void projectFilesReadBack();
    void waveSteps_data();
    void waveSteps();
    void valuesKeptAsRead_data();
    void valuesKeptAsRead();
    void valuesNamedFromTheFile_data();
    void valuesNamedFromTheFile();
    void millerWidthsNamed_data();
    void millerWidthsNamed();
    void dataFilesNamed_data();
    void dataFilesNamed();
    void randomWaveSteps();
    void randomEdits();

private:
    // Loads source as the window does and saves it; then loads and saves that save again.
    // warning and saved: the first load's warning and the first save's bytes.
    void roundTrip(const QString &source, bool checkVersion, QString &warning, QByteArray &saved);
    // The project of main, written as a file.
    QString projectFile(const QJsonObject &main);
    // Round trip of the project of main, whose first load warns of the values noted, one line
    // each as "path: change" with the path below the main object, and of no other. warning, when
    // given, receives the first load's warning.
    void verifyNotes(const QJsonObject &main, const QStringList &noted, QString *warning = nullptr);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ProjectRoundTrip::initTestCase()
{
    initDataBundle();
}

void tst_ProjectRoundTrip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString tst_ProjectRoundTrip::projectFile(const QJsonObject &main)
{
    const QString path = m_dir->filePath(QStringLiteral("edited.vltmox"));
    if (!writeFile(path, projectText(main)))
        qWarning() << "cannot write" << path;
    return path;
}

void tst_ProjectRoundTrip::roundTrip(const QString &source, bool checkVersion, QString &warning,
                                     QByteArray &saved)
{
    AppModel model;
    bool upgraded = false;
    warning.clear();
    QVERIFY2(model.loadConfiguration(source, warning, upgraded, MOX, checkVersion), qPrintable(warning));
    // Each line names a change, from what the file held there, and the project is marked changed
    // exactly when a line names one or the file was upgraded.
    const QJsonObject file = mainOf(readFile(source));
    QStringList named;
    QString heading;
    for (const QString &line : warning.split('\n')) {
        if (!line.startsWith(PREFIX)) {
            heading = line;
            continue;
        }
        named.append(line);
        const qsizetype colon = line.indexOf(": ");
        const QString path = line.mid(PREFIX.size(), colon - PREFIX.size());
        const QStringList sides = line.mid(colon + 2).split(" is now ");
        QVERIFY2(sides.size() == 2 && sides.first() != sides.last(), qPrintable(line));
        QVERIFY2(sides.first().startsWith('"') || readsAs(sides.first()) != readsAs(sides.last()),
                 qPrintable(line));
        // A value the file lacks is named under a heading of its own, and nothing else is.
        QVERIFY2((heading == NOT_IN_FILE) == valueAt(file, path).isUndefined(),
                 qPrintable(heading + '\n' + line));
        const QString held = ReadNotes::valueText(valueAt(file, path));
        if (shownWhole(held))
            QVERIFY2(sides.first() == held || sides.first() == '"' + held + '"', qPrintable(line));
    }
    QVERIFY2(model.updatedByUi() == (upgraded || !named.isEmpty()), qPrintable(warning));
    const QString first = m_dir->filePath(QStringLiteral("first.vltmox"));
    QVERIFY(model.saveConfiguration(first));
    saved = readFile(first);

    QString again;
    QVERIFY2(model.loadConfiguration(first, again, upgraded, MOX, true), qPrintable(again));
    QCOMPARE(again, QString());
    QVERIFY(!upgraded);
    QVERIFY(!model.updatedByUi());
    const QString second = m_dir->filePath(QStringLiteral("second.vltmox"));
    QVERIFY(model.saveConfiguration(second));
    QVERIFY2(
        readFile(second) == saved,
        qPrintable(ReadNotes::lines(ProjectFile::changedValues(QJsonDocument::fromJson(saved),
                                                               QJsonDocument::fromJson(readFile(second))))
                       .join('\n')));
}

void tst_ProjectRoundTrip::verifyNotes(const QJsonObject &main, const QStringList &noted, QString *warning)
{
    QString text;
    QByteArray saved;
    roundTrip(projectFile(main), true, text, saved);
    if (warning)
        *warning = text;
    if (QTest::currentTestFailed())
        return;
    QStringList lines;
    for (const QString &line : text.split('\n')) {
        if (line.startsWith(PREFIX))
            lines.append(line.mid(PREFIX.size()));
    }
    QCOMPARE(lines, noted);
    QCOMPARE(unnamedChanges(projectText(main), saved, text), QStringList());
}

void tst_ProjectRoundTrip::projectFilesReadBack_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("checkVersion"); // the built-in projects carry no tool version
    const QDir data(QStringLiteral(KVO_TEST_DATA_DIR));
    for (const QString &name : data.entryList({"*.vltmox", "*.json"}, QDir::Files, QDir::Name)) {
        // Documents of the conversion's tests name no product line: they are no projects.
        const QJsonDocument document = QJsonDocument::fromJson(readFile(data.filePath(name)));
        if (document.object().value("kvo-config").toObject().contains("Diversity"))
            QTest::newRow(qPrintable(name)) << data.filePath(name) << true;
    }
    initDataBundle();
    const QDir bundle(QStringLiteral(":/data"));
    for (const QString &name : bundle.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        const QJsonDocument document = QJsonDocument::fromJson(readFile(bundle.filePath(name)));
        if (document.object().value("kvo-config").isObject())
            QTest::newRow(qPrintable(name)) << bundle.filePath(name) << false;
    }
}

void tst_ProjectRoundTrip::projectFilesReadBack()
{
    QFETCH(QString, path);
    QFETCH(bool, checkVersion);
    QString warning;
    QByteArray saved;
    roundTrip(path, checkVersion, warning, saved);
}

void tst_ProjectRoundTrip::waveSteps_data()
{
    QTest::addColumn<QString>("object"); // the "Waveshaping" object edited, below the main object
    QTest::addColumn<QJsonObject>("shaping");
    QTest::addColumn<QStringList>("notes"); // the warning's lines, below the object's path
    QTest::addColumn<QString>("counts");    // falling and rising, as saved

    const QJsonObject four{{"WaveCountFalling", "4"},
                           {"Falling1", "30%"},
                           {"Falling2", "30%"},
                           {"Falling3", "30%"},
                           {"Falling4", "30%"}};
    const auto with = [](QJsonObject shaping, const QList<std::pair<const char *, QJsonValue>> &members) {
        for (const auto &[key, value] : members) {
            if (value.isUndefined())
                shaping.remove(QLatin1String(key));
            else
                shaping.insert(QLatin1String(key), value);
        }
        return shaping;
    };
    const QString typeA = SHAPING_1.arg("TypeA_106");

    QTest::newRow("four whole steps") << typeA << four << QStringList() << "4 0";
    // A step that is not a whole percentage ends its edge: the steps after it are not in use.
    const QStringList fractionNotes{"Falling2: 12.5% is now off", "Falling3: 30% is now off",
                                    "Falling4: 30% is now off", "WaveCountFalling: 4 is now 1"};
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        for (const QString &setting : {SHAPING_1, SHAPING_2}) {
            QTest::addRow("a fraction in the middle, %s, %s", it.value().constData(),
                          setting == SHAPING_1 ? "high power" : "reduced power")
                << setting.arg(QLatin1StringView(it.value())) << with(four, {{"Falling2", "12.5%"}})
                << fractionNotes << "1 0";
        }
    }
    QTest::newRow("beyond any number")
        << typeA << with(four, {{"Falling4", "1e400%"}})
        << QStringList{"Falling4: 1e400% is now off", "WaveCountFalling: 4 is now 3"} << "3 0";
    QTest::newRow("no number in the first step")
        << typeA << with(four, {{"Falling1", "Infinity"}})
        << QStringList{"Falling1: Infinity is now off", "Falling2: 30% is now off",
                       "Falling3: 30% is now off", "Falling4: 30% is now off", "WaveCountFalling: 4 is now 0"}
        << "0 0";
    QTest::newRow("a JSON number in the last step")
        << typeA << with(four, {{"Falling4", 57}})
        << QStringList{"Falling4: 57 is now off", "WaveCountFalling: 4 is now 3"} << "3 0";
    QTest::newRow("a missing step") << typeA << with(four, {{"Falling3", QJsonValue::Undefined}})
                                    << QStringList{"Falling3: nothing is now off", "Falling4: 30% is now off",
                                                   "WaveCountFalling: 4 is now 2"}
                                    << "2 0";
    QTest::newRow("a step at 0% is in use")
        << typeA << with(four, {{"Falling2", "0%"}}) << QStringList() << "4 0";
    QTest::newRow("a step held to 100%")
        << typeA << with(four, {{"Falling3", "150%"}}) << QStringList{"Falling3: 150% is now 100%"} << "4 0";
    // Steps past the count are not in use: a save writes them as 0%.
    QTest::newRow("a step past the count")
        << typeA << with(four, {{"Falling5", "53%"}}) << QStringList{"Falling5: 53% is now off"} << "4 0";
    QTest::newRow("0% past the count") << typeA << with(four, {{"Falling5", "0%"}}) << QStringList() << "4 0";
    // The word the warning uses for a step not in use means it in a file too.
    QTest::newRow("off past the count")
        << typeA << with(four, {{"Falling5", "off"}, {"Falling6", " OFF "}}) << QStringList() << "4 0";
    QTest::newRow("off with the count 0")
        << typeA << QJsonObject{{"WaveCountFalling", "0"}, {"Falling1", "off"}, {"Falling2", "OFF"}}
        << QStringList() << "0 0";
    QTest::newRow("off within the count")
        << typeA << with(four, {{"Falling3", "off"}})
        << QStringList{"Falling4: 30% is now off", "WaveCountFalling: 4 is now 2"} << "2 0";
    QTest::newRow("0 past the count, as a JSON number")
        << typeA << with(four, {{"Falling5", 0}, {"Falling6", " 0.0 %"}}) << QStringList() << "4 0";
    QTest::newRow("a fraction past the count")
        << typeA << with(four, {{"Falling7", "12.5%"}}) << QStringList{"Falling7: 12.5% is now off"} << "4 0";
    QTest::newRow("a count below the steps present")
        << typeA << with(four, {{"WaveCountFalling", "2"}})
        << QStringList{"Falling3: 30% is now off", "Falling4: 30% is now off"} << "2 0";
    QTest::newRow("a count beyond the steps present")
        << typeA << with(four, {{"WaveCountFalling", "6"}})
        << QStringList{"Falling5: nothing is now off", "Falling6: nothing is now off",
                       "WaveCountFalling: 6 is now 4"}
        << "4 0";
    QTest::newRow("a count beyond seven")
        << typeA
        << with(four,
                {{"WaveCountFalling", "9"}, {"Falling5", "30%"}, {"Falling6", "30%"}, {"Falling7", "30%"}})
        << QStringList{"WaveCountFalling: 9 is now 7"} << "7 0";
    // What the reader does not take is named first, under a heading of its own.
    QTest::newRow("a count that is no number")
        << typeA << with(four, {{"WaveCountFalling", "four"}})
        << QStringList{"WaveCountFalling: four is now 0", "Falling1: 30% is now off",
                       "Falling2: 30% is now off", "Falling3: 30% is now off", "Falling4: 30% is now off"}
        << "0 0";
    QTest::newRow("a count as a JSON number")
        << typeA << with(four, {{"WaveCountFalling", 4}})
        << QStringList{"WaveCountFalling: 4 is now 0", "Falling1: 30% is now off", "Falling2: 30% is now off",
                       "Falling3: 30% is now off", "Falling4: 30% is now off"}
        << "0 0";
    QTest::newRow("no steps in use, counted as a JSON false")
        << typeA << with(four, {{"WaveCountFalling", false}})
        << QStringList{"Falling1: 30% is now off", "Falling2: 30% is now off", "Falling3: 30% is now off",
                       "Falling4: 30% is now off"}
        << "0 0";
    QTest::newRow("no count: no step in use")
        << typeA << with(four, {{"WaveCountFalling", QJsonValue::Undefined}})
        << QStringList{"Falling1: 30% is now off", "Falling2: 30% is now off", "Falling3: 30% is now off",
                       "Falling4: 30% is now off"}
        << "0 0";
    const QJsonObject rising{{"WaveCountRising", "5"}, {"Rising1", "60%"}, {"Rising2", "60%"},
                             {"Rising3", "60%"},       {"Rising4", "57%"}, {"Rising5", "53%"}};
    QTest::newRow("rising steps") << SHAPING_2.arg("TypeB_106") << rising << QStringList() << "0 5";
    QTest::newRow("rising, a count below the steps present")
        << SHAPING_2.arg("TypeB_106") << with(rising, {{"WaveCountRising", "4"}})
        << QStringList{"Rising5: 53% is now off"} << "0 4";
    QTest::newRow("both edges, in the object's order")
        << SHAPING_1.arg("TypeF_424")
        << with(rising,
                {{"WaveCountFalling", "2"}, {"Falling1", "x%"}, {"Falling2", "60%"}, {"Rising3", "-"}})
        << QStringList{"Falling1: x% is now off",    "Rising3: - is now off",
                       "Falling2: 60% is now off",   "Rising4: 57% is now off",
                       "Rising5: 53% is now off",    "WaveCountFalling: 2 is now 0",
                       "WaveCountRising: 5 is now 2"}
        << "0 2";
}

// The steps of an edge in use are the leading ones, up to its count: a load names each step and
// count that its save writes otherwise, and the save reads back as it is.
void tst_ProjectRoundTrip::waveSteps()
{
    QFETCH(QString, object);
    QFETCH(QJsonObject, shaping);
    QFETCH(QStringList, notes);
    QFETCH(QString, counts);
    QJsonObject main = savedDefaultMain();
    set(main, object, shaping);
    QStringList noted;
    for (const QString &note : std::as_const(notes))
        noted.append(object + '/' + note);
    verifyNotes(main, noted);
    if (QTest::currentTestFailed())
        return;
    QByteArray saved = readFile(m_dir->filePath(QStringLiteral("first.vltmox")));
    const QJsonObject savedShaping =
        valueAt(QJsonDocument::fromJson(saved).object().value("kvo-config"), object).toObject();
    QCOMPARE(savedShaping.value("WaveCountFalling").toString() + ' ' +
                 savedShaping.value("WaveCountRising").toString(),
             counts);
}

void tst_ProjectRoundTrip::valuesKeptAsRead_data()
{
    QTest::addColumn<QJsonObject>("edits"); // path below the main object to value
    QTest::addColumn<QStringList>("noted");

    const QString tx = QStringLiteral("TX_settings/0/");
    // A file keeps six significant digits of an amplitude.
    QTest::newRow("modulation level")
        << QJsonObject{{tx + "Transmitter_Setting1/TypeA_212/CwMod", "78.123456789%"}}
        << QStringList{tx + "Transmitter_Setting1/TypeA_212/CwMod: 78.123456789% is now 78.1235%"};
    QTest::newRow("LPCD amplitude") << QJsonObject{{tx + "Transmitter_LPCD/Amplitude", "18.09996%"}}
                                    << QStringList{tx + "Transmitter_LPCD/Amplitude: 18.09996% is now 18.1%"};
    QTest::newRow("card-mode modulation")
        << QJsonObject{{"CardMode_settings/0/CwModRp", "94.08898%"}, {"CardMode_settings/0/CwModHp", "45.5%"}}
        << QStringList{"CardMode_settings/0/CwModRp: 94.08898% is now 94.089%"};
    QTest::newRow("six digits are kept") << QJsonObject{{tx + "Transmitter_LPCD/Amplitude", "18.0999%"},
                                                        {"CardMode_settings/0/CwModRp", "0.5%"}}
                                         << QStringList();
    QTest::newRow("held, then kept") << QJsonObject{{tx + "Transmitter_LPCD/Amplitude", "100.5%"}}
                                     << QStringList{tx + "Transmitter_LPCD/Amplitude: 100.5% is now 100%"};
    // Base-16 bytes keep their low bits.
    QTest::newRow("listener byte beyond a byte")
        << QJsonObject{{"AppConfigListenerOemParams/ChargeCurrent", "1FF"},
                       {"AppConfigListenerOemParams/NtcBeta", "-1"}}
        << QStringList{"AppConfigListenerOemParams/ChargeCurrent: 1FF is now FF",
                       "AppConfigListenerOemParams/NtcBeta: -1 is now FF"};
    QTest::newRow("listener 16-bit value beyond 16 bits")
        << QJsonObject{{"AppConfigListenerOemParams/IcOverpowerThreshold", "1FFFF"}}
        << QStringList{"AppConfigListenerOemParams/IcOverpowerThreshold: 1FFFF is now FFFF"};
    // The list is kept as the file holds it; the other values of its section are still looked at.
    QTest::newRow("long command list beside a line count that is no number")
        << QJsonObject{{"FeliCa_settings/0/genericCommands", commandList(2000)},
                       {"FeliCa_settings/0/maxLines", "abc"}}
        << QStringList{"FeliCa_settings/0/maxLines: abc is now 500"};
    QTest::newRow("listener values at their ends")
        << QJsonObject{{"AppConfigListenerOemParams/ChargeCurrent", "FF"},
                       {"AppConfigListenerOemParams/IcOverpowerThreshold", "FFFF"}}
        << QStringList();
}

// A value that reading takes is kept as the file holds it, or the load names what its save writes.
void tst_ProjectRoundTrip::valuesKeptAsRead()
{
    QFETCH(QJsonObject, edits);
    QFETCH(QStringList, noted);
    QJsonObject main = savedDefaultMain();
    for (auto it = edits.begin(); it != edits.end(); ++it)
        set(main, it.key(), it.value());
    verifyNotes(main, noted);
}

void tst_ProjectRoundTrip::valuesNamedFromTheFile_data()
{
    QTest::addColumn<QString>("path");     // below the main object
    QTest::addColumn<QJsonValue>("value"); // undefined: the member left out
    QTest::addColumn<QString>("named");    // after "path: "; empty: not named
    QTest::addColumn<QString>("heading");  // of the line's paragraph

    const QString tx = QStringLiteral("TX_settings/0/");
    const QString lpcd = tx + "Transmitter_LPCD/";
    const QString polling = QStringLiteral("AppConfigPolling/");
    const QString cardMode = QStringLiteral("CardMode_settings/0/");
    const QString listener = QStringLiteral("AppConfigListenerOemParams/");
    const QString debug = QStringLiteral("AppConfigWLCDebug/");
    const QString feliCa = QStringLiteral("FeliCa_settings/0/");
    const QString shape = tx + "Transmitter_Waveform/Shape";
    QString heading;
    const auto row = [&heading](const char *name, const QString &path, const QJsonValue &value,
                                const QString &named) {
        QTest::newRow(name) << path << value << named << (named.isEmpty() ? QString() : heading);
    };
    // A text where a number belongs reads as 0, and so does the text "true" or "false".
    heading = NOT_READ;
    row("idle time as a text", polling + "PollIdleTime", "500", "500 is now 0");
    row("idle time as the text false", polling + "PollIdleTime", "false", "false is now 0");
    row("field detection as the text false", cardMode + "FdThreshold", "false", "false is now 0");
    row("field detection as the text true", cardMode + "FdThreshold", "true", "true is now 0");
    row("modulation as the text false", cardMode + "CwModRp", "false", "false is now 0%");
    row("flag as the text true", cardMode + "DeQEnabled", "true", "true is now false");
    row("listener byte that is no number", listener + "TerminationVoltage", "zz", "zz is now 00");
    row("FeliCa commands as a JSON number", feliCa + "genericCommands", 5, "5 is now \"\"");
    row("FeliCa commands as a list", feliCa + "genericCommands", QJsonArray{"0102"}, "a list is now \"\"");
    // A fraction where the reader takes only a whole number reads as 0, then the page holds it.
    row("receiver threshold with a fraction", "RX_settings/0/TypeA_212/Rx_Threshold", "0.5", "0.5 is now 0");
    row("settling time with a fraction", lpcd + "SettlingTime", "9.0", "9.0 is now 7");
    row("field detection as an exponent", cardMode + "FdThreshold", "1e3", "1e3 is now 0");
    heading = OUT_OF_RANGE;
    row("field detection beyond 32 bits", cardMode + "FdThreshold", "4294967295", "4294967295 is now 0");
    row("field detection beyond the page, named once", cardMode + "FdThreshold", "70000",
        "70000 is now 32767");
    // Low bits are kept: another number.
    row("LPCD threshold below 0", lpcd + "Threshold", "-1", "-1 is now 255");
    row("ICD calibration as an unsigned byte", tx + "Transmitter_ICD/GainCalibrationThreshold", "200",
        "200 is now -56");
    row("debug voltage below 0", debug + "Voltage", "-1mV", "-1mV is now 65535mV");
    row("VDD_TX below 0", "AppConfig/System/VddtxVoltage", -1, "-1 is now 65535");
    row("debug amplitude far below 0", debug + "Amplitude", "-99878%", "-99878% is now 218%");
    row("listener flag -1", listener + "UnderVoltageLockout", "-1", "-1 is now 01");
    row("listener flag 2", listener + "ChargerEnable", "02", "02 is now 01");
    // A name outside its table keeps the default.
    row("poll mode outside its table", polling + "PollMode", "Automatic2", "Automatic2 is now EMVCo");
    row("EMVCo action outside its table", "EmvCo_settings/0/Action", "Nonee", "Nonee is now None");
    row("amplifier mode outside its table", tx + "Transmitter_Setting1/PowerAmplifierMode", "High",
        "High is now standard");
    // Written fixed.
    row("tuning DAC", tx + "Transmitter_Setting1/TypeA_106/TuneDACVal", "8", "8 is now 0");
    row("card-mode tuning DAC", cardMode + "TuneDACVal", "8", "8 is now 0");
    row("DPC averaging", tx + "Transmitter_Setting2/Tx_DPC_AverageIdx", "2", "2 is now 3");
    row("DPC switch", tx + "Transmitter_Setting2/Tx_Dynamic_Power_Control_Enable", "ENABLED",
        "ENABLED is now \"\"");
    // Two texts that differ in blanks or letter case only are quoted.
    row("DPC switch as a blank", tx + "Transmitter_Setting2/Tx_Dynamic_Power_Control_Enable", " ",
        "\" \" is now \"\"");
    row("waveform name after a blank", shape, " Sinusoid,80%", "\" Sinusoid,80%\" is now \"Sinusoid,80%\"");
    row("waveform name in lower case", shape, "sinusoid,80%", "\"sinusoid,80%\" is now \"Sinusoid,80%\"");
    // Named from what the file held, not from what reading made of it before the page held it.
    row("FeliCa test count -1", feliCa + "testCount", "-1", "-1 is now 100");
    row("FeliCa test count -5", feliCa + "testCount", "-5", "-5 is now 100");
    row("waveform amplitude beyond a byte", shape, "Sinusoid,300%", "Sinusoid,300% is now Sinusoid,44%");
    row("waveform that is no shape", shape, "Triangle,80%", "Triangle,80% is now Sinusoid,80%");
    heading = HELD;
    row("FeliCa time-out without its unit, held", feliCa + "timeout", "5000", "5000 is now 1000ms");
    // One line break among thousands that the page writes otherwise, named from the file's text.
    const QString ellipsis(QChar(0x2026));
    row("long FeliCa command list with one carriage return", feliCa + "genericCommands",
        commandList(1000).chopped(1) + '\r' + commandList(1000),
        ellipsis + "00018004\\r0602FE1122" + ellipsis + " is now " + ellipsis + "00018004\\n0602FE1122" +
            ellipsis);
    row("FeliCa command ending in a carriage return", feliCa + "genericCommands", "06 00 FF FF 00 01 02\r",
        ellipsis + " 00 FF FF 00 01 02\\r is now " + ellipsis + " 00 FF FF 00 01 02\\n");
    // A blank at the end of a side is seen.
    row("FeliCa command ending in a no-break space", feliCa + "genericCommands",
        QString::fromUtf16(u"06 00 FF FF 00 01 02 03\u00a0"),
        ellipsis + "FF 00 01 02 03\\u00a0 is now \"" + ellipsis + "FF 00 01 02 03 \"");
    heading = NOT_IN_FILE;
    // A missing settling time reads as 0, which the LPCD page does not show.
    row("settling time missing", lpcd + "SettlingTime", QJsonValue::Undefined, "nothing is now 7");
    // A missing modulation level reads as 0; the page shows the first modulated type's for all.
    row("modulation level missing", tx + "Transmitter_Setting1/TypeB_212/CwMod", QJsonValue::Undefined,
        "nothing is now 78.5%");
    // Spelled otherwise, kept as it is.
    row("listener byte in lower case", listener + "ChargeCurrent", "af", "");
    row("listener flag with one digit", listener + "ChargerEnable", "1", "");
    row("listener 16-bit value with two digits", listener + "IcOverpowerThreshold", "00", "");
    row("listener flag as a JSON true", "AppConfigPollerParams/PeripheralsEnable", true, "");
    row("poller flag as the text true", "AppConfigPollerParams/PeripheralsEnable", "true", "");
    row("poller flag as the text FALSE", "AppConfigPollerParams/PeripheralsEnable", "FALSE", "");
    row("poller flag as the text False", "AppConfigPollerParams/PollType", "False", "");
    row("poller flag as the text True", "AppConfigPollerParams/PeripheralsEnable", "True", "");
    row("poller flag as the text TRUE", "AppConfigPollerParams/PollType", "TRUE", "");
    row("flag as the text false", cardMode + "DeQEnabled", "false", "");
    row("flag as the text FALSE", cardMode + "DeQEnabled", "FALSE", "");
    row("phase offset without its unit", tx + "Transmitter_Setting1/TxPhaseOffset", "8", "");
    row("FeliCa time-out without its unit", feliCa + "timeout", "150", "");
    row("long FeliCa command list", feliCa + "genericCommands", commandList(2000), "");
    row("gain with blanks", "RX_settings/0/TypeB_106/Gain", " 0 dB", "");
    row("field detection with a plus", cardMode + "FdThreshold", "+384", "");
    row("amplitude with a zero decimal", tx + "Transmitter_Setting1/AmplitudeHp", "100.0%", "");
    row("amplitude as an exponent", cardMode + "CwModRp", "4.5e1%", "");
    row("poll frequency as a fraction of none", polling + "PollFreqA", 1.0, "");
    row("waveform without its amplitude", shape, "Sinusoid", "");
    row("waveform amplitude with a blank", shape, "Sinusoid, 100%", "");
    // Read as 0, or left as it was, then held by its page to what the file meant.
    row("SPI clock as a text", "AppConfig/System/SpiClockFrequency", "120000", "");
    row("shutdown temperature as a flag", "AppConfig/System/ShutdownTemp", true, "");
    row("settling time as a JSON number", lpcd + "SettlingTime", 7, "");
    row("settling time with a zero decimal", lpcd + "SettlingTime", "7.0", "");
    row("modulation level as a JSON number", tx + "Transmitter_Setting2/TypeF_212/CwMod", 55, "");
}

// Every value whose meaning a load changes is named once, from the file's text to what a save then
// writes, under a heading that says why; a value spelled otherwise but kept is not named, and a
// project whose values are all kept is not marked changed.
void tst_ProjectRoundTrip::valuesNamedFromTheFile()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, named);
    QFETCH(QString, heading);
    QJsonObject main = savedDefaultMain();
    edit(main, path, value);
    QString warning;
    verifyNotes(main, named.isEmpty() ? QStringList() : QStringList{path + ": " + named}, &warning);
    if (QTest::currentTestFailed())
        return;
    if (!named.isEmpty())
        QCOMPARE(headingOf(warning, path), heading);
}

void tst_ProjectRoundTrip::millerWidthsNamed_data()
{
    QTest::addColumn<QJsonObject>("edits");    // path below the main object to value
    QTest::addColumn<QStringList>("named");    // "path: change", in the warning's order
    QTest::addColumn<QStringList>("headings"); // of each line's paragraph

    // The saved project gives the A types the widths 38, 19, 9 and 4, in high power's objects only.
    const QString tx = QStringLiteral("TX_settings/0/");
    const QString high = tx + "Transmitter_Setting1/TypeA_106/MillerWidth";
    const QString reduced = tx + "Transmitter_Setting2/TypeA_106/MillerWidth";
    const QString reducedB = tx + "Transmitter_Setting2/TypeB_106/MillerWidth";
    const auto row = [](const char *name, const QJsonObject &edits, const QStringList &named = {},
                        const QStringList &headings = {}) {
        QTest::newRow(name) << edits << named << headings;
    };
    // A width of 0 is no width: a save writes none, as the file meant.
    row("0", {{high, "0"}});
    row("0 of reduced power only", {{reducedB, "0"}});
    row("no number", {{high, "abc"}}, {high + ": abc is now nothing"}, {NOT_READ});
    row("beyond a byte", {{high, "300"}}, {high + ": 300 is now 44"}, {OUT_OF_RANGE});
    // Reduced power's per-type object sets the width after high power's: a width is named once, from
    // the member that set it where that does not read as it says, under the heading of its cause.
    row("reduced power the same", {{reduced, "38"}});
    row("reduced power the same, high power's with a fraction", {{high, "38.0"}, {reduced, "38"}});
    row("reduced power only", {{reducedB, "20"}});
    row("reduced power only, beyond a byte", {{reducedB, "300"}}, {reducedB + ": 300 is now 44"},
        {OUT_OF_RANGE});
    row("reduced power beyond a byte", {{reduced, "300"}}, {reduced + ": 300 is now 44"}, {OUT_OF_RANGE});
    row("reduced power as a JSON number", {{reduced, 38}}, {reduced + ": 38 is now nothing"}, {NOT_READ});
    row("reduced power with a fraction", {{reduced, "38.0"}}, {reduced + ": 38.0 is now nothing"},
        {NOT_READ});
    row("reduced power no number", {{reduced, "x"}}, {reduced + ": x is now nothing"}, {NOT_READ});
    row("reduced power null", {{reduced, QJsonValue::Null}}, {reduced + ": null is now nothing"}, {NOT_READ});
    row("reduced power as a list", {{reduced, QJsonArray()}}, {reduced + ": a list is now nothing"},
        {NOT_READ});
    row("reduced power empty", {{reduced, ""}}, {reduced + ": \"\" is now nothing"}, {NOT_READ});
    // Else, where reduced power's width reads as it says, high power's is named where it says
    // another: reduced power's replaced it, whatever high power's held.
    row("reduced power 0", {{reduced, "0"}}, {high + ": 38 is now nothing"}, {REPLACED});
    row("reduced power 20", {{reduced, "20"}}, {high + ": 38 is now 20"}, {REPLACED});
    row("reduced power as a JSON false", {{reduced, false}}, {high + ": 38 is now nothing"}, {REPLACED});
    row("reduced power as a JSON 0", {{reduced, 0}}, {high + ": 38 is now nothing"}, {REPLACED});
    row("reduced power 0.0", {{reduced, "0.0"}}, {high + ": 38 is now nothing"}, {REPLACED});
    row("reduced power 20, high power's no number", {{high, "x"}, {reduced, "20"}}, {high + ": x is now 20"},
        {REPLACED});
    row("reduced power 20, high power's beyond a byte", {{high, "300"}, {reduced, "20"}},
        {high + ": 300 is now 20"}, {REPLACED});
    // The replaced come after what the reader could not take and what lies out of range, and before
    // what a page held.
    const QString timeout = QStringLiteral("FeliCa_settings/0/timeout");
    row("four causes",
        {{reduced, "20"},
         {tx + "Transmitter_Setting2/TypeA_212/MillerWidth", "300"},
         {tx + "Transmitter_Setting2/TypeA_424/MillerWidth", "x"},
         {timeout, "5000"}},
        {tx + "Transmitter_Setting2/TypeA_424/MillerWidth: x is now nothing",
         tx + "Transmitter_Setting2/TypeA_212/MillerWidth: 300 is now 44", high + ": 38 is now 20",
         timeout + ": 5000 is now 1000ms"},
        {NOT_READ, OUT_OF_RANGE, REPLACED, HELD});
}

// A load names each Miller width that its save writes otherwise, once, under a heading that says
// why.
void tst_ProjectRoundTrip::millerWidthsNamed()
{
    QFETCH(QJsonObject, edits);
    QFETCH(QStringList, named);
    QFETCH(QStringList, headings);
    QJsonObject main = savedDefaultMain();
    for (auto it = edits.begin(); it != edits.end(); ++it)
        set(main, it.key(), it.value());
    QString warning;
    verifyNotes(main, named, &warning);
    if (QTest::currentTestFailed())
        return;
    QStringList under;
    for (const QString &line : std::as_const(named))
        under.append(headingOf(warning, line.section(": ", 0, 0)));
    QCOMPARE(under, headings);
}

void tst_ProjectRoundTrip::dataFilesNamed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("named"); // below the main object, in the warning's order
    QTest::newRow("idle time as a text")
        << "rules-saved-project.json" << QStringList{"AppConfigPolling/PollIdleTime: 500 is now 0"};
    // "af" and "00" are spelled otherwise; without a transmitter section the LPCD page holds the
    // settling time that no file gave, named from nothing.
    QTest::newRow("wireless-charging values as other tools write them")
        << "app-wlc-passthrough.vltmox"
        << QStringList{"TX_settings/0/Transmitter_LPCD/SettlingTime: nothing is now 7",
                       "AppConfigListenerOemParams/TerminationVoltage: zz is now 00",
                       "AppConfigPollerParams/VddtxVoltage: 70000 is now 4464",
                       "AppConfigPollerParams/TemperatureShutdown: 300 is now 44",
                       "AppConfigListenerOemParams/ChargerEnable: 02 is now 01",
                       "AppConfigListenerOemParams/NtcBeta: 1A5 is now A5"};
}

// The test data's hand-edited projects.
void tst_ProjectRoundTrip::dataFilesNamed()
{
    QFETCH(QString, file);
    QFETCH(QStringList, named);
    const QByteArray text = readFile(QStringLiteral(KVO_TEST_DATA_DIR "/") + file);
    verifyNotes(QJsonDocument::fromJson(text).object().value("kvo-config").toObject(), named);
}

namespace {

// A waveshaping member as a hand-edited file might hold it.
QJsonValue randomStep(QRandomGenerator &random)
{
    switch (random.bounded(11)) {
    case 0:
        return QJsonValue::Undefined;
    case 1:
        return QStringLiteral("0%");
    case 2:
        return QStringLiteral("%1%").arg(random.bounded(101, 400));
    case 3:
        return QStringLiteral("-%1%").arg(random.bounded(1, 50));
    case 4:
        return QStringLiteral("%1.5%").arg(random.bounded(100));
    case 5:
        return random.bounded(2) ? QJsonValue(QStringLiteral("x%")) : QJsonValue(57);
    case 6:
        return random.bounded(2) ? QStringLiteral("off") : QStringLiteral("OFF");
    default:
        return QStringLiteral("%1%").arg(random.bounded(101));
    }
}

QJsonValue randomCount(QRandomGenerator &random)
{
    switch (random.bounded(8)) {
    case 0:
        return QJsonValue::Undefined;
    case 1:
        return QString::number(random.bounded(8, 20));
    case 2:
        return random.bounded(2) ? QJsonValue(QStringLiteral("-1")) : QJsonValue(3);
    default:
        return QString::number(random.bounded(8));
    }
}

} // namespace

// Hand-edited waveshaping objects of all the forms above, many in one file: the load names every
// value that its save changes, and the save reads back as it is.
void tst_ProjectRoundTrip::randomWaveSteps()
{
    QRandomGenerator random(6911);
    const QList<QByteArray> types = nfcTypeMap.values();
    for (int round = 0; round < 25; ++round) {
        QJsonObject main = savedDefaultMain();
        for (int edited = 0; edited < 8; ++edited) {
            const QString object = (random.bounded(2) ? SHAPING_1 : SHAPING_2)
                                       .arg(QLatin1StringView(types.at(random.bounded(types.size()))));
            QJsonObject shaping;
            for (const char *edge : {"Falling", "Rising"}) {
                const QJsonValue count = randomCount(random);
                if (!count.isUndefined())
                    shaping.insert(QStringLiteral("WaveCount") + QLatin1String(edge), count);
                for (int step = 1; step <= 7; ++step) {
                    const QJsonValue value = randomStep(random);
                    if (!value.isUndefined())
                        shaping.insert(QLatin1String(edge) + QString::number(step), value);
                }
            }
            set(main, object, shaping);
        }
        QString warning;
        QByteArray saved;
        roundTrip(projectFile(main), true, warning, saved);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "round" << round << projectText(main);
            return;
        }
        const QStringList unnamed = unnamedChanges(projectText(main), saved, warning);
        QVERIFY2(unnamed.isEmpty(),
                 qPrintable(QStringLiteral("round %1: %2\n%3").arg(round).arg(unnamed.join('\n'), warning)));
    }
}

namespace {

// Another value for a member that holds value, as a hand-edited file might have it: another
// number in the member's unit, with more digits than a file keeps, beyond 32 bits, no number, a
// flag for a number, the text of a flag in any letter case, nothing at all; or the same value
// spelled otherwise, as the other JSON form of its number or with a blank before it.
QJsonValue randomEdit(const QJsonValue &value, QRandomGenerator &random)
{
    static const QRegularExpression quantity(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?(.*)$"));
    const QRegularExpressionMatch match = quantity.match(value.toString());
    const QString unit = match.hasMatch() ? match.captured(2) : QString();
    switch (random.bounded(16)) {
    case 0:
        return QJsonValue::Undefined;
    case 1:
        return value.isBool() ? QJsonValue(!value.toBool())
                              : QJsonValue(QString::number(random.bounded(300)) + unit);
    case 2:
        return QString::number(random.bounded(-70000, 70000)) + unit;
    case 3:
        return QString::number(qint64(random.generate64() >> random.bounded(64))) + unit;
    case 4:
        return QString::number(random.bounded(200)) + '.' + QString::number(random.bounded(1, 1000000)) +
               unit;
    case 5:
        return QStringLiteral("x") + unit;
    case 6:
        return QString::number(random.bounded(300));
    case 7:
        return QString();
    case 8:
        return QString::number(random.bounded(0x10000), 16).toUpper();
    case 9:
        return double(random.bounded(-300, 300)) + (random.bounded(2) ? 0.25 : 0.0);
    case 10:
        return random.bounded(2) == 1;
    case 11: {
        if (!match.hasMatch())
            return value.isString() ? QJsonValue(value.toString().toLower()) : value;
        const QString number = match.captured(0).chopped(unit.size());
        return QStringLiteral(" %1%2%3 ").arg(number.startsWith('-') ? "" : "+", number, unit);
    }
    case 12: {
        const QString word = random.bounded(2) ? QStringLiteral("true") : QStringLiteral("false");
        switch (random.bounded(3)) {
        case 0:
            return word;
        case 1:
            return word.toUpper();
        default:
            return word.at(0).toUpper() + word.mid(1);
        }
    }
    case 13:
        if (value.isDouble())
            return QString::number(value.toDouble());
        return match.hasMatch() ? QJsonValue(match.captured(0).chopped(unit.size()).toDouble()) : value;
    case 14:
        return value.isString() ? QJsonValue(' ' + value.toString()) : value;
    default:
        return value.toString().toLower() + QStringLiteral("x");
    }
}

} // namespace

// Any member of a saved project edited by hand, several at a time: whatever the load makes of
// them, its save reads back as it is, and its warning names each value of the file exactly when
// the save keeps another or leaves it out, once, from what the file holds.
void tst_ProjectRoundTrip::randomEdits()
{
    const QJsonObject base = savedDefaultMain();
    QStringList paths;
    leaves(base, QString(), paths);
    for (const QString &path : std::as_const(paths))
        QVERIFY2(kindOf(path), qPrintable("no kind for " + path));
    QRandomGenerator random(6912);
    for (int round = 0; round < 40; ++round) {
        QJsonObject main = base;
        QStringList edits;
        for (int edited = 0; edited < 6; ++edited) {
            const QString path = paths.at(random.bounded(paths.size()));
            const QJsonValue value = randomEdit(valueAt(base, path), random);
            QStringList steps = path.split('/');
            const QString key = steps.takeLast();
            QJsonObject parent = valueAt(main, steps.join('/')).toObject();
            if (value.isUndefined())
                parent.remove(key);
            else
                parent.insert(key, value);
            set(main, steps.join('/'), parent);
            edits.append(path + " = " + ReadNotes::valueText(value));
        }
        QString warning;
        QByteArray saved;
        roundTrip(projectFile(main), true, warning, saved);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "round" << round << "edits" << edits.join(", ");
            return;
        }
        const QJsonObject kept = mainOf(saved);
        QStringList held;
        leaves(main, QString(), held);
        for (const QString &path : std::as_const(held)) {
            const QJsonValue fileValue = valueAt(main, path);
            const bool otherwise = keptOtherwise(main, kept, path);
            const QStringList lines = linesNaming(warning, path);
            const QString context =
                QStringLiteral("round %1, %2: %3 -> %4\nedits: %5\n%6")
                    .arg(round)
                    .arg(path, ReadNotes::valueText(fileValue), ReadNotes::valueText(valueAt(kept, path)),
                         edits.join(", "), warning);
            QVERIFY2(lines.size() == (otherwise ? 1 : 0), qPrintable(context));
        }
    }
}

QTEST_GUILESS_MAIN(tst_ProjectRoundTrip)
#include "tst_ProjectRoundTrip.moc"

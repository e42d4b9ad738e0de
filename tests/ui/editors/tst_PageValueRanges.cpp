/*
 * Checks that what the editor pages show of a loaded project is exactly what the project then
 * holds, saves and sends. boundPage builds each page as the main window binds it. boxHasHeldRange
 * compares every box, list and tab against the range PageValues gives its field for that
 * configuration. choiceHeldAtLoad loads a project edited to hold an out-of-range choice and a
 * second project holding the shown value. It then requires equal warnings-aside results from both:
 * the saved JSON, the generated C snippet, the bytes bound for the board and the text each view
 * shows. commandsAsTheEditorKeepsThem checks plainEditorText against a QPlainTextEdit round trip.
 */
#include "apps/GpioApp.h"
#include "apps/PollingConfigConverter.h"
#include "hip/FelicaPayload.h"
#include "hip/PollingConfiguration.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/CodeGenGpio.h"
#include "model/CodeGenPolling.h"
#include "model/FeliCaSettingsParam.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/KvoRfDatWriter.h"
#include "model/PageValues.h"
#include "model/ReadNotes.h"
#include "model/TypeNames.h"
#include "model/utils.h"
#include "ui/editors/AppConfigPollingWidget.h"
#include "ui/editors/CardModeWidget.h"
#include "ui/editors/ReceiverFVWidget.h"
#include "ui/editors/ReceiverWidget.h"
#include "ui/editors/SysConfigWidget.h"
#include "ui/editors/TxLpcdWidget.h"
#include "ui/editors/TxPowerSettingsWidget.h"
#include "ui/views/FeliCaWidget.h"
#include "ui/views/GpioWidget.h"
#include "ui/views/RssiMeasurementWidget.h"

#include "model/EditedProject.h"
#include "model/FileFixtures.h"
#include "model/JsonEdits.h"
#include "ui/editors/EditorFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>
#include <utility>

using kvo::model::KvoConfig;
using kvo::model::PageValues;
using kvo::model::ReadNotes;

namespace {

// One value per editor page that boxHasHeldRange can reach through boundPage.
enum class Page { System, ReceiverAB, ReceiverFV, Lpcd, TxPower, CardMode, Polling, FeliCa, Ddpc };

// The page, bound to config as the main window binds it.
std::unique_ptr<QWidget> boundPage(Page page, KvoConfig *config)
{
    using namespace kvo::ui;
    // The Lpcd and TxPower pages also take the configuration's wave amplitudes, and the two
    // receiver pages differ in the constructor arguments they get.
    switch (page) {
    case Page::System: {
        auto system = std::make_unique<SysConfigWidget>();
        system->setConfig(config);
        return system;
    }
    case Page::ReceiverAB: {
        auto receiver = std::make_unique<ReceiverWidget>(nullptr);
        receiver->setConfig(config);
        return receiver;
    }
    case Page::ReceiverFV: {
        auto receiver = std::make_unique<ReceiverFVWidget>(nullptr, true);
        receiver->setConfig(config);
        return receiver;
    }
    case Page::Lpcd: {
        auto lpcd = std::make_unique<TxLpcdWidget>();
        lpcd->setSetting(config->txLpcd(), config->waveAmplitudes());
        return lpcd;
    }
    case Page::TxPower: {
        auto power = std::make_unique<TxPowerSettingsWidget>();
        power->setSetting(config->txPowerSettings(), config->waveAmplitudes());
        return power;
    }
    case Page::CardMode: {
        auto cardMode = std::make_unique<CardModeWidget>();
        cardMode->setSetting(config->cardModeSetting());
        return cardMode;
    }
    case Page::Polling: {
        auto polling = std::make_unique<AppConfigPollingWidget>();
        polling->setSetting(config->appConfigPolling());
        return polling;
    }
    case Page::FeliCa: {
        auto feliCa = std::make_unique<FeliCaWidget>(nullptr);
        feliCa->setConfig(config);
        return feliCa;
    }
    case Page::Ddpc: {
        auto ddpc = std::make_unique<RssiMeasurementWidget>(nullptr);
        ddpc->setConfig(config);
        return ddpc;
    }
    }
    // Reached only for a value outside the enumerators.
    return nullptr;
}

// A linear search through every held field by its path; it returns null when none matches, which
// boxHasHeldRange reports as not held.
const PageValues::Field *fieldAt(const QString &path)
{
    for (const PageValues::Field &field : PageValues::fields()) {
        if (field.path == path)
            return &field;
    }
    return nullptr;
}

// The load warning begins with this line, followed by one ReadNotes line per value that was
// changed, each ended by a newline.
const QString HELD_INTRO =
    QStringLiteral("These values lie beyond what the pages show and were changed to what they show:\n");

// The byte of the DAT file that holds the transmitter phase offset (register TX_OFFSET).
constexpr int TX_OFFSET_AT = 718;

// Where a member shows as one of a fixed set of choices, and which of the board's records carry it.
enum class Choice {
    PollingList,
    PhaseOffsetList,
    FeliCaList,
    FeliCaTab,
    GpioStrength,
    GpioPullUp,
    GpioGlitchFilter
};

// What the page or view bound to config shows of the member: the list's entry, the tab's title,
// the bars, or whether the box is checked. control names the list, or the GPIO pin.
QString shownChoice(Choice choice, const QString &control, KvoConfig *config)
{
    using namespace kvo::ui;
    // Each call builds a fresh page or view, so the result is what binding alone makes of config
    // at that moment.
    switch (choice) {
    case Choice::PollingList: {
        AppConfigPollingWidget page;
        page.setSetting(config->appConfigPolling());
        return namedChild<QComboBox>(page, control)->currentText();
    }
    case Choice::PhaseOffsetList: {
        TxPowerSettingsWidget page;
        page.setSetting(config->txPowerSettings(), config->waveAmplitudes());
        return namedChild<QComboBox>(page, control)->currentText();
    }
    case Choice::FeliCaList:
    case Choice::FeliCaTab: {
        FeliCaWidget view(nullptr);
        view.setConfig(config);
        if (choice == Choice::FeliCaList)
            return namedChild<QComboBox>(view, control)->currentText();
        const auto *tabs = namedChild<QTabWidget>(view, control);
        return tabs->tabText(tabs->currentIndex());
    }
    case Choice::GpioStrength:
    case Choice::GpioPullUp:
    case Choice::GpioGlitchFilter: {
        GpioWidget view(nullptr);
        view.setConfig(config);
        // The grid holds drive strength in row 4, pull-up in row 3 and glitch filter in row 2; the
        // pin number chosen by control picks the column.
        const int row = choice == Choice::GpioStrength ? 4 : choice == Choice::GpioPullUp ? 3 : 2;
        QWidget *shown =
            namedChild<QGridLayout>(view, "gridGpio")->itemAtPosition(row, control.toInt())->widget();
        // The strength cell is a push button labelled with bars; the other two cells are check
        // boxes.
        if (auto *bars = qobject_cast<QPushButton *>(shown))
            return bars->text();
        return qobject_cast<QCheckBox *>(shown)->isChecked() ? QStringLiteral("checked")
                                                             : QStringLiteral("unchecked");
    }
    }
    return {};
}

// The C code that the page or view shows below the member; empty where it shows none.
QByteArray snippetOf(Choice choice, const KvoConfig &config)
{
    // Only the polling page and the GPIO view generate a snippet.
    switch (choice) {
    case Choice::PollingList:
        return kvo::model::generateInitCodeSnippet(*config.appConfigPolling());
    case Choice::GpioStrength:
    case Choice::GpioPullUp:
    case Choice::GpioGlitchFilter:
        return kvo::model::generateInitCodeSnippet(config.gpioSettings());
    // The FeliCa and phase-offset choices have no snippet, so their comparison is of two empty
    // arrays.
    default:
        return {};
    }
}

// The bytes that reach the board for the member: the polling record, the DAT file, the FeliCa
// protocol test's record, the GPIO record. Nothing when they cannot be made, as a Start then fails.
std::optional<QByteArray> recordOf(Choice choice, const KvoConfig &config, const QString &datFile)
{
    // Copies a byte vector into a QByteArray so records can be compared and sliced with mid() and
    // toHex().
    const auto bytes = [](const std::vector<uint8_t> &record) {
        return QByteArray(reinterpret_cast<const char *>(record.data()), qsizetype(record.size()));
    };
    switch (choice) {
    case Choice::PollingList:
        return bytes(kvo::apps::convertConfig(config.appConfigPolling()).payload());
    case Choice::PhaseOffsetList: {
        // The DAT file is written to datFile and read back whole; the phase offset's byte lies at
        // TX_OFFSET_AT within it.
        QString error;
        if (!kvo::model::writers::writeRFDatFile(config, datFile, error, {})) {
            qWarning().noquote() << error;
            return std::nullopt;
        }
        return readFile(datFile);
    }
    case Choice::FeliCaList:
    case Choice::FeliCaTab: {
        // The record depends on the digital test type and on both guard times truncated to 16
        // bits; the test tab's value does not enter it.
        const kvo::model::FeliCaSettingsParam &feliCa = *config.felicaSettingsParams();
        return bytes(kvo::hip::felicaRWTestPayload(feliCa.digitalTestType, uint16_t(feliCa.onGuardTime),
                                                   uint16_t(feliCa.offGuardTime)));
    }
    case Choice::GpioStrength:
    case Choice::GpioPullUp:
    case Choice::GpioGlitchFilter:
        return bytes(kvo::apps::GpioApp::gpioRecord(config.gpioSettings()));
    }
    return std::nullopt;
}

} // namespace

// These metatypes let the data columns carry the page, the list of edits and the choice kind.
Q_DECLARE_METATYPE(Page)
Q_DECLARE_METATYPE(Edits)
Q_DECLARE_METATYPE(Choice)

// Each box, list and tab of a page that stores what it shows has the range to which every load
// holds its value, so that binding the page, whenever it is first shown, changes nothing; and what
// a view shows of a held choice is what the snippet, the board and the save get.
class tst_PageValueRanges : public QObject
{
    Q_OBJECT
private slots:
    void boxHasHeldRange_data();
    void boxHasHeldRange();
    void commandsAsTheEditorKeepsThem_data();
    void commandsAsTheEditorKeepsThem();
    void choiceHeldAtLoad_data();
    void choiceHeldAtLoad();

private:
    // Holds the edited project files and DAT files of the current row; the directory is removed
    // when the test object is destroyed.
    QTemporaryDir m_dir;
};

void tst_PageValueRanges::boxHasHeldRange_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QString>("box"); // object names from the page down, joined by "/"
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("pollCycle");

    QTest::newRow("SPI clock") << Page::System << "spinBoxSpiClockFrequency"
                               << "AppConfig/System/SpiClockFrequency" << 0;
    QTest::newRow("shutdown temperature") << Page::System << "sbTemp"
                                          << "AppConfig/System/ShutdownTemp" << 0;
    // One row per NFC type in nfcTypeMap. A and B base types live on one receiver page and all
    // others on the other; the box's name is "t" plus the type name without its first character
    // and without underscores.
    for (auto it = kvo::model::nfcTypeMap.cbegin(); it != kvo::model::nfcTypeMap.cend(); ++it) {
        const QString type = QString::fromLatin1(it.value());
        const kvo::model::NfcBaseType base = kvo::model::nfcBaseTypeMap.value(it.key());
        const bool typeAB = base == kvo::model::NfcBaseType::A || base == kvo::model::NfcBaseType::B;
        // qPrintable yields a temporary pointer, which is fine here because newRow copies the
        // name.
        QTest::newRow(qPrintable(type + " threshold")) << (typeAB ? Page::ReceiverAB : Page::ReceiverFV)
                                                       << "t" + type.mid(1).remove('_') + "/thresholdSpinBox"
                                                       << "RX_settings/0/" + type + "/Rx_Threshold" << 0;
    }
    const QString tx = QStringLiteral("TX_settings/0/");
    QTest::newRow("settling time") << Page::Lpcd << "dccSettlingTime" << tx + "Transmitter_LPCD/SettlingTime"
                                   << 0;
    QTest::newRow("DPC upper threshold")
        << Page::TxPower << "upperThresholdBox" << tx + "Transmitter_Setting2/Tx_DPC_Upper_Threshold" << 0;
    QTest::newRow("DPC lower threshold")
        << Page::TxPower << "lowerThresholdBox" << tx + "Transmitter_Setting2/Tx_DPC_Lower_Threshold" << 0;
    QTest::newRow("DDPC high-power amplitude")
        << Page::Ddpc << "highPowerAmp" << tx + "Transmitter_Setting1/AmplitudeHp" << 0;
    QTest::newRow("DDPC reduced-power amplitude")
        << Page::Ddpc << "reducedPowerAmp" << tx + "Transmitter_Setting1/AmplitudeRp" << 0;
    QTest::newRow("field detection threshold") << Page::CardMode << "fdThreshold"
                                               << "CardMode_settings/0/FdThreshold" << 0;
    QTest::newRow("idle time") << Page::Polling << "sbIdleTime"
                               << "AppConfigPolling/PollIdleTime" << 0;
    // The idle-time rows repeat with poll cycles 0, 1 and 5 because the field's range is computed
    // from the configuration and may differ with the cycle.
    QTest::newRow("idle time, card detection") << Page::Polling << "sbIdleTime"
                                               << "AppConfigPolling/PollIdleTime" << 1;
    QTest::newRow("idle time, every 5th cycle") << Page::Polling << "sbIdleTime"
                                                << "AppConfigPolling/PollIdleTime" << 5;
    for (const char *technology : {"A", "B", "F", "V"}) {
        QTest::newRow(qPrintable(QStringLiteral("poll frequency %1").arg(technology)))
            << Page::Polling << QStringLiteral("sbPollFreq") + technology
            << QStringLiteral("AppConfigPolling/PollFreq") + technology << 0;
    }
    const QString feliCa = QStringLiteral("FeliCa_settings/0/");
    QTest::newRow("FeliCa test count") << Page::FeliCa << "spinBoxCount" << feliCa + "testCount" << 0;
    QTest::newRow("FeliCa time-out") << Page::FeliCa << "spinBoxTimeout" << feliCa + "timeout" << 0;
    QTest::newRow("FeliCa on guard time")
        << Page::FeliCa << "spinBoxOnGuardTime" << feliCa + "onGuardTime" << 0;
    QTest::newRow("FeliCa off guard time")
        << Page::FeliCa << "spinBoxOffGuardTime" << feliCa + "offGuardTime" << 0;

    // Lists and tabs: one entry per value of the range.
    QTest::newRow("phase offset") << Page::TxPower << "phaseOffsetBox"
                                  << tx + "Transmitter_Setting1/TxPhaseOffset" << 0;
    // Each list is named the same as its data row, with its key under AppConfigPolling.
    for (const auto &[list, key] :
         {std::pair{"comboBailOut", "BailOutIdx"}, std::pair{"comboIsoDepBitrate", "PollIsoDepHbrIdx"},
          std::pair{"comboNfcDepBitrate", "PollNfcDepHbrIdx"}, std::pair{"comboAcmBitrate", "PollAcmBitRate"},
          std::pair{"comboListenIsoDep", "ListenIsoDepIdx"},
          std::pair{"comboListenNfcDep", "ListenNfcDepIdx"}}) {
        QTest::newRow(list) << Page::Polling << list << QStringLiteral("AppConfigPolling/") + key << 0;
    }
    QTest::newRow("FeliCa digital protocol test")
        << Page::FeliCa << "comboTestType" << feliCa + "digitalTestType" << 0;
    QTest::newRow("FeliCa test tab") << Page::FeliCa << "tabWidget" << feliCa + "testType" << 0;
}

void tst_PageValueRanges::boxHasHeldRange()
{
    QFETCH(Page, page);
    QFETCH(QString, box);
    QFETCH(QString, path);
    QFETCH(int, pollCycle);
    // The default project gives every field a realistic neighbour context for range(), which takes
    // the whole configuration.
    const std::unique_ptr<KvoConfig> config = loadDefaultProject();
    QVERIFY(config);
    // The cycle is set before the range is computed and before the page is bound, so both see the
    // same configuration.
    config->appConfigPolling()->pollCycle = uint8_t(pollCycle);
    const PageValues::Field *field = fieldAt(path);
    QVERIFY2(field, qPrintable(path + " is not held"));
    const kvo::model::ValueRange range = field->range(*config);

    const std::unique_ptr<QWidget> shown = boundPage(page, config.get());
    QWidget *control = shown.get();
    // Steps down one named child per path segment, so "tX/thresholdSpinBox" finds the box inside
    // the receiver's tab.
    for (const QString &name : box.split('/'))
        control = namedChild<QWidget>(*control, name);
    // A list or tab has one entry per value, so a range 0..3 must give four entries.
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        QCOMPARE(range.low, 0);
        QCOMPARE(list->count(), range.high + 1);
    } else if (auto *tabs = qobject_cast<QTabWidget *>(control)) {
        QCOMPARE(range.low, 0);
        QCOMPARE(tabs->count(), range.high + 1);
    } else if (auto *whole = qobject_cast<QSpinBox *>(control)) {
        QCOMPARE(whole->minimum(), range.low);
        QCOMPARE(whole->maximum(), range.high);
        QCOMPARE(range.decimals, 0);
    } else {
        // Any control that is not a list, tab or whole-number box must be a decimal box; otherwise
        // the check fails here.
        auto *decimal = qobject_cast<QDoubleSpinBox *>(control);
        QVERIFY(decimal);
        QCOMPARE(decimal->minimum(), range.low);
        QCOMPARE(decimal->maximum(), range.high);
        QCOMPARE(decimal->decimals(), range.decimals);
    }
}

void tst_PageValueRanges::commandsAsTheEditorKeepsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("line feeds") << "0102\n0304\n";
    QTest::newRow("carriage returns, alone and before line feeds") << "0102\r\r\n0304\r";
    QTest::newRow("line and paragraph separators") << QStringLiteral("01\u202802\u2029 03");
    QTest::newRow("frame marks") << QStringLiteral("01\ufdd002\ufdd1");
    QTest::newRow("no-break spaces and tabs") << QStringLiteral("01\u00a002\t03");
    // The row mixes characters the editor leaves unchanged with the ordinary separators, so
    // plainEditorText must return its input as is.
    QTest::newRow("nothing to change") << QStringLiteral("0102\n0304\t05 06\u00e9\u2027\ufdd2");
    QTest::newRow("empty") << QString();
}

// What a load makes of the FeliCa command list, and the command editor of a list it has not shown
// yet, is what a text editor keeps of it.
void tst_PageValueRanges::commandsAsTheEditorKeepsThem()
{
    QFETCH(QString, text);
    // The editor's round trip of setPlainText and toPlainText defines the expected text.
    QPlainTextEdit editor;
    editor.setPlainText(text);
    // The input is passed by const reference, so an unchanged result must share the same data
    // rather than a copy.
    const QString plain = kvo::model::plainEditorText(text);
    QCOMPARE(plain, editor.toPlainText());
    // A load hands over lists of megabytes: one with nothing to change is not copied.
    if (plain == text)
        QVERIFY(plain.constData() == text.constData());
}

// Each row edits a project, loads it and states the kept value, the view's text and, optionally,
// the record bytes at the member's offset.
void tst_PageValueRanges::choiceHeldAtLoad_data()
{
    QTest::addColumn<Edits>("edits"); // the last one sets the member
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QJsonValue>("kept");   // as a save writes it; undefined: not written
    QTest::addColumn<int>("recordAt");      // where the member lies in its record; -1: not pinned
    QTest::addColumn<QByteArray>("record"); // the bytes there, in hexadecimal

    struct Member
    {
        Edits setUp; // what makes the snippet and the record carry the member
        QString path;
        Choice choice;
        QString control;
        int recordAt;
    };
    // The member's value is appended after its setup edits, so it is always the last edit. A row
    // without record bytes stores -1 for the offset, so only whole records are compared.
    const auto row = [](const char *name, const Member &member, const QJsonValue &value, const QString &shown,
                        const QJsonValue &kept, const QByteArray &record = {}) {
        Edits edits = member.setUp;
        edits.append({member.path, value});
        QTest::newRow(name) << edits << member.choice << member.control << shown << kept
                            << (record.isEmpty() ? -1 : member.recordAt) << record;
    };
    // The int32 extremes check that holding a value does not wrap or overflow before it is
    // compared with the range.
    const int32_t largest = std::numeric_limits<int32_t>::max();
    const int32_t smallest = std::numeric_limits<int32_t>::min();

    // Polling page: offsets in the polling record.
    const QString polling = QStringLiteral("AppConfigPolling/");
    // Bail-out index: 7 is held at the list's last entry 3, shown "After Type F", and byte 34 of
    // the polling record becomes 03; -1 is held at 0.
    const Member bailOut{{}, polling + "BailOutIdx", Choice::PollingList, "comboBailOut", 34};
    row("bail-out above", bailOut, 7, "After Type F", 3, "03");
    row("bail-out below", bailOut, -1, "No Bail-out", 0, "00");
    row("bail-out at its end", bailOut, 3, "After Type F", 3, "03");
    const Member isoDep{{}, polling + "PollIsoDepHbrIdx", Choice::PollingList, "comboIsoDepBitrate", 25};
    row("ISO-DEP bit rate above", isoDep, 9, "848k", 4, "04");
    row("ISO-DEP bit rate, the smallest number", isoDep, smallest, "Standard (106k)", 0, "00");
    row("ISO-DEP bit rate at its end", isoDep, 4, "848k", 4, "04");
    const Member nfcDep{{}, polling + "PollNfcDepHbrIdx", Choice::PollingList, "comboNfcDepBitrate", 26};
    // 256 would become 0 if cut to a byte, yet it is held at the list's last entry 3, so holding
    // must happen on the whole number.
    row("NFC-DEP bit rate beyond a byte", nfcDep, 256, "424k", 3, "03");
    row("NFC-DEP bit rate below", nfcDep, -1, "Standard (106k)", 0, "00");
    // The ACM bit rate reaches the record only with PollAcm set, so the setup edit turns it on
    // first.
    const Member acm{{{polling + "PollAcm", true}},
                     polling + "PollAcmBitRate",
                     Choice::PollingList,
                     "comboAcmBitrate",
                     40};
    row("ACM bit rate above", acm, 5, "424k", 2, "02");
    row("ACM bit rate below", acm, -1, "Standard (106k)", 0, "00");
    // Listening with type A is the common setup; each listen member adds the type that makes its
    // own list carry a value.
    const Edits listening{{polling + "Listening", true}, {polling + "ListenTypeA", true}};
    const Member listenIsoDep{listening + Edits{{polling + "ListenTypeB", true}}, polling + "ListenIsoDepIdx",
                              Choice::PollingList, "comboListenIsoDep", 32};
    row("listen as ISO-DEP above", listenIsoDep, 7, "T4A and T4B Tag", 3, "03");
    row("listen as ISO-DEP below", listenIsoDep, -5, "Deactivated", 0, "00");
    row("listen as ISO-DEP at its end", listenIsoDep, 3, "T4A and T4B Tag", 3, "03");
    const Member listenNfcDep{listening + Edits{{polling + "ListenTypeF212", true}},
                              polling + "ListenNfcDepIdx", Choice::PollingList, "comboListenNfcDep", 33};
    row("listen as NFC-DEP above", listenNfcDep, 9, "NFC-A and NFC-F", 3, "03");
    row("listen as NFC-DEP below", listenNfcDep, -1, "Deactivated", 0, "00");

    // Transmitter power page: the DAT file's byte of the offset.
    const Member phaseOffset{{},
                             "TX_settings/0/Transmitter_Setting1/TxPhaseOffset",
                             Choice::PhaseOffsetList,
                             "phaseOffsetBox",
                             TX_OFFSET_AT};
    // The phase offset is written as text with a "/fc" unit. Anything past 63 is held at "63/fc",
    // whose DAT byte is 0x3f (63).
    row("phase offset above", phaseOffset, "70", QStringLiteral("63/fc (354.375\u00b0)"), "63/fc", "3f");
    row("phase offset, the largest number", phaseOffset, QString::number(largest),
        QStringLiteral("63/fc (354.375\u00b0)"), "63/fc", "3f");
    row("phase offset below", phaseOffset, "-1/fc", QStringLiteral("0/fc (0.000\u00b0)"), "0/fc", "00");
    row("phase offset at its end", phaseOffset, "63/fc", QStringLiteral("63/fc (354.375\u00b0)"), "63/fc",
        "3f");

    // FeliCa view: the digital protocol test's byte in its record.
    const QString feliCa = QStringLiteral("FeliCa_settings/0/");
    // The digital test is written only after the test type is set to "1". Values above 11 are held
    // at 11, whose record byte is 0x0b.
    const Member digitalTest{
        {{feliCa + "testType", "1"}}, feliCa + "digitalTestType", Choice::FeliCaList, "comboTestType", 6};
    row("digital protocol test above", digitalTest, "20", "Setup DP Test-board - negative encoding", "11",
        "0b");
    row("digital protocol test beyond a byte", digitalTest, "256", "Setup DP Test-board - negative encoding",
        "11", "0b");
    row("digital protocol test below", digitalTest, "-1",
        "Only enabling eMoney payments, Variant 1: SC = 0x0000, RC = 0x00", "0", "00");
    row("digital protocol test at its end", digitalTest, "11", "Setup DP Test-board - negative encoding",
        "11", "0b");
    // The test tab has no record offset; its rows compare only the whole FeliCa record, which the
    // tab does not enter.
    const Member testTab{{}, feliCa + "testType", Choice::FeliCaTab, "tabWidget", -1};
    row("test tab above", testTab, "3", "Generic Test", "2");
    row("test tab below", testTab, "-1", "Performance Test", "0");
    row("test tab at its end", testTab, "2", "Generic Test", "2");

    // GPIO view: an output pin's three bytes in the GPIO record (output, level, flags), an input's
    // flags.
    const QString gpio = QStringLiteral("AppConfig/Gpio/");
    // Makes a pin an output, which the strength rows need before strength is part of the record.
    const auto output = [&gpio](int pin) { return Edits{{gpio + QString::number(pin) + "/Input", false}}; };
    const Member strength7{output(7), gpio + "7/Strength", Choice::GpioStrength, "7", 18};
    row("pin 7 strength above", strength7, 7, "||||", 3, "010080");
    row("pin 7 strength, the largest number", strength7, largest, "||||", 3, "010080");
    row("pin 7 strength below", strength7, -1, "|", 0, "010000");
    const Member strength8{output(8), gpio + "8/Strength", Choice::GpioStrength, "8", 21};
    row("pin 8 strength at its end", strength8, 3, "||||", 3, "010080");
    // Pins 1, 2, 3 and 5 have no drive strength, pull-up or glitch filter: none is kept.
    const Member strength2{output(2), gpio + "2/Strength", Choice::GpioStrength, "2", 3};
    // Kept is undefined because the save writes no strength for this pin. The view's text is
    // empty, and the loaded value still differs from kept, so a warning is expected.
    row("pin 2 strength", strength2, 3, "", QJsonValue::Undefined, "010000");
    const Member strength5{output(5), gpio + "5/Strength", Choice::GpioStrength, "5", 12};
    row("pin 5 strength below", strength5, -1, "", QJsonValue::Undefined, "010000");
    const Member pullUp3{{}, gpio + "3/PullUp", Choice::GpioPullUp, "3", 6};
    row("pin 3 pull-up", pullUp3, true, "unchecked", QJsonValue::Undefined, "000000");
    const Member glitchFilter1{{}, gpio + "1/GlitchFilter", Choice::GpioGlitchFilter, "1", 0};
    row("pin 1 glitch filter", glitchFilter1, true, "unchecked", QJsonValue::Undefined, "000000");
}

// A member that a page or view shows as one of a fixed set of choices is held at load to what it
// shows, and named; the project then holds what the view shows, and the snippet, the board's
// record and the save are those of a file that held the shown value. A value at the set's end
// loads without a word.
void tst_PageValueRanges::choiceHeldAtLoad()
{
    QFETCH(Edits, edits);
    QFETCH(Choice, choice);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    QFETCH(QJsonValue, kept);
    QFETCH(int, recordAt);
    QFETCH(QByteArray, record);
    // The member's path and loaded value are taken from the last edit, as the row lambda placed
    // them.
    const auto [path, value] = edits.constLast();

    kvo::model::AppModel fileModel;
    QString warning;
    // loadEdited writes the edited project into the temporary directory, loads it through
    // fileModel and returns the warning text.
    KvoConfig *config = loadEdited(fileModel, m_dir.filePath("file.vltmox"), edits, warning);
    QVERIFY(config);
    // The warning names the member by its full path under /kvo-config with both the loaded and the
    // kept value as ReadNotes formats them.
    const QString named =
        ReadNotes::line("/kvo-config/" + path, ReadNotes::valueText(value), ReadNotes::valueText(kept));
    // A value already at the set's end (value == kept) loads with no warning at all.
    QCOMPARE(warning, value == kept ? QString() : HELD_INTRO + named + '\n');

    // A second project is built the same way but holding the kept value, so it is what a file
    // showing the held value would load as.
    Edits asShown = edits;
    asShown.last().second = kept;
    kvo::model::AppModel shownModel;
    QString shownWarning;
    KvoConfig *shownConfig = loadEdited(shownModel, m_dir.filePath("shown.vltmox"), asShown, shownWarning);
    QVERIFY(shownConfig);
    QCOMPARE(shownWarning, QString());

    // The save must write kept at the member's path, and an undefined kept value means the path is
    // absent.
    const QByteArray saved = savedJson(*config);
    QCOMPARE(valueAt(QJsonDocument::fromJson(saved).object().value("kvo-config"), path), kept);
    // Byte-equal saves prove that holding changed nothing besides the member.
    QCOMPARE(saved, savedJson(*shownConfig));
    QCOMPARE(snippetOf(choice, *config), snippetOf(choice, *shownConfig));
    // Separate DAT paths let both phase-offset files exist side by side.
    const std::optional<QByteArray> sent = recordOf(choice, *config, m_dir.filePath("file.dat"));
    const std::optional<QByteArray> sentAsShown = recordOf(choice, *shownConfig, m_dir.filePath("shown.dat"));
    QVERIFY(sent);
    QVERIFY(sentAsShown);
    QCOMPARE(*sent, *sentAsShown);
    // The hex string has two characters per byte, so its length over two gives the number of
    // record bytes to compare.
    if (recordAt >= 0)
        QCOMPARE(sent->mid(recordAt, record.size() / 2).toHex(), record);

    // Both projects must show the same text, so the view cannot tell the held value from the file
    // that stored it.
    QCOMPARE(shownChoice(choice, control, config), shown);
    QCOMPARE(shownChoice(choice, control, shownConfig), shown);
    // Showing it changed nothing.
    QCOMPARE(savedJson(*config), saved);
}

// QTEST_MAIN builds the application object the pages and views need and runs every private slot in
// order.
QTEST_MAIN(tst_PageValueRanges)
#include "tst_PageValueRanges.moc"

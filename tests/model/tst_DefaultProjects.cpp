/*
 * Loads the built-in default projects from the Qt resource bundle and checks what a KvoConfig
 * holds afterwards and what it writes when saved again. It also checks how AppModel picks a
 * project from a set-up name. initTestCase loads the generic project once into m_generic.
 * genericValues reads it back through Getter callbacks stored in data rows, and genericSavedAgain
 * saves it, rereads it from a temporary file and compares the saved JSON. The set-up tests feed
 * AppModel::loadDefaultConfiguration names that must resolve, must fail or must be refused. The
 * IoT tests rebuild the IoT project's JSON from the generic one with set, to pin down every
 * difference.
 */
#include "model/AppConfigDebug.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/CardModeSetting.h"
#include "model/EmvCoSettingsParam.h"
#include "model/FeliCaSettingsParam.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"
#include "model/RxSetting.h"
#include "model/SystemConfig.h"
#include "model/TxPowerSettings.h"
#include "model/TxSettingLpcd.h"
#include "model/TxSettingWaveform.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"
#include "model/databundle.h"

#include "model/FileFixtures.h"
#include "model/JsonEdits.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace kvo::model;

using Getter = std::function<QVariant(const KvoConfig &)>;
// Lets data rows carry a callback that reads one value, or a QVariantList of several, from a
// configuration.
Q_DECLARE_METATYPE(Getter)

namespace {

// Resource path of the generic project; the files of four board set-ups are byte copies of it.
const QString GENERIC = QStringLiteral(":/data/app_default_values_mox.json");
// The value a wave step reads as when no step is stored; the wave-shaping rows compare against it.
constexpr double OFF = SettableEntity::OFF;

std::unique_ptr<KvoConfig> loadResource(const QString &path, QString &errorText)
{
    bool upgraded = true;
    // The last argument is false here, while genericSavedAgain rereads its file with true and
    // every check on.
    auto config = ProjectFile::load(path, errorText, QStringLiteral("MOX"), upgraded, false);
    // Only a warning, so a needed upgrade shows in the log while the loaded values are still
    // checked.
    if (config && upgraded)
        qWarning() << "a built-in default project must not need an upgrade:" << path;
    return config;
}

QJsonObject savedMain(const KvoConfig &config)
{
    // Keeps only the kvo-config object of the written document, the part the comparisons use.
    return writers::KvoJsonWriter().writeJson(config).object().value("kvo-config").toObject();
}

QJsonObject resourceMain(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty object, which the isEmpty check in iotDiffersFromGeneric
    // rejects.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("kvo-config").toObject();
}

// The IoT default project, written as the generic one with its differences.
QJsonObject iotFromGeneric(QJsonObject main)
{
    // The polling differences: iotThenGeneric reads back idle time 300 and Listen type A, which
    // this part sets.
    const QString polling = QStringLiteral("AppConfigPolling/");
    set(main, polling + "PollIdleTime", 300);
    set(main, polling + "PollCycle", 1);
    for (const char *key : {"PollTypeF212", "PollTypeV", "Listening", "ListenRfNtf", "ListenTypeA",
                            "EnableLPCDNotification", "WakeUpLPFD"})
        set(main, polling + key, true);
    set(main, polling + "ListenIsoDepIdx", 1);

    const QString cardMode = QStringLiteral("CardMode_settings/0/");
    set(main, cardMode + "CwModRp", "80%");
    set(main, cardMode + "CwModHp", "80%");
    set(main, cardMode + "FdThreshold", "120");
    set(main, cardMode + "ALM_PowerAverage", "0");

    for (const char *type : {"TypeB_106", "TypeF_212", "TypeF_424"})
        set(main, QStringLiteral("RX_settings/0/%1/Rx_Threshold").arg(type), "1200");
    set(main, "RX_settings/0/TypeV_026/Rx_Threshold", "2000");

    const QString tx = QStringLiteral("TX_settings/0/");
    set(main, tx + "Transmitter_Setting1/AmplitudeRp", "50%");
    set(main, tx + "Transmitter_Setting1/TxPhaseOffset", "8/fc");
    set(main, tx + "Transmitter_Setting2/Tx_DPC_Lower_Threshold", "11");
    set(main, tx + "Transmitter_Setting2/Tx_DPC_Upper_Threshold", "23");
    set(main, tx + "Transmitter_LPCD/SettlingTime", "40");
    set(main, tx + "Transmitter_LPCD/Threshold", "3");
    // A flat wave-shaping block: both counts 0 and steps 1 to 7 at 0%. Loaded, it reads as OFF
    // steps.
    QJsonObject flat{{"WaveCountFalling", "0"}, {"WaveCountRising", "0"}};
    for (int step = 1; step <= 7; ++step) {
        flat[QStringLiteral("Falling%1").arg(step)] = "0%";
        flat[QStringLiteral("Rising%1").arg(step)] = "0%";
    }
    // Every NFC type gets the flat block under both transmitter settings.
    for (const NfcType type : nfcTypeMap.keys()) {
        const QString name = QString::fromLatin1(nfcTypeMap.value(type));
        set(main, tx + "Transmitter_Setting1/" + name + "/Waveshaping", flat);
        set(main, tx + "Transmitter_Setting2/" + name + "/Waveshaping", flat);
        const NfcBaseType base = nfcBaseTypeMap.value(type);
        // Only the B and F base types also get a Setting2 CwMod of 39.5%, read back in
        // iotThenGeneric as wave(TypeF_424, false).
        if (base == NfcBaseType::B || base == NfcBaseType::F)
            set(main, tx + "Transmitter_Setting2/" + name + "/CwMod", "39.5%");
    }

    set(main, "EmvCo_settings/0/Command", "Loopback");
    set(main, "EmvCo_settings/0/Action", "None");
    set(main, "EmvCo_settings/0/LoopWupA", false);
    set(main, "EmvCo_settings/0/LoopWupB", false);
    return main;
}

// Collects the step values of one edge in order, so a whole edge compares as one QVariantList.
QVariantList steps(const std::array<SettableEntity, WaveAmplitudeCollection::STEPS> &edge)
{
    QVariantList values;
    for (const SettableEntity &step : edge)
        values.append(step.value);
    return values;
}

} // namespace

// The built-in default projects of the "data" bundle: what a configuration holds after loading
// them, and what it writes when saved again.
class tst_DefaultProjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void genericValues_data();
    void genericValues();
    void genericOnlyReportsEmptyAppConfig();
    void genericSavedAgain();
    void setupProjectsLoad_data();
    void setupProjectsLoad();
    void unknownSetupFails_data();
    void unknownSetupFails();
    void copiesOfOneProject_data();
    void copiesOfOneProject();
    void iotDiffersFromGeneric();
    void iotThenGeneric();

private:
    std::unique_ptr<KvoConfig> m_generic;
};

void tst_DefaultProjects::initTestCase()
{
    // Runs first, because the generic project is opened from a :/data resource path.
    initDataBundle();
    QString errorText;
    m_generic = loadResource(GENERIC, errorText);
    // Stops the whole test case if loading fails and shows the loader's error text.
    QVERIFY2(m_generic, qPrintable(errorText));
}

void tst_DefaultProjects::genericValues_data()
{
    QTest::addColumn<Getter>("get");
    QTest::addColumn<QVariant>("expected");
    // Adds a row named from a fixed string, so each getter sits beside its expected value.
    auto row = [](const char *name, const QVariant &expected, Getter get) {
        QTest::newRow(name) << get << expected;
    };

    // "AppConfig" is empty: the constructors' values stay.
    row("system VDD_TX", 5000, [](const KvoConfig &c) { return QVariant(c.systemConfig()->vddtxVoltage); });
    row("system SPI clock", 1000000,
        [](const KvoConfig &c) { return QVariant(c.systemConfig()->spiClockFrequency); });
    // at(3) is GPIO 4, since the list index starts at 0.
    row("GPIO 4 input", true, [](const KvoConfig &c) { return QVariant(c.gpioSettings().at(3)->input); });

    // One row per NFC type for each of three checks, named after the type's entry in nfcTypeMap.
    for (const NfcType type : nfcTypeMap.keys()) {
        const QByteArray name = nfcTypeMap.value(type);
        int32_t threshold = 400;
        // Expected thresholds are 304 for F types, 768 for TypeV_106 and 512 for the other V
        // types, 2100 for TypeA_106, and 400 for every other type.
        switch (nfcBaseTypeMap.value(type)) {
        case NfcBaseType::F:
            threshold = 304;
            break;
        case NfcBaseType::V:
            threshold = type == TypeV_106 ? 768 : 512;
            break;
        default:
            threshold = type == TypeA_106 ? 2100 : 400;
        }
        QTest::addRow("%s Rx_Threshold", name.constData())
            << Getter([type](const KvoConfig &c) { return QVariant(c.rxSettings(type)->rxThreshold); })
            << QVariant(threshold);
        QTest::addRow("%s gain and input resistance", name.constData()) << Getter([type](const KvoConfig &c) {
            return QVariantList{c.rxSettings(type)->gain, c.rxSettings(type)->rxInputResistance};
        }) << QVariant(QVariantList{0, 12});

        // B and F base types expect CwMod 78.5 at high power and 55.0 at reduced power; all other
        // types expect 0 for both.
        const bool bf =
            nfcBaseTypeMap.value(type) == NfcBaseType::B || nfcBaseTypeMap.value(type) == NfcBaseType::F;
        QTest::addRow("%s CwMod high/reduced", name.constData()) << Getter([type](const KvoConfig &c) {
            return QVariantList{c.waveAmplitudes()->wave(type, true)->cwMod.value,
                                c.waveAmplitudes()->wave(type, false)->cwMod.value};
        }) << QVariant(bf ? QVariantList{78.5, 55.0} : QVariantList{0.0, 0.0});
    }

    row("Miller widths A106..A848", QVariantList{38, 19, 9, 4}, [](const KvoConfig &c) {
        const TxPowerSettings *tx = c.txPowerSettings();
        return QVariantList{tx->millerWidth(TypeA_106), tx->millerWidth(TypeA_212),
                            tx->millerWidth(TypeA_424), tx->millerWidth(TypeA_848)};
    });
    // The map holds exactly four entries, so no type but the four A rates gets a Miller width.
    row("Miller widths only for A types", 4,
        [](const KvoConfig &c) { return QVariant(c.txPowerSettings()->millerWidth().size()); });
    row("AmplitudeHp", 100.0, [](const KvoConfig &c) { return QVariant(c.waveAmplitudes()->cwHp()->value); });
    row("AmplitudeRp", 70.0, [](const KvoConfig &c) { return QVariant(c.waveAmplitudes()->cwRp()->value); });
    row("LPCD amplitude", 40.0,
        [](const KvoConfig &c) { return QVariant(c.waveAmplitudes()->cwLpcd()->value); });
    row("Single_Ended", false, [](const KvoConfig &c) { return QVariant(c.txPowerSettings()->singleEnded); });
    row("TxPhaseOffset", 0, [](const KvoConfig &c) { return QVariant(c.txPowerSettings()->txPhaseOffset); });
    row("PowerAmplifierMode", int(PowerAmplifierMode::Standard),
        [](const KvoConfig &c) { return QVariant(int(c.txPowerSettings()->powerAmplifierMode)); });
    row("MaxAntennaVoltage", 45,
        [](const KvoConfig &c) { return QVariant(c.txPowerSettings()->maxAntennaVoltage); });
    row("DPC thresholds", QVariantList{35, 25}, [](const KvoConfig &c) {
        return QVariantList{c.txPowerSettings()->txDpcUpperThreshold,
                            c.txPowerSettings()->txDpcLowerThreshold};
    });
    row("LPCD settling, gain calibration, LDO, threshold", QVariantList{7, 50, 100, 8},
        [](const KvoConfig &c) {
            const TxSettingLpcd *l = c.txLpcd();
            return QVariantList{double(l->settlingTime), double(l->gainCalibrationThreshold),
                                double(l->ldoSettling), l->lpcdThreshold()->value};
        });
    row("ICD gain calibration, threshold", QVariantList{50, 5}, [](const KvoConfig &c) {
        return QVariantList{c.txLpcd()->icdGainCalibrationThreshold, c.txLpcd()->icdThreshold};
    });
    row("waveform", QVariantList{TxSettingWaveform::Sinusoid, 100}, [](const KvoConfig &c) {
        return QVariantList{c.txWaveform()->type, c.txWaveform()->amplitude};
    });

    // Wave shaping: only A106 and B106 carry steps; a count of 0 reads no step at all.
    const QVariantList none{OFF, OFF, OFF, OFF, OFF, OFF, OFF};
    // One wave-shaping row: type, power level, rising or falling edge, and the expected step
    // values.
    struct Edge
    {
        const char *name;
        NfcType type;
        bool highPower;
        bool rising;
        QVariantList steps;
    };
    // A106 and B106 carry steps on some edges; the F212 row checks that a type outside them reads
    // all OFF.
    for (const Edge &edge :
         {Edge{"A106 high falling", TypeA_106, true, false, none},
          Edge{"A106 high rising", TypeA_106, true, true, none},
          Edge{"A106 reduced falling", TypeA_106, false, false, none},
          Edge{"A106 reduced rising", TypeA_106, false, true, {60, 60, 60, 57, OFF, OFF, OFF}},
          Edge{"B106 high falling", TypeB_106, true, false, none},
          Edge{"B106 high rising", TypeB_106, true, true, {90, 90, 90, 90, OFF, OFF, OFF}},
          Edge{"B106 reduced falling", TypeB_106, false, false, {60, 60, 60, 60, OFF, OFF, OFF}},
          Edge{"B106 reduced rising", TypeB_106, false, true, {60, 60, 60, 65, 67, 67, 67}},
          Edge{"F212 reduced rising", TypeF_212, false, true, none}}) {
        // edge is captured by value, so each getter keeps its own copy after the loop moves on.
        QTest::newRow(edge.name) << Getter([edge](const KvoConfig &c) {
            const WaveAmplitudeCollection *wave = c.waveAmplitudes()->wave(edge.type, edge.highPower);
            return QVariant(steps(edge.rising ? wave->rising : wave->falling));
        }) << QVariant(edge.steps);
    }

    row("card mode CwModRp/CwModHp", QVariantList{45, 100}, [](const KvoConfig &c) {
        return QVariantList{c.cardModeSetting()->modAmpRp()->value, c.cardModeSetting()->modAmpHp()->value};
    });
    row("card mode FdThreshold, FrameDelayTime, GainIdx", QVariantList{384, 113, 0}, [](const KvoConfig &c) {
        const CardModeSetting *m = c.cardModeSetting();
        return QVariantList{m->fdThreshold, m->frameDelayTime, m->gainIdx};
    });
    row("card mode DeQEnabled", false,
        [](const KvoConfig &c) { return QVariant(c.cardModeSetting()->deQEnabled); });
    row("card mode ALM average/threshold", QVariantList{3, 0}, [](const KvoConfig &c) {
        return QVariantList{c.cardModeSetting()->almPowerAverage, c.cardModeSetting()->almPowerThreshold};
    });

    row("PollIdleTime", 100, [](const KvoConfig &c) { return QVariant(c.appConfigPolling()->pollIdleTime); });
    row("PollMode", int(PollMode::Automatic),
        [](const KvoConfig &c) { return QVariant(int(c.appConfigPolling()->pollMode)); });
    row("poll and wake-up switches that are on", QVariantList{true, true, true, true},
        [](const KvoConfig &c) {
            const AppConfigPollingSetting *p = c.appConfigPolling();
            return QVariantList{p->pollTypeA, p->pollTypeB, p->enableDDPC, p->wakeUpTimer};
        });
    // Sixteen false entries, one per switch in the getter's list, in the same order.
    row("poll and listen switches that are off", QVariantList(16, QVariant(false)), [](const KvoConfig &c) {
        const AppConfigPollingSetting *p = c.appConfigPolling();
        return QVariantList{p->pollTypeF212,  p->pollTypeF424,  p->pollTypeV,      p->pollAcm,
                            p->disableIsoDep, p->disableNfcDep, p->listening,      p->listenRfNtf,
                            p->listenTypeA,   p->listenTypeB,   p->listenTypeF212, p->listenTypeF424,
                            p->wakeUpLPFD,    p->wakeUpHIF,     p->wakeUpByGpio,   p->enableLPCDNotification};
    });
    row("poll frequencies", QVariantList{1, 1, 1, 1}, [](const KvoConfig &c) {
        const AppConfigPollingSetting *p = c.appConfigPolling();
        return QVariantList{p->pollFreqA, p->pollFreqB, p->pollFreqF, p->pollFreqV};
    });
    // Seven zeros, one for each of the six indices and the ACM bit rate.
    row("polling indices and ACM bit rate", QVariantList(7, QVariant(0)), [](const KvoConfig &c) {
        const AppConfigPollingSetting *p = c.appConfigPolling();
        return QVariantList{p->pollCycle,       p->bailOutIdx,      p->pollIsoDepHbrIdx, p->pollNfcDepHbrIdx,
                            p->listenIsoDepIdx, p->listenNfcDepIdx, p->pollAcmBitRate};
    });

    row("EMVCo maxLines and interop", QVariantList{500, false}, [](const KvoConfig &c) {
        return QVariantList{c.emvCoSettingsParams()->maxLines, c.emvCoSettingsParams()->interopEnable};
    });
    row("FeliCa numbers", QVariantList{0, 0, 100, 200, 25, 30, 500}, [](const KvoConfig &c) {
        const FeliCaSettingsParam *f = c.felicaSettingsParams();
        return QVariantList{f->testType,    f->digitalTestType, f->testCount, f->timeout,
                            f->onGuardTime, f->offGuardTime,    f->maxLines};
    });
    row("FeliCa switches", QVariantList{false, false}, [](const KvoConfig &c) {
        return QVariantList{c.felicaSettingsParams()->bitrate424, c.felicaSettingsParams()->autoScroll};
    });
    // Each command ends in a newline, the last one included, so the string ends with "\n".
    row("FeliCa six generic commands",
        QStringLiteral(
            "00FFFF0103\n00FFFF0100\n0602FE112233440506010B00018004\n0602FE112233440506010B00018002\n"
            "0602FE112233440506010B00018005\n0602FE112233440506010B00018009\n"),
        [](const KvoConfig &c) { return QVariant(c.felicaSettingsParams()->genericCommands); });
    row("RF test amplitude and voltage", QVariantList{100, 5000}, [](const KvoConfig &c) {
        return QVariantList{c.appConfigDebug()->amplitude, c.appConfigDebug()->voltage};
    });
}

void tst_DefaultProjects::genericValues()
{
    QFETCH(Getter, get);
    QFETCH(QVariant, expected);
    QCOMPARE(get(*m_generic), expected);
}

void tst_DefaultProjects::genericOnlyReportsEmptyAppConfig()
{
    QString errorText;
    // Loading succeeds although errorText is set.
    QVERIFY(loadResource(GENERIC, errorText));
    // The only message is about the empty general application section, which matches the
    // constructors' values checked above.
    QCOMPARE(errorText, QStringLiteral("General application configuration not present!\n"));
}

void tst_DefaultProjects::genericSavedAgain()
{
    const QJsonObject main = savedMain(*m_generic);
    // The saved main object carries ConfigToolVersion 1.5.0.
    QCOMPARE(main.value("ConfigToolVersion").toString(), QStringLiteral("1.5.0"));
    const QJsonObject polling = main.value("AppConfigPolling").toObject();
    QVERIFY(polling.contains("PollAcmBitRate"));
    // The key must be saved exactly, with no trailing blank.
    QVERIFY(!polling.contains("PollAcmBitRate "));
    // The poll mode is saved by name, not by number.
    QCOMPARE(polling.value("PollMode").toString(), QStringLiteral("Automatic"));
    // Empty debug signals are saved as an empty array rather than left out.
    QCOMPARE(main.value("AppConfigDebugSignals"), QJsonValue(QJsonArray()));

    // Saved and read back with every check on, it is the same configuration.
    const QByteArray saved = writers::KvoJsonWriter().writeJson(*m_generic).toJson();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("saved.vltmox");
    QVERIFY(writeFile(path, saved));
    QString errorText;
    bool upgraded = true;
    // Reread with the last flag true: the load must report no error text and no upgrade, and
    // saving the result again gives the same main object.
    const auto reread = ProjectFile::load(path, errorText, QStringLiteral("MOX"), upgraded, true);
    QVERIFY2(reread, qPrintable(errorText));
    QVERIFY(errorText.isEmpty());
    QVERIFY(!upgraded);
    QCOMPARE(savedMain(*reread), main);
}

void tst_DefaultProjects::setupProjectsLoad_data()
{
    QTest::addColumn<QString>("setup"); // as a board reports it
    QTest::addColumn<double>("amplitudeRp");
    QTest::addColumn<int>("settlingTime");
    QTest::addColumn<bool>("listenTypeA");
    // Each row gives the set-up string, then the Rp amplitude, LPCD settling time and listen type
    // A expected after loading. Generic projects give 70, 7 and false; the IoT projects give 50,
    // 40 and true.
    QTest::newRow("generic") << "" << 70.0 << 7 << false;
    QTest::newRow("MCU board, 24x40") << "KVO711K-MCU-MB+KVO711K+24x40mm" << 70.0 << 7 << false;
    QTest::newRow("MCU board, 50x50") << "KVO711K-MCU-MB+KVO711K+50x50_t2_w075_g025" << 70.0 << 7 << false;
    QTest::newRow("KVO731K") << "KVO7XXKEB+KVO731K+50x50_t2_w075_g025" << 70.0 << 7 << false;
    QTest::newRow("KVO741K") << "KVO7XXKEB+KVO741K+50x50_t2_w075_g025" << 70.0 << 7 << false;
    // Matching ignores case: the lower-case name loads the same project as its upper-case row.
    QTest::newRow("KVO741K lower case") << "kvo7xxkeb+kvo741k+50x50_t2_w075_g025" << 70.0 << 7 << false;
    QTest::newRow("legacy IoT board, blanks")
        << "KVO716K for IoT+KVO716K+36x36_t3_w050_g025" << 50.0 << 40 << true;
    QTest::newRow("IoT") << "KVO716IOT" << 50.0 << 40 << true;
    // The IoT board project has the IoT values except settling time 7, as iotDiffersFromGeneric
    // also shows.
    QTest::newRow("IoT board") << "KVO716KIOTEB+KVO716K+36x36_t3_w050_g025" << 50.0 << 7 << true;
}

void tst_DefaultProjects::setupProjectsLoad()
{
    QFETCH(QString, setup);
    QFETCH(double, amplitudeRp);
    QFETCH(int, settlingTime);
    QFETCH(bool, listenTypeA);
    AppModel model;
    QVERIFY(model.loadDefaultConfiguration(setup));
    const KvoConfig *config = model.configuration();
    QCOMPARE(config->waveAmplitudes()->cwRp()->value, amplitudeRp);
    QCOMPARE(config->txLpcd()->settlingTime, settlingTime);
    QCOMPARE(config->appConfigPolling()->listenTypeA, listenTypeA);
    // Loading a default project leaves updatedByUi false.
    QCOMPARE(model.updatedByUi(), false);
}

void tst_DefaultProjects::unknownSetupFails_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("warning");
    // Warnings are matched as regular expressions, so ^ ties each one to the start of the message.
    const QString missing = QStringLiteral("^Can't open file");
    QTest::newRow("other antenna") << "KVO7XXKEB+KVO741K+24x40mm" << missing;
    QTest::newRow("incomplete set-up") << "KVO7XXKEB" << missing;
    // A resource named KVO716KIOTEB_RevA5 exists under :/data, but this set-up name does not lead
    // to it, so no file opens.
    QTest::newRow("file no name leads to") << "KVO716KIOTEB_RevA5" << missing;
    // A set-up name only completes the name of a built-in project: no path may be formed with
    // it, not even one that leads to a project that exists.
    const QString refused = QStringLiteral("^Refused set-up name");
    QTest::newRow("another set-up's project through a folder")
        << "x/../app_default_values_mox_kvo7xxkeb+kvo731k+50x50_t2_w075_g025" << refused;
    QTest::newRow("the line's generic project") << "../app_default_values_mox" << refused;
    QTest::newRow("wireless-charging line") << "/../app_default_values_wlc" << refused;
    QTest::newRow("another bundle file") << "/../translation-MOX" << refused;
    QTest::newRow("parent folder alone") << ".." << refused;
    QTest::newRow("a folder") << "kvo716iot/" << refused;
}

void tst_DefaultProjects::unknownSetupFails()
{
    QFETCH(QString, setup);
    QFETCH(QString, warning);
    AppModel model;
    // A known project is loaded first, so the row can show that a failed load leaves both the
    // configuration pointer and its Rp of 50 in place.
    QVERIFY(model.loadDefaultConfiguration(QStringLiteral("KVO716IOT")));
    KvoConfig *const before = model.configuration();
    // The warning is required: if it is missing or different, the row fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(!model.loadDefaultConfiguration(setup));
    QCOMPARE(model.configuration(), before);
    QCOMPARE(before->waveAmplitudes()->cwRp()->value, 50.0);
}

void tst_DefaultProjects::copiesOfOneProject_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("original");
    const QString prefix = QStringLiteral(":/data/app_default_values_mox_");
    const QString iot = prefix + "kvo716iot.json";
    const QString iotBoard = prefix + "kvo716kioteb+kvo716k+36x36_t3_w050_g025.json";
    // Four board set-ups must match the generic project byte for byte.
    for (const char *setup : {"kvo711k-mcu-mb+kvo711k+24x40mm", "kvo711k-mcu-mb+kvo711k+50x50_t2_w075_g025",
                              "kvo7xxkeb+kvo731k+50x50_t2_w075_g025", "kvo7xxkeb+kvo741k+50x50_t2_w075_g025"})
        QTest::newRow(setup) << prefix + setup + ".json" << GENERIC;
    QTest::newRow("legacy IoT board") << prefix + "kvo716k for iot+kvo716k+36x36_t3_w050_g025.json" << iot;
    QTest::newRow("IoT board revision") << ":/data/KVO716KIOTEB_RevA5.json" << iotBoard;
}

void tst_DefaultProjects::copiesOfOneProject()
{
    QFETCH(QString, copy);
    QFETCH(QString, original);
    QFile a(copy);
    QFile b(original);
    QVERIFY2(a.open(QIODevice::ReadOnly), qPrintable(copy));
    QVERIFY2(b.open(QIODevice::ReadOnly), qPrintable(original));
    // The files are compared as raw bytes, so even whitespace or key-order differences fail.
    QCOMPARE(a.readAll(), b.readAll());
}

void tst_DefaultProjects::iotDiffersFromGeneric()
{
    const QJsonObject generic = resourceMain(GENERIC);
    QVERIFY(!generic.isEmpty());
    // iotFromGeneric takes its argument by value, so generic itself stays unchanged.
    QJsonObject iot = iotFromGeneric(generic);
    QCOMPARE(resourceMain(":/data/app_default_values_mox_kvo716iot.json"), iot);

    // The IoT board's own project keeps the generic LPCD settling time.
    set(iot, "TX_settings/0/Transmitter_LPCD/SettlingTime", "7");
    // Apart from that settling time, the IoT board project equals the IoT project.
    QCOMPARE(resourceMain(":/data/app_default_values_mox_kvo716kioteb+kvo716k+36x36_t3_w050_g025.json"), iot);
}

void tst_DefaultProjects::iotThenGeneric()
{
    AppModel model;
    QVERIFY(model.loadDefaultConfiguration(QStringLiteral("KVO716IOT")));
    const KvoConfig *iot = model.configuration();
    QCOMPARE(iot->appConfigPolling()->listenTypeA, true);
    QCOMPARE(iot->appConfigPolling()->pollIdleTime, 300);
    QCOMPARE(iot->cardModeSetting()->fdThreshold, 120);
    QCOMPARE(iot->rxSettings(TypeV_026)->rxThreshold, 2000);
    QCOMPARE(iot->txPowerSettings()->txPhaseOffset, 8);
    QCOMPARE(iot->waveAmplitudes()->wave(TypeF_424, false)->cwMod.value, 39.5);
    QCOMPARE(iot->waveAmplitudes()->wave(TypeB_106, false)->rising.at(0).value,
             OFF); // counts of 0 read no step
    QCOMPARE(iot->waveAmplitudes()->cwRp()->value, 50.0);

    // With no set-up name it loads the generic project and replaces the IoT values: Rp 70 and
    // listen type A off.
    QVERIFY(model.loadDefaultConfiguration());
    QCOMPARE(model.configuration()->waveAmplitudes()->cwRp()->value, 70.0);
    QCOMPARE(model.configuration()->appConfigPolling()->listenTypeA, false);
}

// Builds a main that runs the slots under a QCoreApplication. The moc include is needed because
// this .cpp file declares a Q_OBJECT class.
QTEST_GUILESS_MAIN(tst_DefaultProjects)
#include "tst_DefaultProjects.moc"

#include "model/AppConfigDebug.h"
#include "model/AppConfigPollingSetting.h"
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

#include <QtTest>

#include <functional>
#include <memory>

using namespace kvo::model;

using Getter = std::function<QVariant(const KvoConfig &)>;
Q_DECLARE_METATYPE(Getter)

namespace {

const QString GENERIC = QStringLiteral(":/data/app_default_values_mox.json");
constexpr double OFF = SettableEntity::OFF;

std::unique_ptr<KvoConfig> loadResource(const QString &path, QString &errorText)
{
    bool upgraded = true;
    auto config = ProjectFile::load(path, errorText, QStringLiteral("MOX"), upgraded, false);
    if (config && upgraded)
        qWarning() << "a built-in default project must not need an upgrade:" << path;
    return config;
}

QJsonObject savedMain(const KvoConfig &config)
{
    return writers::KvoJsonWriter().writeJson(config).object().value("kvo-config").toObject();
}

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

private:
    std::unique_ptr<KvoConfig> m_generic;
};

void tst_DefaultProjects::initTestCase()
{
    initDataBundle();
    QString errorText;
    m_generic = loadResource(GENERIC, errorText);
    QVERIFY2(m_generic, qPrintable(errorText));
}

void tst_DefaultProjects::genericValues_data()
{
    QTest::addColumn<Getter>("get");
    QTest::addColumn<QVariant>("expected");
    auto row = [](const char *name, Getter get, const QVariant &expected) {
        QTest::newRow(name) << get << expected;
    };

    // "AppConfig" is empty: the constructors' values stay.
    row("system VDD_TX", [](const KvoConfig &c) { return QVariant(c.systemConfig()->vddtxVoltage); }, 5000);
    row("system SPI clock", [](const KvoConfig &c) { return QVariant(c.systemConfig()->spiClockFrequency); },
        1000000);
    row("GPIO 4 input", [](const KvoConfig &c) { return QVariant(c.gpioSettings().at(3)->input); }, true);

    for (const NfcType type : nfcTypeMap.keys()) {
        const QByteArray name = nfcTypeMap.value(type);
        int32_t threshold = 400;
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
        QTest::addRow("%s gain and input resistance", name.constData())
            << Getter([type](const KvoConfig &c) {
                   return QVariantList{c.rxSettings(type)->gain, c.rxSettings(type)->rxInputResistance};
               })
            << QVariant(QVariantList{0, 12});

        const bool bf = nfcBaseTypeMap.value(type) == NfcBaseType::B || nfcBaseTypeMap.value(type) == NfcBaseType::F;
        QTest::addRow("%s CwMod high/reduced", name.constData())
            << Getter([type](const KvoConfig &c) {
                   return QVariantList{c.waveAmplitudes()->wave(type, true)->cwMod.value,
                                                 c.waveAmplitudes()->wave(type, false)->cwMod.value};
               })
            << QVariant(bf ? QVariantList{78.5, 55.0} : QVariantList{0.0, 0.0});
    }

    row("Miller widths A106..A848",
        [](const KvoConfig &c) {
            const TxPowerSettings *tx = c.txPowerSettings();
            return QVariantList{tx->millerWidth(TypeA_106), tx->millerWidth(TypeA_212),
                                       tx->millerWidth(TypeA_424), tx->millerWidth(TypeA_848)};
        },
        QVariantList{38, 19, 9, 4});
    row("Miller widths only for A types",
        [](const KvoConfig &c) { return QVariant(c.txPowerSettings()->millerWidth().size()); }, 4);
    row("AmplitudeHp", [](const KvoConfig &c) { return QVariant(c.waveAmplitudes()->cwHp()->value); }, 100.0);
    row("AmplitudeRp", [](const KvoConfig &c) { return QVariant(c.waveAmplitudes()->cwRp()->value); }, 70.0);
    row("LPCD amplitude", [](const KvoConfig &c) { return QVariant(c.waveAmplitudes()->cwLpcd()->value); }, 40.0);
    row("Single_Ended", [](const KvoConfig &c) { return QVariant(c.txPowerSettings()->singleEnded); }, false);
    row("TxPhaseOffset", [](const KvoConfig &c) { return QVariant(c.txPowerSettings()->txPhaseOffset); }, 0);
    row("PowerAmplifierMode",
        [](const KvoConfig &c) { return QVariant(int(c.txPowerSettings()->powerAmplifierMode)); },
        int(PowerAmplifierMode::Standard));
    row("MaxAntennaVoltage", [](const KvoConfig &c) { return QVariant(c.txPowerSettings()->maxAntennaVoltage); },
        45);
    row("DPC thresholds",
        [](const KvoConfig &c) {
            return QVariantList{c.txPowerSettings()->txDpcUpperThreshold,
                                           c.txPowerSettings()->txDpcLowerThreshold};
        },
        QVariantList{35, 25});
    row("LPCD settling, gain calibration, LDO, threshold",
        [](const KvoConfig &c) {
            const TxSettingLpcd *l = c.txLpcd();
            return QVariantList{double(l->settlingTime), double(l->gainCalibrationThreshold),
                                          double(l->ldoSettling), l->lpcdThreshold()->value};
        },
        QVariantList{7, 50, 100, 8});
    row("ICD gain calibration, threshold",
        [](const KvoConfig &c) {
            return QVariantList{c.txLpcd()->icdGainCalibrationThreshold, c.txLpcd()->icdThreshold};
        },
        QVariantList{50, 5});
    row("waveform", [](const KvoConfig &c) {
            return QVariantList{c.txWaveform()->type, c.txWaveform()->amplitude};
        },
        QVariantList{TxSettingWaveform::Sinusoid, 100});

    // Wave shaping: only A106 and B106 carry steps; a count of 0 reads no step at all.
    row("A106 high falling", [](const KvoConfig &c) {
            return QVariant(steps(c.waveAmplitudes()->wave(TypeA_106, true)->falling));
        },
        QVariantList{OFF, OFF, OFF, OFF, OFF, OFF, OFF});
    row("A106 high rising", [](const KvoConfig &c) {
            return QVariant(steps(c.waveAmplitudes()->wave(TypeA_106, true)->rising));
        },
        QVariantList{OFF, OFF, OFF, OFF, OFF, OFF, OFF});
    row("A106 reduced falling", [](const KvoConfig &c) {
            return QVariant(steps(c.waveAmplitudes()->wave(TypeA_106, false)->falling));
        },
        QVariantList{OFF, OFF, OFF, OFF, OFF, OFF, OFF});
    row("A106 reduced rising", [](const KvoConfig &c) {
            return QVariant(steps(c.waveAmplitudes()->wave(TypeA_106, false)->rising));
        },
        QVariantList{60, 60, 60, 57, OFF, OFF, OFF});
    row("B106 high falling", [](const KvoConfig &c) {
            return QVariant(steps(c.waveAmplitudes()->wave(TypeB_106, true)->falling));
        },
        QVariantList{OFF, OFF, OFF, OFF, OFF, OFF, OFF});
    row("B106 high rising", [](const KvoConfig &c) {
            return QVariant(steps(c.waveAmplitudes()->wave(TypeB_106, true)->rising));
        },
        QVariantList{90, 90, 90, 90, OFF, OFF, OFF});
    row("B106 reduced falling", [](const KvoConfig &c) {
            return QVariant(steps(c.waveAmplitudes()->wave(TypeB_106, false)->falling));
        },
        QVariantList{60, 60, 60, 60, OFF, OFF, OFF});
    row("B106 reduced rising", [](const KvoConfig &c) {
            return QVariant(steps(c.waveAmplitudes()->wave(TypeB_106, false)->rising));
        },
        QVariantList{60, 60, 60, 65, 67, 67, 67});
    row("F212 reduced rising (no shaping)", [](const KvoConfig &c) {
            return QVariant(steps(c.waveAmplitudes()->wave(TypeF_212, false)->rising));
        },
        QVariantList{OFF, OFF, OFF, OFF, OFF, OFF, OFF});

    row("card mode CwModRp/CwModHp",
        [](const KvoConfig &c) {
            return QVariantList{c.cardModeSetting()->modAmpRp()->value, c.cardModeSetting()->modAmpHp()->value};
        },
        QVariantList{45, 100});
    row("card mode FdThreshold, FrameDelayTime, GainIdx",
        [](const KvoConfig &c) {
            const CardModeSetting *m = c.cardModeSetting();
            return QVariantList{m->fdThreshold, m->frameDelayTime, m->gainIdx};
        },
        QVariantList{384, 113, 0});
    row("card mode DeQEnabled", [](const KvoConfig &c) { return QVariant(c.cardModeSetting()->deQEnabled); },
        false);
    row("card mode ALM average/threshold",
        [](const KvoConfig &c) {
            return QVariantList{c.cardModeSetting()->almPowerAverage, c.cardModeSetting()->almPowerThreshold};
        },
        QVariantList{3, 0});

    row("PollIdleTime", [](const KvoConfig &c) { return QVariant(c.appConfigPolling()->pollIdleTime); }, 100);
    row("PollMode", [](const KvoConfig &c) { return QVariant(int(c.appConfigPolling()->pollMode)); },
        int(PollMode::Automatic));
    row("poll and wake-up switches that are on",
        [](const KvoConfig &c) {
            const AppConfigPollingSetting *p = c.appConfigPolling();
            return QVariantList{p->pollTypeA, p->pollTypeB, p->enableDDPC, p->wakeUpTimer};
        },
        QVariantList{true, true, true, true});
    row("poll and listen switches that are off",
        [](const KvoConfig &c) {
            const AppConfigPollingSetting *p = c.appConfigPolling();
            return QVariantList{p->pollTypeF212, p->pollTypeF424, p->pollTypeV, p->pollAcm, p->disableIsoDep,
                                        p->disableNfcDep, p->listening, p->listenRfNtf, p->listenTypeA,
                                        p->listenTypeB, p->listenTypeF212, p->listenTypeF424, p->wakeUpLPFD,
                                        p->wakeUpHIF, p->wakeUpByGpio, p->enableLPCDNotification};
        },
        QVariantList(16, QVariant(false)));
    row("poll frequencies", [](const KvoConfig &c) {
            const AppConfigPollingSetting *p = c.appConfigPolling();
            return QVariantList{p->pollFreqA, p->pollFreqB, p->pollFreqF, p->pollFreqV};
        },
        QVariantList{1, 1, 1, 1});
    row("polling indices and ACM bit rate",
        [](const KvoConfig &c) {
            const AppConfigPollingSetting *p = c.appConfigPolling();
            return QVariantList{p->pollCycle, p->bailOutIdx, p->pollIsoDepHbrIdx, p->pollNfcDepHbrIdx,
                                       p->listenIsoDepIdx, p->listenNfcDepIdx, p->pollAcmBitRate};
        },
        QVariantList(7, QVariant(0)));

    row("EMVCo maxLines and interop",
        [](const KvoConfig &c) {
            return QVariantList{c.emvCoSettingsParams()->maxLines, c.emvCoSettingsParams()->interopEnable};
        },
        QVariantList{500, false});
    row("FeliCa numbers",
        [](const KvoConfig &c) {
            const FeliCaSettingsParam *f = c.felicaSettingsParams();
            return QVariantList{f->testType, f->digitalTestType, f->testCount, f->timeout, f->onGuardTime,
                                       f->offGuardTime, f->maxLines};
        },
        QVariantList{0, 0, 100, 200, 25, 30, 500});
    row("FeliCa switches",
        [](const KvoConfig &c) {
            return QVariantList{c.felicaSettingsParams()->bitrate424, c.felicaSettingsParams()->autoScroll};
        },
        QVariantList{false, false});
    row("FeliCa six generic commands",
        [](const KvoConfig &c) { return QVariant(c.felicaSettingsParams()->genericCommands); },
        QStringLiteral("00FFFF0103\n00FFFF0100\n0602FE112233440506010B00018004\n0602FE112233440506010B00018002\n"
                       "0602FE112233440506010B00018005\n0602FE112233440506010B00018009\n"));
    row("RF test amplitude and voltage",
        [](const KvoConfig &c) {
            return QVariantList{c.appConfigDebug()->amplitude, c.appConfigDebug()->voltage};
        },
        QVariantList{100, 5000});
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
    QVERIFY(loadResource(GENERIC, errorText));
    QCOMPARE(errorText, QStringLiteral("General application configuration not present!"));
}

void tst_DefaultProjects::genericSavedAgain()
{
    const QJsonObject main = savedMain(*m_generic);
    QCOMPARE(main.value("ConfigToolVersion").toString(), QStringLiteral("1.5.0"));
    const QJsonObject polling = main.value("AppConfigPolling").toObject();
    QVERIFY(polling.contains("PollAcmBitRate"));
    QVERIFY(!polling.contains("PollAcmBitRate "));
    QCOMPARE(polling.value("PollMode").toString(), QStringLiteral("Automatic"));
    QCOMPARE(main.value("AppConfigDebugSignals"), QJsonValue(QJsonArray()));

    // Saved and read back with every check on, it is the same configuration.
    const QByteArray saved = writers::KvoJsonWriter().writeJson(*m_generic).toJson();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("saved.vltmox");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(saved) == saved.size());
    file.close();
    QString errorText;
    bool upgraded = true;
    const auto reread = ProjectFile::load(path, errorText, QStringLiteral("MOX"), upgraded, true);
    QVERIFY2(reread, qPrintable(errorText));
    QVERIFY(errorText.isEmpty());
    QVERIFY(!upgraded);
    QCOMPARE(savedMain(*reread), main);
}

QTEST_GUILESS_MAIN(tst_DefaultProjects)
#include "tst_DefaultProjects.moc"

/*
 * Fills every system, GPIO, receiver and transmitter field of a KvoConfig with a non-default
 * value, then checks that these values survive a save and a load through ProjectFile. snapshot
 * turns a configuration into "name=value" strings in a fixed order, so two configurations compare
 * entry by entry and a mismatch names its field. changeEveryField sets the values that the fixture
 * file holds, so one configuration serves as the expected result for both the round-trip test and
 * the fixture test. Every test writes into the one temporary directory that init checks before
 * each slot.
 */
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/RxSetting.h"
#include "model/SystemConfig.h"
#include "model/TxPowerSettings.h"
#include "model/TxSettingLpcd.h"
#include "model/TxSettingWaveform.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"

#include <QTest>

#include <memory>

using namespace kvo::model;

// The system, GPIO, receiver and transmitter settings through a project file on disk.
class tst_RfProjectSections : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this before every test slot, so a directory that could not be created fails each
    // test at once rather than at save time.
    void init();

    void everyFieldChanged();
    void saveAndLoad();
    void fixtureReadAndWrittenAgain();

private:
    // Created with the test object and shared by all slots; each test writes a file with its own
    // name, so the files do not overwrite each other.
    QTemporaryDir m_dir;
};

namespace {

const QString MOX = QStringLiteral("MOX");
// Only these keys under "kvo-config" are compared after saving again, so other sections of the
// fixture may differ from what is written.
const QStringList SECTIONS{"AppConfig", "RX_settings", "TX_settings"};

QString text(double value)
{
    // Seventeen significant digits are enough to tell any two doubles apart, so a value that
    // changed only in its last bit shows in a snapshot; 70.5 gives "70.5", and 0.1 gives
    // "0.10000000000000001".
    return QString::number(value, 'g', 17);
}

// Every field of these settings as "name=value", in a fixed order. The pull-up, glitch filter
// and strength of pins 1, 2, 3 and 5 are left out: those pins have none.
QStringList snapshot(const KvoConfig &config)
{
    QStringList fields;
    // Bools become "true" or "false" and integers become decimal text; doubles are passed through
    // text first, so their precision is fixed here.
    const auto add = [&fields](const QString &name, const auto &value) {
        fields << name + '=' + QVariant::fromValue(value).toString();
    };
    const SystemConfig *system = config.systemConfig();
    add("vddtxVoltage", int(system->vddtxVoltage));
    add("spiClockFrequency", system->spiClockFrequency);
    add("peripheralsEnable", system->peripheralsEnable);
    add("shutdownTemp", system->shutdownTemp);
    add("shutdownTempEnabled", system->shutdownTempEnabled);
    for (const GpioSetting *pin : config.gpioSettings()) {
        const QString prefix = QStringLiteral("gpio%1.").arg(pin->pinNumber);
        add(prefix + "input", pin->input);
        add(prefix + "value", pin->value);
        if (pin->hasExtraOptions()) {
            add(prefix + "pullUp", pin->pullUp);
            add(prefix + "glitchFilter", pin->glitchFilter);
            add(prefix + "strength", pin->strength);
        }
    }
    // Both configurations in a comparison are walked in the same way, so their receiver entries
    // line up by index.
    for (const NfcType type : nfcTypeMap.keys()) {
        const RxSetting *rx = config.rxSettings(type);
        const QString prefix = QString::fromLatin1(nfcTypeMap.value(type)) + '.';
        add(prefix + "gain", rx->gain);
        add(prefix + "rxThreshold", rx->rxThreshold);
        add(prefix + "rxInputResistance", rx->rxInputResistance);
    }
    const TxPowerSettings *power = config.txPowerSettings();
    QStringList widths;
    // The whole width table becomes one field of "key:width" pairs joined by commas, so a wrong
    // key or a missing entry changes that single field.
    for (auto it = power->millerWidth().cbegin(); it != power->millerWidth().cend(); ++it)
        widths << QStringLiteral("%1:%2").arg(int(it.key())).arg(it.value());
    add("millerWidth", widths.join(','));
    add("singleEnded", power->singleEnded);
    add("txPhaseOffset", power->txPhaseOffset);
    add("powerAmplifierMode", int(power->powerAmplifierMode));
    add("txDpcUpperThreshold", power->txDpcUpperThreshold);
    add("txDpcLowerThreshold", power->txDpcLowerThreshold);
    add("maxAntennaVoltage", power->maxAntennaVoltage);
    const TxSettingLpcd *lpcd = config.txLpcd();
    add("gainCalibrationThreshold", int(lpcd->gainCalibrationThreshold));
    add("settlingTime", int(lpcd->settlingTime));
    add("ldoSettling", int(lpcd->ldoSettling));
    add("icdGainCalibrationThreshold", int(lpcd->icdGainCalibrationThreshold));
    add("icdThreshold", int(lpcd->icdThreshold));
    add("lpcdThreshold", text(lpcd->lpcdThreshold()->value));
    add("waveformType", int(config.txWaveform()->type));
    add("waveformAmplitude", int(config.txWaveform()->amplitude));
    const WaveAmplitudes *waves = config.waveAmplitudes();
    add("cwHp", text(waves->cwHp()->value));
    add("cwRp", text(waves->cwRp()->value));
    add("cwLpcd", text(waves->cwLpcd()->value));
    for (const NfcType type : nfcTypeMap.keys()) {
        // Each NFC type has a high-power and a reduced-power wave, told apart by the ".hp." and
        // ".rp." prefixes.
        for (const bool highPower : {true, false}) {
            const WaveAmplitudeCollection *wave = waves->wave(type, highPower);
            const QString prefix =
                QString::fromLatin1(nfcTypeMap.value(type)) + (highPower ? ".hp." : ".rp.");
            add(prefix + "cwMod", text(wave->cwMod.value));
            for (size_t i = 0; i < WaveAmplitudeCollection::STEPS; ++i) {
                add(prefix + QStringLiteral("falling%1").arg(i + 1), text(wave->falling[i].value));
                add(prefix + QStringLiteral("rising%1").arg(i + 1), text(wave->rising[i].value));
            }
        }
    }
    return fields;
}

// The values of tx-rf-sections.vltmox, set directly.
void changeEveryField(KvoConfig &config)
{
    SystemConfig *system = config.systemConfig();
    // Every value must differ from a new configuration's, which everyFieldChanged checks field by
    // field.
    system->vddtxVoltage = 3300;
    system->spiClockFrequency = 8000000;
    system->peripheralsEnable = false;
    system->shutdownTemp = 85;
    system->shutdownTempEnabled = true;
    for (GpioSetting *pin : config.gpioSettings()) {
        pin->input = false;
        pin->value = true;
        if (pin->hasExtraOptions()) {
            pin->pullUp = true;
            pin->glitchFilter = true;
            // Gives strengths from 1 to 3 that depend on the pin number, so two pins that were
            // swapped would not match.
            pin->strength = pin->pinNumber % 3 + 1;
        }
    }
    for (const NfcType type : nfcTypeMap.keys()) {
        RxSetting *rx = config.rxSettings(type);
        // The values depend on the type, so settings stored under the wrong type are caught: type
        // 0 gets gain -1, threshold 107 and resistance 2, and type 1 gets -2, 207 and 3.
        rx->gain = -(type + 1);
        rx->rxThreshold = 100 * (type + 1) + 7;
        rx->rxInputResistance = type + 2;
    }
    TxPowerSettings *power = config.txPowerSettings();
    power->setMillerWidth(TypeA_106, 38);
    power->setMillerWidth(TypeA_212, 19);
    power->setMillerWidth(TypeA_424, 9);
    power->setMillerWidth(TypeA_848, 4);
    power->singleEnded = true;
    power->txPhaseOffset = 8;
    power->powerAmplifierMode = PowerAmplifierMode::Low;
    power->txDpcUpperThreshold = 35;
    power->txDpcLowerThreshold = -25;
    power->maxAntennaVoltage = 45;
    TxSettingLpcd *lpcd = config.txLpcd();
    lpcd->gainCalibrationThreshold = -56;
    lpcd->settlingTime = 7;
    lpcd->ldoSettling = 100;
    lpcd->icdGainCalibrationThreshold = -5;
    lpcd->icdThreshold = 5;
    lpcd->lpcdThreshold()->setValue(8.0);
    config.txWaveform()->type = TxSettingWaveform::TrapezSquare;
    config.txWaveform()->amplitude = 80;
    WaveAmplitudes *waves = config.waveAmplitudes();
    waves->cwHp()->setValue(100.0);
    waves->cwRp()->setValue(70.5);
    waves->cwLpcd()->setValue(40.0);
    for (const NfcType type : nfcTypeMap.keys()) {
        for (const bool highPower : {true, false}) {
            WaveAmplitudeCollection *wave = waves->wave(type, highPower);
            // The high-power and reduced-power waves get different values; for type 0 cwMod is
            // 10.5 and 10.25, and the first falling step is 51 and 21.
            wave->cwMod.setValue(10 + type + (highPower ? 0.5 : 0.25));
            for (int i = 1; i <= int(WaveAmplitudeCollection::STEPS); ++i) {
                wave->falling[size_t(i - 1)].setValue(20 + type + i + (highPower ? 30 : 0));
                wave->rising[size_t(i - 1)].setValue(40 + type + i + (highPower ? 20 : 0));
            }
        }
    }
}

// Returns the object stored under "kvo-config", or an empty object when the file cannot be opened
// or its top level is not a JSON object.
QJsonObject mainObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("kvo-config").toObject();
}

} // namespace

void tst_RfProjectSections::init()
{
    QVERIFY(m_dir.isValid());
}

// The configuration the tests below carry through files differs from a new one in every field.
void tst_RfProjectSections::everyFieldChanged()
{
    KvoConfig changed;
    changeEveryField(changed);
    const QStringList fresh = snapshot(KvoConfig());
    const QStringList fields = snapshot(changed);
    // The sizes must match before the loop indexes both lists; they do, because which GPIO options
    // are listed depends on the pin and not on its values.
    QCOMPARE(fields.size(), fresh.size());
    for (qsizetype i = 0; i < fields.size(); ++i)
        QVERIFY2(fields.at(i) != fresh.at(i), qPrintable(fields.at(i)));
}

void tst_RfProjectSections::saveAndLoad()
{
    KvoConfig config;
    changeEveryField(config);
    const QString path = m_dir.filePath("every-field.vltmox");
    QString errorText;
    QVERIFY(ProjectFile::save(config, path, &errorText));

    bool upgraded = true;
    const std::unique_ptr<KvoConfig> loaded = ProjectFile::load(path, errorText, MOX, upgraded, true);
    QVERIFY2(loaded, qPrintable(errorText));
    // A load can succeed and still leave notes in errorText; a file this program saved itself must
    // load with none.
    QCOMPARE(errorText, QString());
    QCOMPARE(loaded->updated(), false);
    QCOMPARE(snapshot(*loaded), snapshot(config));
}

// A file written apart from this program reads into exactly those values, and saving them gives
// the same sections back, key for key.
void tst_RfProjectSections::fixtureReadAndWrittenAgain()
{
    const QString fixture = QStringLiteral(KVO_TEST_DATA_DIR "/tx-rf-sections.vltmox");
    QVERIFY(QFile::exists(fixture));
    QString errorText;
    bool upgraded = true;
    const std::unique_ptr<KvoConfig> loaded = ProjectFile::load(fixture, errorText, MOX, upgraded, true);
    QVERIFY2(loaded, qPrintable(errorText));
    // Notes about other parts of the fixture are allowed, but none may name the three sections
    // that this test reads.
    for (const char *section : {"General application", "RX configuration", "TX configuration"})
        QVERIFY2(!errorText.contains(QLatin1String(section)), qPrintable(errorText));

    KvoConfig expected;
    changeEveryField(expected);
    QCOMPARE(snapshot(*loaded), snapshot(expected));

    const QString saved = m_dir.filePath("saved.vltmox");
    QVERIFY(ProjectFile::save(*loaded, saved));
    const QJsonObject original = mainObject(fixture);
    const QJsonObject written = mainObject(saved);
    // Each section is compared as a whole JSON value, so a key added, dropped or written with a
    // different value fails the comparison.
    for (const QString &section : SECTIONS)
        QCOMPARE(written.value(section), original.value(section));
}

QTEST_GUILESS_MAIN(tst_RfProjectSections)
#include "tst_RfProjectSections.moc"

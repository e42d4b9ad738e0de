#include "model/TxSettingsSection.h"

#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/TxPowerSettings.h"
#include "model/TxSettingLpcd.h"
#include "model/TxSettingWaveform.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"
#include "model/jsonvalues.h"
#include "model/settingsutils.h"
#include "model/utils.h"

#include <QLatin1StringView>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace kvo::model {

namespace {

const QLatin1StringView SETTING1("Transmitter_Setting1");
const QLatin1StringView SETTING2("Transmitter_Setting2");
const QLatin1StringView LPCD("Transmitter_LPCD");
const QLatin1StringView ICD("Transmitter_ICD");
const QLatin1StringView WAVEFORM("Transmitter_Waveform");

const QLatin1StringView AMPLITUDE_HP("AmplitudeHp");
const QLatin1StringView AMPLITUDE_RP("AmplitudeRp");
const QLatin1StringView SINGLE_ENDED("Single_Ended");
const QLatin1StringView TX_PHASE_OFFSET("TxPhaseOffset");
const QLatin1StringView POWER_AMPLIFIER_MODE("PowerAmplifierMode");
const QLatin1StringView MAX_ANTENNA_VOLTAGE("MaxAntennaVoltage");

const QLatin1StringView DPC_ENABLE("Tx_Dynamic_Power_Control_Enable");
const QLatin1StringView DPC_UPPER_THRESHOLD("Tx_DPC_Upper_Threshold");
const QLatin1StringView DPC_LOWER_THRESHOLD("Tx_DPC_Lower_Threshold");
const QLatin1StringView DPC_AVERAGE_IDX("Tx_DPC_AverageIdx");

const QLatin1StringView AMPLITUDE("Amplitude");
const QLatin1StringView SETTLING_TIME("SettlingTime");
const QLatin1StringView GAIN_CALIBRATION_THRESHOLD("GainCalibrationThreshold");
const QLatin1StringView LDO_SETTLING("ldoSettling");
const QLatin1StringView THRESHOLD("Threshold");

const QLatin1StringView SHAPE("Shape");

const QLatin1StringView MILLER_WIDTH("MillerWidth");
const QLatin1StringView DEQ_ENABLED("DeQEnabled");
const QLatin1StringView TUNE_DAC_VAL("TuneDACVal");
const QLatin1StringView CW_MOD("CwMod");
const QLatin1StringView WAVESHAPING("Waveshaping");
const QLatin1StringView WAVE_COUNT_FALLING("WaveCountFalling");
const QLatin1StringView WAVE_COUNT_RISING("WaveCountRising");
const char *const FALLING = "Falling";
const char *const RISING = "Rising";

// "Falling1" .. "Falling7", "Rising1" .. "Rising7".
QByteArray stepKey(const char *edge, size_t number)
{
    return QByteArray(edge) + QByteArray::number(qulonglong(number));
}

using StepKeys = std::array<QByteArray, WaveAmplitudeCollection::STEPS>;

StepKeys stepKeys(const char *edge)
{
    StepKeys keys;
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = stepKey(edge, i + 1);
    return keys;
}

// Made once: a project holds dozens of wave objects and every start of a board application
// writes them all.
const StepKeys &fallingKeys()
{
    static const StepKeys keys = stepKeys(FALLING);
    return keys;
}

const StepKeys &risingKeys()
{
    static const StepKeys keys = stepKeys(RISING);
    return keys;
}

QString textOf(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toString();
}

// Keys read without a success test: text that is not a number, or an absent key, gives 0.
int32_t lenientInt(const QJsonObject &object, QLatin1StringView key)
{
    return textOf(object, key).toInt(nullptr, 10);
}

uint32_t lenientUnsigned(const QJsonObject &object, QLatin1StringView key)
{
    return textOf(object, key).toUInt(nullptr, 10);
}

// Amplitudes are held to 0 to 100 % and kept as a save writes them; path: the object's path in the
// section, "/"-terminated.
void readAmplitude(const QJsonObject &object, QLatin1StringView key, SettableEntity *entity, ReadNotes &notes,
                   const QString &path)
{
    const auto percent = readDoubleQuantity(object, key, percentUnit);
    if (!percent)
        return;
    entity->setValue(keptPercent(*percent, notes, path + key));
}

// The number of leading steps in use: those before the first that is off.
int32_t stepCount(const std::array<SettableEntity, WaveAmplitudeCollection::STEPS> &steps)
{
    int32_t count = 0;
    while (count < int32_t(steps.size()) && steps[size_t(count)].value != SettableEntity::OFF)
        ++count;
    return count;
}

// Steps are whole percent in the file: truncated toward zero, never negative. A value beyond
// what the file can hold is written as the largest one rather than as an undefined conversion.
int32_t stepPercent(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(value));
}

// The text a note gives for what a step holds after reading.
QString keptText(const SettableEntity &step)
{
    return step.value == SettableEntity::OFF ? QObject::tr("off") : unitValueString(step.value, percentUnit);
}

// A step that the file holds as the word a note uses for a step not in use, in any letter case.
bool saysOff(const QJsonValue &value)
{
    return value.toString().trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
}

// Reads one edge of a "Waveshaping" object. The steps in use are the leading ones, so the edge
// ends at its count or at the first step that is not a whole percentage, which keeps its value
// ("off" in a configuration being read). The steps after that end are not read: a save writes them
// as 0%. Each that the file holds otherwise than off is noted, in the object's order; the number of
// steps in use is returned for the count's note.
size_t readEdge(const QJsonObject &shaping, const StepKeys &keys, uint32_t count,
                std::array<SettableEntity, WaveAmplitudeCollection::STEPS> &steps, ReadNotes &notes,
                const QString &path)
{
    const size_t counted = std::min(size_t(count), steps.size());
    size_t used = 0;
    for (; used < counted; ++used) {
        const QLatin1StringView key(keys[used]);
        const auto percent = readIntQuantity(shaping, key, percentUnit);
        if (!percent)
            break;
        steps[used].setValue(heldPercent(double(*percent), notes, path + key));
    }
    for (size_t i = used; i < steps.size(); ++i) {
        const QLatin1StringView key(keys[i]);
        const QJsonValue value = shaping.value(key);
        if (saysOff(value))
            continue;
        if (i < counted) {
            // The step that ended the edge, unless the file lacks it, is one the reader does not take.
            notes.changed(path + key, keptText(steps[i]),
                          i == used && !value.isUndefined() ? ChangeCause::FormNotRead
                                                            : ChangeCause::OutOfRange);
        } else if (!value.isUndefined() && !sameValue(value, QStringLiteral("0%"))) {
            // Past the count, a missing step or one at 0%, however spelled, is what a save writes there.
            notes.changed(path + key, keptText(steps[i]));
        }
    }
    return used;
}

void readWaveKeys(const QJsonObject &object, WaveAmplitudeCollection *collection, ReadNotes &notes,
                  const QString &path)
{
    readAmplitude(object, CW_MOD, &collection->cwMod, notes, path);
    const QJsonObject shaping = object.value(WAVESHAPING).toObject();
    if (shaping.isEmpty())
        return;
    const QString member = path + WAVESHAPING + QLatin1Char('/');
    // Counts are read without a success test: text that is not a number, or an absent key, gives 0.
    const uint32_t fallingCount = lenientUnsigned(shaping, WAVE_COUNT_FALLING);
    const uint32_t risingCount = lenientUnsigned(shaping, WAVE_COUNT_RISING);
    const size_t falling = readEdge(shaping, fallingKeys(), fallingCount, collection->falling, notes, member);
    const size_t rising = readEdge(shaping, risingKeys(), risingCount, collection->rising, notes, member);
    // A save writes the number of steps in use; an absent count meant none.
    const auto noteCount = [&](QLatin1StringView key, size_t used) {
        const QJsonValue value = shaping.value(key);
        const QString saved = QString::number(used);
        const ValueReading reading = readingOf(value, saved);
        if (!value.isUndefined() && reading != ValueReading::Same)
            notes.changed(member + key, saved, causeOf(reading));
    };
    noteCount(WAVE_COUNT_FALLING, falling);
    noteCount(WAVE_COUNT_RISING, rising);
}

QJsonObject waveKeys(const WaveAmplitudeCollection *collection)
{
    // Inserted in the object's own (sorted) key order, each key appends.
    // A step that is not in use is written as 0%, as reading leaves it: the editor keeps the values
    // of the steps after one turned off, but a file keeps only the steps in use.
    const int32_t fallingCount = stepCount(collection->falling);
    const int32_t risingCount = stepCount(collection->rising);
    const auto stepText = [](const SettableEntity &step, size_t index, int32_t count) {
        return unitValueString(int32_t(index) < count ? stepPercent(step.value) : 0, percentUnit);
    };
    QJsonObject shaping;
    for (size_t i = 0; i < WaveAmplitudeCollection::STEPS; ++i)
        shaping.insert(QLatin1StringView(fallingKeys()[i]),
                       stepText(collection->falling[i], i, fallingCount));
    for (size_t i = 0; i < WaveAmplitudeCollection::STEPS; ++i)
        shaping.insert(QLatin1StringView(risingKeys()[i]), stepText(collection->rising[i], i, risingCount));
    shaping.insert(WAVE_COUNT_FALLING, QString::number(fallingCount));
    shaping.insert(WAVE_COUNT_RISING, QString::number(risingCount));
    return QJsonObject{
        {CW_MOD, unitValueString(collection->cwMod.value, percentUnit)},
        {WAVESHAPING, shaping},
    };
}

// The per-type objects of a transmitter settings object; a "MillerWidth" is taken from either.
void readTxModAmp(const QJsonObject &setting, QLatin1StringView settingKey, bool highPower, KvoConfig &config,
                  ReadNotes &notes)
{
    TxPowerSettings *power = config.txPowerSettings();
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        const QJsonObject object = setting.value(QLatin1StringView(it.value())).toObject();
        if (object.isEmpty())
            continue;
        const QString path =
            QString(settingKey) + QLatin1Char('/') + QLatin1StringView(it.value()) + QLatin1Char('/');
        // Its low bits; what the file held beyond them is noted once both settings are read.
        if (object.contains(MILLER_WIDTH))
            power->setMillerWidth(it.key(), static_cast<uint8_t>(lenientUnsigned(object, MILLER_WIDTH)));
        readWaveKeys(object, config.waveAmplitudes()->wave(it.key(), highPower), notes, path);
    }
}

// A width of 0 is what a type without an entry has, so a save writes only the other widths, and
// only in "Transmitter_Setting1". Either setting's per-type object sets the width, the second one
// last, so a width is named once: from the member that set it, where that does not read as what it
// says; else from the first setting's, where that says another width than the one kept, which a
// save writes in its place: the second's replaced it. Called once both settings are read.
void noteMillerWidths(const QJsonObject &content, const KvoConfig &config, ReadNotes &notes)
{
    const TxPowerSettings *power = config.txPowerSettings();
    const QJsonObject setting1 = content.value(SETTING1).toObject();
    const QJsonObject setting2 = content.value(SETTING2).toObject();
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        const QLatin1StringView type(it.value());
        const QJsonObject object1 = setting1.value(type).toObject();
        const QJsonObject object2 = setting2.value(type).toObject();
        const bool named1 = object1.contains(MILLER_WIDTH);
        const bool named2 = object2.contains(MILLER_WIDTH);
        if (!named1 && !named2)
            continue;
        const uint8_t width = power->millerWidth(it.key());
        const QString kept = QString::number(width);
        const auto note = [&](QLatin1StringView setting, ChangeCause cause) {
            notes.changed(QStringList{setting, type, MILLER_WIDTH}.join(QLatin1Char('/')),
                          width != 0 ? kept : QObject::tr("nothing"), cause);
        };
        const QJsonObject &setter = named2 ? object2 : object1;
        if (readingOf(setter.value(MILLER_WIDTH), kept) != ValueReading::Same) {
            // Against the number read, before its low bits: a form not read, or out of range.
            const QString read = QString::number(lenientUnsigned(setter, MILLER_WIDTH));
            note(named2 ? SETTING2 : SETTING1, causeOf(readingOf(setter.value(MILLER_WIDTH), read)));
        } else if (named1 && named2 && readingOf(object1.value(MILLER_WIDTH), kept) != ValueReading::Same) {
            note(SETTING1, ChangeCause::Replaced);
        }
    }
}

void readTxPowerSettings(const QJsonObject &setting, KvoConfig &config, ReadNotes &notes)
{
    TxPowerSettings *power = config.txPowerSettings();
    setSetting(power, power->singleEnded, setting.value(SINGLE_ENDED).toBool(false));
    if (const auto offset = readIntQuantity(setting, TX_PHASE_OFFSET, phaseOffsetUnit))
        setSetting(power, power->txPhaseOffset, *offset);
    if (const auto voltage = readIntQuantity(setting, MAX_ANTENNA_VOLTAGE))
        setSetting(power, power->maxAntennaVoltage, *voltage);
    // A mode name this tool does not know keeps the current mode.
    if (setting.contains(POWER_AMPLIFIER_MODE)) {
        const QString name = textOf(setting, POWER_AMPLIFIER_MODE);
        for (const auto &[mode, text] : powerAmplifierModeValues) {
            if (text == name) {
                setSetting(power, power->powerAmplifierMode, mode);
                break;
            }
        }
    }
    const QString path = QString(SETTING1) + QLatin1Char('/');
    readAmplitude(setting, AMPLITUDE_HP, config.waveAmplitudes()->cwHp(), notes, path);
    readAmplitude(setting, AMPLITUDE_RP, config.waveAmplitudes()->cwRp(), notes, path);
    readTxModAmp(setting, SETTING1, true, config, notes);
}

void readTxBackoff(const QJsonObject &setting, KvoConfig &config, ReadNotes &notes)
{
    TxPowerSettings *power = config.txPowerSettings();
    if (const auto upper = readIntQuantity(setting, DPC_UPPER_THRESHOLD))
        setSetting(power, power->txDpcUpperThreshold, *upper);
    if (const auto lower = readIntQuantity(setting, DPC_LOWER_THRESHOLD))
        setSetting(power, power->txDpcLowerThreshold, *lower);
    readTxModAmp(setting, SETTING2, false, config, notes);
}

// The 8-bit numbers keep the low 8 bits of what the file holds: "200" is the signed byte -56.
void readTxLpcd(const QJsonObject &lpcd, KvoConfig &config, ReadNotes &notes)
{
    TxSettingLpcd *settings = config.txLpcd();
    const auto byte = [&lpcd, &notes]<typename T>(QLatin1StringView key) {
        return lowBits<T>(lenientInt(lpcd, key), notes, QStringList{LPCD, key}.join(QLatin1Char('/')));
    };
    readAmplitude(lpcd, AMPLITUDE, config.waveAmplitudes()->cwLpcd(), notes,
                  QString(LPCD) + QLatin1Char('/'));
    setSetting(settings, settings->settlingTime, byte.operator()<uint8_t>(SETTLING_TIME));
    setSetting(settings, settings->gainCalibrationThreshold,
               byte.operator()<int8_t>(GAIN_CALIBRATION_THRESHOLD));
    setSetting(settings, settings->ldoSettling, byte.operator()<uint8_t>(LDO_SETTLING));
    settings->lpcdThreshold()->setValue(double(byte.operator()<uint8_t>(THRESHOLD)));
}

void readTxIcd(const QJsonObject &icd, KvoConfig &config, ReadNotes &notes)
{
    TxSettingLpcd *settings = config.txLpcd();
    const auto byte = [&icd, &notes]<typename T>(QLatin1StringView key) {
        return lowBits<T>(lenientInt(icd, key), notes, QStringList{ICD, key}.join(QLatin1Char('/')));
    };
    setSetting(settings, settings->icdGainCalibrationThreshold,
               byte.operator()<int8_t>(GAIN_CALIBRATION_THRESHOLD));
    setSetting(settings, settings->icdThreshold, byte.operator()<uint8_t>(THRESHOLD));
}

// "Shape" is the shape's name, a comma and the amplitude: "Sinusoid,100%". Without a comma the
// amplitude is 100%; an amplitude that does not parse is left alone, and one beyond a byte keeps
// its low 8 bits.
void readTxWaveform(const QJsonObject &waveform, KvoConfig &config, ReadNotes &)
{
    TxSettingWaveform *settings = config.txWaveform();
    const QString shape = textOf(waveform, SHAPE);
    const bool trapez =
        shape.startsWith(TxSettingWaveform::waveformName.value(TxSettingWaveform::TrapezSquare));
    setSetting(settings, settings->type,
               trapez ? TxSettingWaveform::TrapezSquare : TxSettingWaveform::Sinusoid);
    const QStringList parts = shape.split(QLatin1Char(','));
    const QString amplitude = parts.size() >= 2 ? parts.at(1) : QStringLiteral("100%");
    bool ok = false;
    const int32_t percent = intFromUnitString(amplitude, percentUnit, &ok);
    if (ok)
        setSetting(settings, settings->amplitude, static_cast<uint8_t>(percent));
}

// A shape's name and its amplitude, the amplitude 100% where the text has none.
std::pair<QString, QString> shapeParts(const QString &shape)
{
    const qsizetype comma = shape.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {shape, QStringLiteral("100%")};
    return {shape.left(comma), shape.sliced(comma + 1)};
}

QString powerAmplifierModeName(PowerAmplifierMode mode)
{
    for (const auto &[value, text] : powerAmplifierModeValues) {
        if (value == mode)
            return text;
    }
    return powerAmplifierModeValues.first().second;
}

QJsonObject setting1(const KvoConfig &config)
{
    const TxPowerSettings *power = config.txPowerSettings();
    const WaveAmplitudes *amplitudes = config.waveAmplitudes();
    QJsonObject setting{
        {AMPLITUDE_HP, unitValueString(amplitudes->cwHp()->value, percentUnit)},
        {AMPLITUDE_RP, unitValueString(amplitudes->cwRp()->value, percentUnit)},
        {SINGLE_ENDED, power->singleEnded},
        {TX_PHASE_OFFSET, unitValueString(power->txPhaseOffset, phaseOffsetUnit)},
        {POWER_AMPLIFIER_MODE, powerAmplifierModeName(power->powerAmplifierMode)},
        {MAX_ANTENNA_VOLTAGE, QString::number(power->maxAntennaVoltage)},
    };
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        QJsonObject object = waveKeys(amplitudes->wave(it.key(), true));
        if (power->millerWidth(it.key()) != 0)
            object.insert(MILLER_WIDTH, QString::number(power->millerWidth(it.key())));
        // Kept for the conversion rules; no setting of this tool holds them.
        object.insert(DEQ_ENABLED, false);
        object.insert(TUNE_DAC_VAL, QStringLiteral("0"));
        setting.insert(QLatin1StringView(it.value()), object);
    }
    return setting;
}

QJsonObject setting2(const KvoConfig &config)
{
    const TxPowerSettings *power = config.txPowerSettings();
    // Dynamic power control is switched in the polling settings; these two keys are fixed.
    QJsonObject setting{
        {DPC_ENABLE, QString()},
        {DPC_UPPER_THRESHOLD, QString::number(power->txDpcUpperThreshold)},
        {DPC_LOWER_THRESHOLD, QString::number(power->txDpcLowerThreshold)},
        {DPC_AVERAGE_IDX, QStringLiteral("3")},
    };
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it)
        setting.insert(QLatin1StringView(it.value()),
                       waveKeys(config.waveAmplitudes()->wave(it.key(), false)));
    return setting;
}

QJsonObject lpcd(const KvoConfig &config)
{
    const TxSettingLpcd *settings = config.txLpcd();
    return QJsonObject{
        {SETTLING_TIME, QString::number(settings->settlingTime)},
        {GAIN_CALIBRATION_THRESHOLD, QString::number(settings->gainCalibrationThreshold)},
        {LDO_SETTLING, QString::number(settings->ldoSettling)},
        {AMPLITUDE, unitValueString(config.waveAmplitudes()->cwLpcd()->value, percentUnit)},
        {THRESHOLD, unitValueString(settings->lpcdThreshold()->value, QString())},
    };
}

QJsonObject icd(const KvoConfig &config)
{
    const TxSettingLpcd *settings = config.txLpcd();
    return QJsonObject{
        {THRESHOLD, QString::number(settings->icdThreshold)},
        {GAIN_CALIBRATION_THRESHOLD, QString::number(settings->icdGainCalibrationThreshold)},
    };
}

QJsonObject waveform(const KvoConfig &config)
{
    const TxSettingWaveform *settings = config.txWaveform();
    // Only the trapezoid keeps its name; every other shape is written as a sinusoid.
    const TxSettingWaveform::Type named = settings->type == TxSettingWaveform::TrapezSquare
                                              ? TxSettingWaveform::TrapezSquare
                                              : TxSettingWaveform::Sinusoid;
    return QJsonObject{
        {SHAPE, TxSettingWaveform::waveformName.value(named) + QLatin1Char(',') +
                    unitValueString(int32_t(settings->amplitude), percentUnit)},
    };
}

} // namespace

void readTxSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes)
{
    const auto read = [&](QLatin1StringView key,
                          void (*step)(const QJsonObject &, KvoConfig &, ReadNotes &)) {
        const QJsonObject object = content.value(key).toObject();
        if (!object.isEmpty())
            step(object, config, notes);
    };
    read(WAVEFORM, &readTxWaveform);
    read(SETTING1, &readTxPowerSettings);
    read(SETTING2, &readTxBackoff);
    noteMillerWidths(content, config, notes);
    read(LPCD, &readTxLpcd);
    read(ICD, &readTxIcd);
}

ValueReading readingOfTxSettingsValue(QStringView member, const QJsonValue &fileValue,
                                      const QJsonValue &saved)
{
    if (fileValue == saved)
        return ValueReading::Same;
    // A Miller width is named once both settings are read: the second one's is set last.
    if (member.endsWith(MILLER_WIDTH))
        return ValueReading::Same;
    // A waveshaping step that the file calls off is not in use, which a save writes as 0%.
    if (saysOff(fileValue) && member.contains(QLatin1String("/Waveshaping/")) && saved == QLatin1String("0%"))
        return ValueReading::Same;
    static const QString shapeMember = QString(WAVEFORM) + QLatin1Char('/') + SHAPE;
    if (member != shapeMember || !fileValue.isString())
        return readingOf(fileValue, saved);
    const auto [fileName, fileAmplitude] = shapeParts(fileValue.toString());
    const auto [savedName, savedAmplitude] = shapeParts(saved.toString());
    if (fileName != savedName)
        return ValueReading::Changed;
    return readingOf(fileAmplitude, savedAmplitude);
}

void writeTxSettings(const KvoConfig &config, QJsonObject &content)
{
    content.insert(SETTING1, setting1(config));
    content.insert(SETTING2, setting2(config));
    content.insert(LPCD, lpcd(config));
    content.insert(ICD, icd(config));
    content.insert(WAVEFORM, waveform(config));
}

} // namespace kvo::model

/*
 * Keeps a table of the numeric fields that the configuration pages edit. Each field has its
 * document path, its allowed range, and functions that read it, set it, and render it in the form
 * a save writes. hold brings a configuration to what its pages can show. It replaces each field
 * value by its range's shown value, makes modulation levels shared, sets an EMVCo action that does
 * not repeat to None, and reduces FeliCa generic commands to plain text. Every change a save would
 * write is listed with its before and after texts, sorted in document order. The table is built on
 * first use and shared from then on.
 */
#include "model/PageValues.h"

#include "model/AppConfigPollingSetting.h"
#include "model/EmvCoSettingsParam.h"
#include "model/FeliCaSettingsParam.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/RxSetting.h"
#include "model/SettableEntity.h"
#include "model/SystemConfig.h"
#include "model/TxPowerSettings.h"
#include "model/TxSettingLpcd.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"
#include "model/settingsutils.h"
#include "model/utils.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace kvo::model {

namespace {

using Field = PageValues::Field;

// The forms in which the section writers write a value; a field's form is its writer's.
constexpr auto asNumber = [](auto value) { return QJsonValue(value); };
// asText writes the number as a string, so 5 becomes "5"; asNumber writes the number 5 itself.
constexpr auto asText = [](auto value) { return QJsonValue(QString::number(value)); };
auto withUnit(const QString &unit)
{
    // The unit is captured by value, so the returned lambda outlives the argument.
    return [unit](auto value) { return QJsonValue(unitValueString(value, unit)); };
}

// A field of the settings object that settings(config) gives, written in form.
template <typename Object, typename Settings, typename T, typename Form>
Field field(QString path, ValueRange range, Object settings, T Settings::*member, Form form)
{
    // Values travel as double between reading and setting. The setter casts back to the member's
    // type, so for an integer member a shown value of 2.7 is stored as 2.
    return {std::move(path), [range](const KvoConfig &) { return range; },
            [settings, member](const KvoConfig &config) {
                return static_cast<double>(settings(config)->*member);
            },
            [settings, member](KvoConfig &config, double value) {
                // The settings object is looked up again on every call, so a field follows
                // whatever object the configuration holds at that moment.
                Settings *object = settings(config);
                setSetting(object, object->*member, static_cast<T>(value));
            },
            [settings, member, form](const KvoConfig &config) { return form(settings(config)->*member); }};
}

// An amplitude entity of the configuration.
template <typename Entity> Field amplitude(QString path, ValueRange range, Entity entity)
{
    // Same layout as field, but for an entity with value and setValue. It is always written with
    // the percent unit.
    return {std::move(path), [range](const KvoConfig &) { return range; },
            [entity](const KvoConfig &config) { return entity(config)->value; },
            [entity](KvoConfig &config, double value) { entity(config)->setValue(value); },
            [entity, form = withUnit(percentUnit)](const KvoConfig &config) {
                return form(entity(config)->value);
            }};
}

std::vector<Field> makeFields()
{
    // These accessors are copied into every field's closures. Each one calls the configuration's
    // getter anew on every use.
    const auto system = [](const KvoConfig &config) { return config.systemConfig(); };
    const auto power = [](const KvoConfig &config) { return config.txPowerSettings(); };
    const auto lpcd = [](const KvoConfig &config) { return config.txLpcd(); };
    const auto cardMode = [](const KvoConfig &config) { return config.cardModeSetting(); };
    const auto polling = [](const KvoConfig &config) { return config.appConfigPolling(); };
    const auto feliCa = [](const KvoConfig &config) { return config.felicaSettingsParams(); };
    const QString tx = QStringLiteral("TX_settings/0/");

    std::vector<Field> fields{
        field(QStringLiteral("AppConfig/System/SpiClockFrequency"), PageValues::SPI_CLOCK_FREQUENCY, system,
              &SystemConfig::spiClockFrequency, asNumber),
        field(QStringLiteral("AppConfig/System/ShutdownTemp"), PageValues::SHUTDOWN_TEMPERATURE, system,
              &SystemConfig::shutdownTemp, asNumber),
    };
    // One threshold field for each entry of nfcTypeMap, in the map's order. The entry's text names
    // the path step and the key picks the settings.
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        const NfcType type = it.key();
        fields.push_back(field(
            QStringLiteral("RX_settings/0/%1/Rx_Threshold").arg(QLatin1StringView(it.value())),
            PageValues::RX_THRESHOLD, [type](const KvoConfig &config) { return config.rxSettings(type); },
            &RxSetting::rxThreshold, asText));
    }
    fields.push_back(field(tx + QStringLiteral("Transmitter_Setting2/Tx_DPC_Upper_Threshold"),
                           PageValues::DPC_THRESHOLD, power, &TxPowerSettings::txDpcUpperThreshold, asText));
    fields.push_back(field(tx + QStringLiteral("Transmitter_Setting2/Tx_DPC_Lower_Threshold"),
                           PageValues::DPC_THRESHOLD, power, &TxPowerSettings::txDpcLowerThreshold, asText));
    fields.push_back(field(tx + QStringLiteral("Transmitter_Setting1/TxPhaseOffset"),
                           PageValues::TX_PHASE_OFFSET, power, &TxPowerSettings::txPhaseOffset,
                           withUnit(phaseOffsetUnit)));
    fields.push_back(amplitude(tx + QStringLiteral("Transmitter_Setting1/AmplitudeHp"),
                               PageValues::DDPC_AMPLITUDE,
                               [](const KvoConfig &config) { return config.waveAmplitudes()->cwHp(); }));
    fields.push_back(amplitude(tx + QStringLiteral("Transmitter_Setting1/AmplitudeRp"),
                               PageValues::DDPC_AMPLITUDE,
                               [](const KvoConfig &config) { return config.waveAmplitudes()->cwRp(); }));
    fields.push_back(field(tx + QStringLiteral("Transmitter_LPCD/SettlingTime"),
                           PageValues::LPCD_SETTLING_TIME, lpcd, &TxSettingLpcd::settlingTime, asText));
    fields.push_back(field(QStringLiteral("CardMode_settings/0/FdThreshold"), PageValues::FD_THRESHOLD,
                           cardMode, &CardModeSetting::fdThreshold, asText));

    // Built like the others, but then given a range that depends on the configuration.
    Field idleTime = field(QStringLiteral("AppConfigPolling/PollIdleTime"), PageValues::IDLE_TIME, polling,
                           &AppConfigPollingSetting::pollIdleTime, asNumber);
    idleTime.range = [](const KvoConfig &config) {
        // A poll cycle of 0 gives IDLE_TIME; any other value gives IDLE_TIME_WITH_LPCD. The range
        // is evaluated anew at each hold.
        return config.appConfigPolling()->pollCycle == 0 ? PageValues::IDLE_TIME
                                                         : PageValues::IDLE_TIME_WITH_LPCD;
    };
    fields.push_back(std::move(idleTime));
    // The four poll frequencies share one range and the number form; only the key and the member
    // differ.
    for (const auto &[key, member] : {std::pair{"PollFreqA", &AppConfigPollingSetting::pollFreqA},
                                      std::pair{"PollFreqB", &AppConfigPollingSetting::pollFreqB},
                                      std::pair{"PollFreqF", &AppConfigPollingSetting::pollFreqF},
                                      std::pair{"PollFreqV", &AppConfigPollingSetting::pollFreqV}}) {
        fields.push_back(field(QStringLiteral("AppConfigPolling/") + QLatin1StringView(key),
                               PageValues::POLL_FREQUENCY, polling, member, asNumber));
    }
    // Unlike the loop above, each of these settings carries its own range.
    for (const auto &[key, range, member] :
         {std::tuple{"BailOutIdx", PageValues::BAIL_OUT, &AppConfigPollingSetting::bailOutIdx},
          std::tuple{"PollIsoDepHbrIdx", PageValues::ISO_DEP_BIT_RATE,
                     &AppConfigPollingSetting::pollIsoDepHbrIdx},
          std::tuple{"PollNfcDepHbrIdx", PageValues::NFC_DEP_BIT_RATE,
                     &AppConfigPollingSetting::pollNfcDepHbrIdx},
          std::tuple{"PollAcmBitRate", PageValues::ACM_BIT_RATE, &AppConfigPollingSetting::pollAcmBitRate},
          std::tuple{"ListenIsoDepIdx", PageValues::LISTEN_ISO_DEP,
                     &AppConfigPollingSetting::listenIsoDepIdx},
          std::tuple{"ListenNfcDepIdx", PageValues::LISTEN_NFC_DEP,
                     &AppConfigPollingSetting::listenNfcDepIdx}}) {
        fields.push_back(field(QStringLiteral("AppConfigPolling/") + QLatin1StringView(key), range, polling,
                               member, asNumber));
    }

    const QString feliCaPath = QStringLiteral("FeliCa_settings/0/");
    // Held when read, from the file's number: a byte's low bits would take -1 to the last entry.
    fields.push_back(field(feliCaPath + QStringLiteral("testType"), PageValues::FELICA_TEST_TYPE, feliCa,
                           &FeliCaSettingsParam::testType, asText));
    fields.push_back(field(feliCaPath + QStringLiteral("digitalTestType"),
                           PageValues::FELICA_DIGITAL_TEST_TYPE, feliCa,
                           &FeliCaSettingsParam::digitalTestType, asText));
    fields.push_back(field(feliCaPath + QStringLiteral("testCount"), PageValues::FELICA_TEST_COUNT, feliCa,
                           &FeliCaSettingsParam::testCount, asText));
    fields.push_back(field(feliCaPath + QStringLiteral("timeout"), PageValues::FELICA_TIMEOUT, feliCa,
                           &FeliCaSettingsParam::timeout, withUnit(millisecondsUnit)));
    fields.push_back(field(feliCaPath + QStringLiteral("onGuardTime"), PageValues::FELICA_GUARD_TIME, feliCa,
                           &FeliCaSettingsParam::onGuardTime, withUnit(millisecondsUnit)));
    fields.push_back(field(feliCaPath + QStringLiteral("offGuardTime"), PageValues::FELICA_GUARD_TIME, feliCa,
                           &FeliCaSettingsParam::offGuardTime, withUnit(millisecondsUnit)));

    // The drive strength of the pins that have one; the others keep none when read (readGpioSettings).
    for (int32_t number = 1; number <= GpioSetting::PIN_COUNT; ++number) {
        if (!GpioSetting::hasExtraOptions(number))
            continue;
        // Pin numbers start at 1 and the settings list at 0, so pin 3 reads entry 2.
        const qsizetype index = number - 1;
        fields.push_back(field(
            QStringLiteral("AppConfig/Gpio/%1/Strength").arg(number), PageValues::GPIO_STRENGTH,
            [index](const KvoConfig &config) { return config.gpioSettings().at(index); },
            &GpioSetting::strength, asNumber));
    }
    return fields;
}

bool differs(double shown, double value)
{
    // NaN is unequal to itself, so two NaNs would otherwise always count as a difference. Here 5
    // against 5 is false, and NaN against NaN is false too.
    return shown != value && !(std::isnan(shown) && std::isnan(value));
}

// Prefixed to each path in the change list, making it absolute within the document rooted at
// "kvo-config".
const QString DOCUMENT_ROOT = QStringLiteral("/kvo-config/");

// Where a save writes the modulation level of type at a power level, and how.
QString modulationLevelPath(NfcType type, bool highPower)
{
    // High power is written under Transmitter_Setting1 and low power under Transmitter_Setting2.
    // The type's name from nfcTypeMap forms the next step.
    return QStringLiteral("TX_settings/0/Transmitter_Setting%1/%2/CwMod")
        .arg(highPower ? 1 : 2)
        .arg(QLatin1StringView(nfcTypeMap.value(type)));
}

QJsonValue savedModulationLevel(const WaveAmplitudes &amplitudes, NfcType type, bool highPower)
{
    // Rendered with the same unit form as a save, so before and after compare as the file would
    // show them.
    return withUnit(percentUnit)(amplitudes.wave(type, highPower)->cwMod.value);
}

// Whether path a comes before path b in a document whose members are in key order and whose
// lists are in index order, as the change list of a whole document has them.
bool documentOrder(const ValueChange &a, const ValueChange &b)
{
    const auto isIndex = [](QStringView step) {
        // An empty step also counts as an index, since all_of over no characters is true.
        return std::ranges::all_of(step, [](QChar c) { return c.isDigit(); });
    };
    auto first = QStringView(a.path).tokenize(QLatin1Char('/'));
    auto second = QStringView(b.path).tokenize(QLatin1Char('/'));
    auto x = first.begin();
    auto y = second.begin();
    for (; x != first.end() && y != second.end(); ++x, ++y) {
        const QStringView one = *x;
        const QStringView other = *y;
        if (one == other)
            continue;
        // Numeric steps of different lengths order by length, so "9" comes before "10". Equal
        // lengths fall through to text order, which matches numeric order for digits.
        if (one.size() != other.size() && isIndex(one) && isIndex(other))
            return one.size() < other.size();
        return one < other;
    }
    // When every shared step matches, the shorter path comes first: "a/b" before "a/b/c". Equal
    // paths give false, so stable_sort keeps them in their list order.
    return x == first.end() && y != second.end();
}

} // namespace

const std::vector<Field> &PageValues::fields()
{
    // A function-local static is initialised once, even with concurrent first calls, and every
    // later call returns the same table.
    static const std::vector<Field> table = makeFields();
    return table;
}

QList<ValueChange> PageValues::hold(KvoConfig &config)
{
    QList<ValueChange> changes;
    // Named as a save writes them: a change that the save does not show is none.
    const auto note = [&changes](const QString &path, const QJsonValue &before, const QJsonValue &after) {
        // The rendered values are compared, so a change invisible in the saved form is not listed.
        if (before != after)
            changes.append({DOCUMENT_ROOT + path, ReadNotes::valueText(before), ReadNotes::valueText(after)});
    };
    for (const Field &each : fields()) {
        const double value = each.value(config);
        // The range maps the stored value to the one the page can show. A value the page already
        // shows is left alone.
        const double shown = each.range(config).shown(value);
        if (!differs(shown, value))
            continue;
        // Taken before setValue, since the field reads the live configuration.
        const QJsonValue before = each.saved(config);
        each.setValue(config, shown);
        note(each.path, before, each.saved(config));
    }

    // The transmitter power page edits the first modulated type's level for all of them.
    WaveAmplitudes *amplitudes = config.waveAmplitudes();
    // Only when the levels are not yet shared. Every level of every modulated type is captured at
    // both power levels before sharing, so each one that sharing changes can be listed.
    if (!amplitudes->modulationLevelsShared()) {
        struct Level
        {
            NfcType type;
            bool highPower;
            QJsonValue before;
        };
        std::vector<Level> levels;
        for (const NfcType type : WaveAmplitudes::modulatedTypes()) {
            for (const bool highPower : {true, false})
                levels.push_back({type, highPower, savedModulationLevel(*amplitudes, type, highPower)});
        }
        amplitudes->shareModulationLevels();
        for (const Level &each : levels) {
            note(modulationLevelPath(each.type, each.highPower), each.before,
                 savedModulationLevel(*amplitudes, each.type, each.highPower));
        }
    }

    EmvCoSettingsParam *emvCo = config.emvCoSettingsParams();
    if (!emvCo->actionRepeats()) {
        // The action is compared by its name, which is how a save writes it.
        const QJsonValue before = emvCoActionNames.value(emvCo->action);
        setSetting(emvCo, emvCo->action, EMVCoCommands::None);
        note(QStringLiteral("EmvCo_settings/0/Action"), before, emvCoActionNames.value(emvCo->action));
    }

    // A long text is not copied to be compared: what needs no change comes back shared, and what
    // does is named by its two texts, which a warning line shortens.
    FeliCaSettingsParam *feliCa = config.felicaSettingsParams();
    const QString commands = feliCa->genericCommands;
    const QString plain = plainEditorText(commands);
    // When plainEditorText returns the same shared buffer, nothing changed and no text comparison
    // is made. Only a different buffer is compared by content. This change is listed with its raw
    // texts, not through note.
    if (plain.constData() != commands.constData() && plain != commands) {
        setSetting(feliCa, feliCa->genericCommands, plain);
        changes.append(
            {DOCUMENT_ROOT + QStringLiteral("FeliCa_settings/0/genericCommands"), commands, plain});
    }

    // The field, modulation, EMVCo and FeliCa changes arrive in table order. stable_sort puts them
    // in document order and keeps equal paths in the order they arrived.
    std::stable_sort(changes.begin(), changes.end(), documentOrder);
    return changes;
}

} // namespace kvo::model

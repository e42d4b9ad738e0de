#include "model/PageValues.h"

#include "model/AppConfigPollingSetting.h"
#include "model/EmvCoSettingsParam.h"
#include "model/FeliCaSettingsParam.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"
#include "model/RxSetting.h"
#include "model/SettableEntity.h"
#include "model/SystemConfig.h"
#include "model/TxPowerSettings.h"
#include "model/TxSettingLpcd.h"
#include "model/WaveAmplitudes.h"
#include "model/settingsutils.h"
#include "model/utils.h"

#include <QJsonDocument>

#include <cmath>
#include <utility>

namespace kvo::model {

namespace {

using Field = PageValues::Field;

// A field of the settings object that settings(config) gives.
template <typename Object, typename Settings, typename T>
Field field(QString path, ValueRange range, Object settings, T Settings::*member)
{
    return {std::move(path), [range](const KvoConfig &) { return range; },
            [settings, member](const KvoConfig &config) {
                return static_cast<double>(settings(config)->*member);
            },
            [settings, member](KvoConfig &config, double value) {
                Settings *object = settings(config);
                setSetting(object, object->*member, static_cast<T>(value));
            }};
}

// An amplitude entity of the configuration.
template <typename Entity> Field amplitude(QString path, ValueRange range, Entity entity)
{
    return {std::move(path), [range](const KvoConfig &) { return range; },
            [entity](const KvoConfig &config) { return entity(config)->value; },
            [entity](KvoConfig &config, double value) { entity(config)->setValue(value); }};
}

std::vector<Field> makeFields()
{
    const auto system = [](const KvoConfig &config) { return config.systemConfig(); };
    const auto power = [](const KvoConfig &config) { return config.txPowerSettings(); };
    const auto lpcd = [](const KvoConfig &config) { return config.txLpcd(); };
    const auto cardMode = [](const KvoConfig &config) { return config.cardModeSetting(); };
    const auto polling = [](const KvoConfig &config) { return config.appConfigPolling(); };
    const auto feliCa = [](const KvoConfig &config) { return config.felicaSettingsParams(); };
    const QString tx = QStringLiteral("TX_settings/0/");

    std::vector<Field> fields{
        field(QStringLiteral("AppConfig/System/SpiClockFrequency"), PageValues::SPI_CLOCK_FREQUENCY, system,
              &SystemConfig::spiClockFrequency),
        field(QStringLiteral("AppConfig/System/ShutdownTemp"), PageValues::SHUTDOWN_TEMPERATURE, system,
              &SystemConfig::shutdownTemp),
    };
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        const NfcType type = it.key();
        fields.push_back(field(
            QStringLiteral("RX_settings/0/%1/Rx_Threshold").arg(QLatin1StringView(it.value())),
            PageValues::RX_THRESHOLD, [type](const KvoConfig &config) { return config.rxSettings(type); },
            &RxSetting::rxThreshold));
    }
    fields.push_back(field(tx + QStringLiteral("Transmitter_Setting2/Tx_DPC_Upper_Threshold"),
                           PageValues::DPC_THRESHOLD, power, &TxPowerSettings::txDpcUpperThreshold));
    fields.push_back(field(tx + QStringLiteral("Transmitter_Setting2/Tx_DPC_Lower_Threshold"),
                           PageValues::DPC_THRESHOLD, power, &TxPowerSettings::txDpcLowerThreshold));
    fields.push_back(amplitude(tx + QStringLiteral("Transmitter_Setting1/AmplitudeHp"),
                               PageValues::DDPC_AMPLITUDE,
                               [](const KvoConfig &config) { return config.waveAmplitudes()->cwHp(); }));
    fields.push_back(amplitude(tx + QStringLiteral("Transmitter_Setting1/AmplitudeRp"),
                               PageValues::DDPC_AMPLITUDE,
                               [](const KvoConfig &config) { return config.waveAmplitudes()->cwRp(); }));
    fields.push_back(field(tx + QStringLiteral("Transmitter_LPCD/SettlingTime"),
                           PageValues::LPCD_SETTLING_TIME, lpcd, &TxSettingLpcd::settlingTime));
    fields.push_back(field(QStringLiteral("CardMode_settings/0/FdThreshold"), PageValues::FD_THRESHOLD,
                           cardMode, &CardModeSetting::fdThreshold));

    Field idleTime = field(QStringLiteral("AppConfigPolling/PollIdleTime"), PageValues::IDLE_TIME, polling,
                           &AppConfigPollingSetting::pollIdleTime);
    idleTime.range = [](const KvoConfig &config) {
        return config.appConfigPolling()->pollCycle == 0 ? PageValues::IDLE_TIME
                                                         : PageValues::IDLE_TIME_WITH_LPCD;
    };
    fields.push_back(std::move(idleTime));
    for (const auto &[key, member] : {std::pair{"PollFreqA", &AppConfigPollingSetting::pollFreqA},
                                      std::pair{"PollFreqB", &AppConfigPollingSetting::pollFreqB},
                                      std::pair{"PollFreqF", &AppConfigPollingSetting::pollFreqF},
                                      std::pair{"PollFreqV", &AppConfigPollingSetting::pollFreqV}}) {
        fields.push_back(field(QStringLiteral("AppConfigPolling/") + QLatin1StringView(key),
                               PageValues::POLL_FREQUENCY, polling, member));
    }

    const QString feliCaPath = QStringLiteral("FeliCa_settings/0/");
    fields.push_back(field(feliCaPath + QStringLiteral("testCount"), PageValues::FELICA_TEST_COUNT, feliCa,
                           &FeliCaSettingsParam::testCount));
    fields.push_back(field(feliCaPath + QStringLiteral("timeout"), PageValues::FELICA_TIMEOUT, feliCa,
                           &FeliCaSettingsParam::timeout));
    fields.push_back(field(feliCaPath + QStringLiteral("onGuardTime"), PageValues::FELICA_GUARD_TIME, feliCa,
                           &FeliCaSettingsParam::onGuardTime));
    fields.push_back(field(feliCaPath + QStringLiteral("offGuardTime"), PageValues::FELICA_GUARD_TIME, feliCa,
                           &FeliCaSettingsParam::offGuardTime));
    return fields;
}

bool differs(double shown, double value)
{
    return shown != value && !(std::isnan(shown) && std::isnan(value));
}

// Whether config holds only what the pages show.
bool shownAsHeld(const KvoConfig &config)
{
    for (const Field &each : PageValues::fields()) {
        const double value = each.value(config);
        if (differs(each.range(config).shown(value), value))
            return false;
    }
    const EmvCoSettingsParam &emvCo = *config.emvCoSettingsParams();
    const QString &commands = config.felicaSettingsParams()->genericCommands;
    return config.waveAmplitudes()->modulationLevelsShared() &&
           (emvCo.action == EMVCoCommands::None || emvCo.actionRepeats()) &&
           plainEditorText(commands) == commands;
}

} // namespace

const std::vector<Field> &PageValues::fields()
{
    static const std::vector<Field> table = makeFields();
    return table;
}

QList<ValueChange> PageValues::hold(KvoConfig &config)
{
    if (shownAsHeld(config))
        return {};
    const writers::KvoJsonWriter writer;
    const QJsonDocument before = writer.writeJson(config);
    for (const Field &each : fields())
        each.setValue(config, each.range(config).shown(each.value(config)));
    // The transmitter power page edits the first modulated type's level for all of them.
    config.waveAmplitudes()->shareModulationLevels();
    EmvCoSettingsParam *emvCo = config.emvCoSettingsParams();
    if (!emvCo->actionRepeats())
        setSetting(emvCo, emvCo->action, EMVCoCommands::None);
    FeliCaSettingsParam *feliCa = config.felicaSettingsParams();
    setSetting(feliCa, feliCa->genericCommands, plainEditorText(feliCa->genericCommands));
    return ProjectFile::changedValues(before, writer.writeJson(config));
}

} // namespace kvo::model

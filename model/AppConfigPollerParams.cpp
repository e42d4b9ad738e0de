/*
 * Reads and writes the poller's 16 parameters through one key table that keeps the JSON keys and
 * the field types in step. Reading converts by type: flags leniently, doubles directly, and
 * integers by their low bits with a note. Writing turns flags into 0 and 1 and leaves other values
 * as JSON numbers. readingOfPollerValue looks a member up in the same table to tell flags from
 * other values.
 */
#include "model/AppConfigPollerParams.h"

#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/fieldkeys.h"

#include <QJsonValue>
#include <QVariant>

#include <algorithm>
#include <array>
#include <type_traits>
#include <variant>

namespace kvo::model {

namespace {

using Setting = AppConfigPollerParams;

using PollerKey = FieldKey<Setting, bool, uint8_t, uint16_t, int32_t, double>;

// Each key is paired with a member pointer whose type decides how the value is read and written.
const std::array<PollerKey, 16> POLLER_KEYS{{
    {"PeripheralsEnable", &Setting::peripheralsEnable},
    {"VddtxVoltage", &Setting::vddtxVoltage},
    {"TemperatureShutdown", &Setting::temperatureShutdown},
    {"TemperatureShutdownEnabled", &Setting::temperatureShutdownEnabled},
    {"IdleTime", &Setting::idleTime},
    {"PollType", &Setting::pollType},
    {"SleepInterval", &Setting::sleepInterval},
    {"WptIcdEnable", &Setting::wptIcdEnable},
    {"PollingMode", &Setting::pollingMode},
    {"LpcdLoops", &Setting::lpcdLoops},
    {"WptPowerLevelInitial", &Setting::wptPowerLevelInitial},
    {"WptPowerLevelMin", &Setting::wptPowerLevelMin},
    {"WptPowerLevelMax", &Setting::wptPowerLevelMax},
    {"WptPostPwrOption", &Setting::wptPostPwrOption},
    {"WptPostPwrLevel", &Setting::wptPostPwrLevel},
    {"WptPostPwrThreshold", &Setting::wptPostPwrThreshold},
}};

// Flags as the numbers 0 and 1.
const auto fileValue = [](auto value) {
    // Resolved at compile time per field type, so a bool never reaches QJsonValue(bool) and is
    // written as a number.
    if constexpr (std::is_same_v<decltype(value), bool>)
        return QJsonValue(value ? 1 : 0);
    else
        return QJsonValue(value);
};

} // namespace

AppConfigPollerParams::AppConfigPollerParams(QObject *parent)
    : QObject(parent)
{}

void readAppConfigPollerParams(const QJsonObject &content, KvoConfig &config, ReadNotes &notes)
{
    Setting *setting = config.appConfigPollerParams();
    // Flags take any truthy value (true, a number other than 0); integers must be whole JSON
    // numbers within 32 bits, else 0, and keep as many low bits as their field has.
    readFieldKeys(setting, POLLER_KEYS, content,
                  [&notes]<typename T>(const QJsonObject &object, QLatin1StringView key) -> T {
                      const QJsonValue value = object.value(key);
                      // Through QVariant, the text "true" or a nonzero number turns into true;
                      // QJsonValue::toBool alone would give false for anything but a JSON boolean.
                      if constexpr (std::is_same_v<T, bool>)
                          return value.toVariant().toBool();
                      else if constexpr (std::is_same_v<T, double>)
                          return value.toDouble(0.0);
                      else
                          return lowBits<T>(value.toInt(0), notes, key);
                  });
}

ValueReading readingOfPollerValue(QStringView member, const QJsonValue &fileValue, const QJsonValue &saved)
{
    const auto flag = std::ranges::find_if(POLLER_KEYS, [member](const PollerKey &entry) {
        // The third argument to readingOf says whether the member is a flag; a member not in the
        // table counts as no flag.
        return member == QLatin1StringView(entry.key) && std::holds_alternative<bool Setting::*>(entry.field);
    });
    return readingOf(fileValue, saved, flag != POLLER_KEYS.end());
}

void writeAppConfigPollerParams(const KvoConfig &config, QJsonObject &content)
{
    const Setting *setting = config.appConfigPollerParams();
    writeFieldKeys(setting, POLLER_KEYS, content, fileValue);
}

} // namespace kvo::model

/*
 * Reads and writes the polling settings: 32 fields go through a key table of flags, 8-bit and
 * 32-bit integers, and the poll mode goes by name through pollModeValues. Unlike the poller's
 * flags, these accept only JSON booleans. Writing emits every table key and then PollMode, so a
 * saved section always carries a mode entry, an empty string if the mode has no name.
 */
#include "model/AppConfigPollingSetting.h"

#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/fieldkeys.h"
#include "model/settingsutils.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <type_traits>

namespace kvo::model {

namespace {

using Setting = AppConfigPollingSetting;

using PollingKey = FieldKey<Setting, bool, uint8_t, int32_t>;

// Every saved field but the poll mode, in reading order.
const std::array<PollingKey, 32> POLLING_KEYS{{
    {"PollCycle", &Setting::pollCycle},
    {"EnableLPCDNotification", &Setting::enableLPCDNotification},
    {"PollTypeA", &Setting::pollTypeA},
    {"PollTypeB", &Setting::pollTypeB},
    {"PollTypeF212", &Setting::pollTypeF212},
    {"PollTypeF424", &Setting::pollTypeF424},
    {"PollTypeV", &Setting::pollTypeV},
    {"DisableIsoDep", &Setting::disableIsoDep},
    {"DisableNfcDep", &Setting::disableNfcDep},
    {"EnableDDPC", &Setting::enableDDPC},
    {"PollIdleTime", &Setting::pollIdleTime},
    {"BailOutIdx", &Setting::bailOutIdx},
    {"PollIsoDepHbrIdx", &Setting::pollIsoDepHbrIdx},
    {"PollNfcDepHbrIdx", &Setting::pollNfcDepHbrIdx},
    {"Listening", &Setting::listening},
    {"ListenRfNtf", &Setting::listenRfNtf},
    {"ListenTypeA", &Setting::listenTypeA},
    {"ListenTypeB", &Setting::listenTypeB},
    {"ListenTypeF212", &Setting::listenTypeF212},
    {"ListenTypeF424", &Setting::listenTypeF424},
    {"ListenIsoDepIdx", &Setting::listenIsoDepIdx},
    {"ListenNfcDepIdx", &Setting::listenNfcDepIdx},
    {"WakeUpTimer", &Setting::wakeUpTimer},
    {"WakeUpLPFD", &Setting::wakeUpLPFD},
    {"WakeUpHIF", &Setting::wakeUpHIF},
    {"WakeUpByGpio", &Setting::wakeUpByGpio},
    {"PollAcm", &Setting::pollAcm},
    {"PollAcmBitRate", &Setting::pollAcmBitRate},
    {"PollFreqA", &Setting::pollFreqA},
    {"PollFreqB", &Setting::pollFreqB},
    {"PollFreqF", &Setting::pollFreqF},
    {"PollFreqV", &Setting::pollFreqV},
}};

// Kept outside the table because the mode is stored as a name, not a number.
const QLatin1StringView POLL_MODE("PollMode");

// Looks the mode up by the pair's first element; a mode missing from pollModeValues is written as
// an empty string.
QString pollModeName(PollMode mode)
{
    const auto entry = std::ranges::find(pollModeValues, mode, &QPair<PollMode, QString>::first);
    return entry != pollModeValues.end() ? entry->second : QString();
}

} // namespace

AppConfigPollingSetting::AppConfigPollingSetting(QObject *parent)
    : QObject(parent)
{}

void readAppConfigPolling(const QJsonObject &content, KvoConfig &config, ReadNotes &notes)
{
    Setting *setting = config.appConfigPolling();
    // Booleans and numbers are JSON ones; any other type reads as false or 0, and an 8-bit field
    // keeps the low 8 bits of the number.
    readFieldKeys(setting, POLLING_KEYS, content,
                  [&notes]<typename T>(const QJsonObject &object, QLatin1StringView key) -> T {
                      // toBool(false) gives false for numbers and strings, so 1 or "true" reads as
                      // false here.
                      if constexpr (std::is_same_v<T, bool>)
                          return object.value(key).toBool(false);
                      else
                          return lowBits<T>(object.value(key).toInt(0), notes, key);
                  });
    // A missing key or a name outside the table leaves the mode as it is.
    if (content.contains(POLL_MODE)) {
        // toString gives an empty name for a value that is not a string.
        const QString name = content.value(POLL_MODE).toString();
        // Names compare exactly, letter case included, against the table's second elements.
        const auto entry = std::ranges::find(pollModeValues, name, &QPair<PollMode, QString>::second);
        // setSetting runs only on a match, so an unknown name leaves the current mode untouched.
        if (entry != pollModeValues.end())
            setSetting(setting, setting->pollMode, entry->first);
    }
}

void writeAppConfigPolling(const KvoConfig &config, QJsonObject &content)
{
    const Setting *setting = config.appConfigPolling();
    // QJsonValue takes bool and int32_t directly and uint8_t promotes to int, so flags stay JSON
    // booleans, unlike the poller's 0 and 1.
    writeFieldKeys(setting, POLLING_KEYS, content, [](auto value) { return QJsonValue(value); });
    content.insert(POLL_MODE, pollModeName(setting->pollMode));
}

} // namespace kvo::model

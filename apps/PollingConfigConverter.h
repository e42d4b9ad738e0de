#pragma once

#include "hip/ListenerOemParamsConfiguration.h"
#include "hip/PollerParamsConfiguration.h"
#include "hip/PollingConfiguration.h"
#include "hip/SystemConfig.h"

namespace kvo::model {
class AppConfigListenerOemParams;
class AppConfigPollerParams;
class AppConfigPollingSetting;
class SystemConfig;
} // namespace kvo::model

// The model's settings as the board sees them: flags derived from several settings, switches
// forced off when their precondition does not hold, indices cut to one byte and amplitudes turned
// into register codes. Each takes a non-null settings object, reads it only and keeps no state;
// call it on the thread that owns the settings.
namespace kvo::apps {

[[nodiscard]] kvo::hip::PollingConfiguration
convertConfig(const kvo::model::AppConfigPollingSetting *setting);
[[nodiscard]] kvo::hip::SystemConfig convertConfig(const kvo::model::SystemConfig *setting);
[[nodiscard]] kvo::hip::PollerParamsConfiguration
convertConfig(const kvo::model::AppConfigPollerParams *setting);
[[nodiscard]] kvo::hip::ListenerOemParamsConfiguration
convertConfig(const kvo::model::AppConfigListenerOemParams *setting);

} // namespace kvo::apps

#pragma once

#include <cstdint>

namespace kvo::hip {

// Parameters of a wireless-charging poller. Kept current for that product line; no command of
// the reader line sends them.
struct PollerParamsConfiguration
{
    uint32_t idleTime = 0;
    uint8_t pollingMode = 0;
    uint8_t pollerEnabled = 0;
    uint8_t pollTypeFlag1 = 0;
    uint8_t pollTypeFlag2 = 0;
    uint8_t pollTypeFlag3 = 0;
    uint32_t sleepInterval = 0;
    uint8_t wptIcdEnable = 0;
    // Power levels as wave-amplitude register codes (0 to 177).
    uint8_t wptPowerLevelMin = 0;
    uint8_t wptPowerLevelMax = 0;
    uint8_t wptPowerLevelInitial = 0;
    uint8_t wptPostPwrOption = 0;
    uint8_t wptPostPwrLevel = 0;
    uint8_t wptPostPwrThreshold = 0;
    uint8_t temperatureShutdown = 0; // 0 when the shutdown is disabled
    uint8_t peripheralsEnable = 0;
    uint16_t vddtxVoltage = 0;

    friend bool operator==(const PollerParamsConfiguration &, const PollerParamsConfiguration &) = default;
};

} // namespace kvo::hip

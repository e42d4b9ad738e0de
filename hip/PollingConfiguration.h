#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvo::hip {

// The reader's discovery loop (command 0x9D), one record for the whole board. Members are in
// wire order.
struct PollingConfiguration
{
    uint8_t appId = 0; // the application the loop serves, as started by command 0x9C
    uint8_t pollEnabled = 0;
    uint8_t pollMode = 0;
    uint8_t enableDdpc = 0;
    uint8_t pollCycle = 0;
    uint8_t enableLpcdNotification = 0;
    uint32_t pollIdleTime = 0; // ms
    uint8_t pollTypeA = 0;
    uint8_t pollFreqA = 0;
    uint8_t pollTypeADeviceLimit = 0;
    uint8_t pollTypeB = 0;
    uint8_t pollFreqB = 0;
    uint8_t pollTypeBDeviceLimit = 0;
    uint8_t pollTypeF212 = 0;
    uint8_t pollTypeF424 = 0;
    uint8_t pollFreqF = 0;
    uint8_t pollTypeFDeviceLimit = 0;
    uint8_t pollTypeV = 0;
    uint8_t pollFreqV = 0;
    uint8_t pollTypeVDeviceLimit = 0;
    uint8_t disableIsoDep = 0;
    uint8_t disableNfcDep = 0;
    uint8_t pollIsoDepHbrIdx = 0;
    uint8_t pollNfcDepHbrIdx = 0;
    uint8_t listenMode = 0; // 0 off, 1 listening, 3 listening with RF field notification
    uint8_t listenTypeA = 0;
    uint8_t listenTypeB = 0;
    uint8_t listenTypeF212 = 0;
    uint8_t listenTypeF424 = 0;
    uint8_t listenIsoDepIdx = 0;
    uint8_t listenNfcDepIdx = 0;
    uint8_t bailOutIdx = 0;
    uint8_t wakeUpTimer = 0;
    uint8_t wakeUpLpfd = 0;
    uint8_t wakeUpHif = 0;
    uint8_t wakeUpByGpio = 0;
    uint8_t pollAcm = 0;
    uint8_t pollAcmBitRate = 0;

    // The 41 parameter bytes of the write.
    [[nodiscard]] std::vector<uint8_t> payload() const;

    static constexpr size_t PAYLOAD_SIZE = 41;

    friend bool operator==(const PollingConfiguration &, const PollingConfiguration &) = default;
};

} // namespace kvo::hip

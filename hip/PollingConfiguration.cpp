/*
 * Turns the discovery-loop record into the parameter bytes of command 0x9D. Each of the 37
 * one-byte members is copied as it stands and pollIdleTime is split into four bytes, which gives
 * the 41 bytes of PAYLOAD_SIZE in the members' declared order.
 */
#include "hip/PollingConfiguration.h"

namespace kvo::hip {

std::vector<uint8_t> PollingConfiguration::payload() const
{
    // pollIdleTime goes out most significant byte first, and each cast keeps only the low eight
    // bits of its shift. For example, 1000 ms, which is 0x000003E8, becomes 00 00 03 E8. A member
    // added to the struct must be added here at its wire position, and PAYLOAD_SIZE must grow with
    // it.
    std::vector<uint8_t> out{appId,
                             pollEnabled,
                             pollMode,
                             enableDdpc,
                             pollCycle,
                             enableLpcdNotification,
                             static_cast<uint8_t>(pollIdleTime >> 24),
                             static_cast<uint8_t>(pollIdleTime >> 16),
                             static_cast<uint8_t>(pollIdleTime >> 8),
                             static_cast<uint8_t>(pollIdleTime),
                             pollTypeA,
                             pollFreqA,
                             pollTypeADeviceLimit,
                             pollTypeB,
                             pollFreqB,
                             pollTypeBDeviceLimit,
                             pollTypeF212,
                             pollTypeF424,
                             pollFreqF,
                             pollTypeFDeviceLimit,
                             pollTypeV,
                             pollFreqV,
                             pollTypeVDeviceLimit,
                             disableIsoDep,
                             disableNfcDep,
                             pollIsoDepHbrIdx,
                             pollNfcDepHbrIdx,
                             listenMode,
                             listenTypeA,
                             listenTypeB,
                             listenTypeF212,
                             listenTypeF424,
                             listenIsoDepIdx,
                             listenNfcDepIdx,
                             bailOutIdx,
                             wakeUpTimer,
                             wakeUpLpfd,
                             wakeUpHif,
                             wakeUpByGpio,
                             pollAcm,
                             pollAcmBitRate};
    return out;
}

} // namespace kvo::hip

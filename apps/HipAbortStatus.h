#pragma once

#include <cstdint>

namespace kvo::apps {

// Why a board application stops. An event handler returns NoAbort to let the run go on. Value 7
// has no name, and it and anything above OtpError have no text.
enum class HipAbortStatus : uint32_t {
    NoAbort = 0,
    CommunicationError = 1,
    CriticalError = 2,
    ConnectionLost = 3,
    InitializationFailed = 4,
    PollingConfigFailed = 5,
    RfConfigFailed = 6,
    StartFailed = 8,
    DisconnectTimeout = 9,
    Overcurrent = 10,
    Overtemperature = 11,
    TxVddFault = 12,
    OtpError = 13,
};

} // namespace kvo::apps

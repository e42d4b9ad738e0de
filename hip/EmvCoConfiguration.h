#pragma once

#include <cstdint>
#include <vector>

namespace kvo::hip {

// The EMVCo loopback's choice of commands (command 0x9E).
struct EmvCoConfiguration
{
    uint8_t interopEnable = 0;
    uint8_t command = 0;    // continuous command
    uint8_t action = 0;     // short command
    uint8_t loopWakeUp = 0; // loop switch of the wake-up chosen as action, else 0

    [[nodiscard]] std::vector<uint8_t> payload() const
    {
        return {interopEnable, command, action, loopWakeUp};
    }

    friend bool operator==(const EmvCoConfiguration &, const EmvCoConfiguration &) = default;
};

} // namespace kvo::hip

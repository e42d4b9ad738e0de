/*
 * Serializes the board's system settings into the six big-endian parameter bytes of a write.
 */
#include "hip/SystemConfig.h"

namespace kvo::hip {

std::vector<uint8_t> SystemConfig::payload() const
{
    // A clock of 1 MHz gives 5000 units, sent as 0x13, 0x88.
    const auto spiClock = static_cast<uint16_t>(spiClockFrequency / SPI_CLOCK_UNIT_HZ);
    return {peripheralsEnable, static_cast<uint8_t>(dcdcVoltage >> 8), static_cast<uint8_t>(dcdcVoltage),
            shutdownTemp,      static_cast<uint8_t>(spiClock >> 8),    static_cast<uint8_t>(spiClock)};
}

} // namespace kvo::hip

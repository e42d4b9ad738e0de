#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvo::hip {

// The board's system settings (command 0x89), distinct from the model's settings object.
struct SystemConfig
{
    uint8_t peripheralsEnable = 0;
    uint16_t dcdcVoltage = 0;
    uint8_t shutdownTemp = 0;       // 0 when the shutdown is disabled
    uint32_t spiClockFrequency = 0; // Hz

    // The 6 parameter bytes of the write; the board takes the SPI clock in units of 200 Hz.
    [[nodiscard]] std::vector<uint8_t> payload() const;

    static constexpr size_t PAYLOAD_SIZE = 6;
    static constexpr uint32_t SPI_CLOCK_UNIT_HZ = 200;

    friend bool operator==(const SystemConfig &, const SystemConfig &) = default;
};

} // namespace kvo::hip

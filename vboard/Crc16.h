#pragma once

#include <cstddef>
#include <cstdint>

namespace kvo::vboard {

// CRC-16 with the polynomial 0x1021, not reflected, no final XOR; the start value is the caller's
// (0xFFFF for the boot loader's image check and the RF configuration store).
uint16_t crc16(const uint8_t *data, std::size_t length, uint16_t crc);

} // namespace kvo::vboard

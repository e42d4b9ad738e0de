/*
 * Computes a bitwise CRC-16, most significant bit first. Each byte is XORed into the high half,
 * then shifted eight times, with 0x1021 XORed in whenever the top bit falls out. Passing an
 * earlier result as crc continues the CRC across several buffers.
 */
#include "vboard/Crc16.h"

namespace kvo::vboard {

uint16_t crc16(const uint8_t *data, std::size_t length, uint16_t crc)
{
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc =
                (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

} // namespace kvo::vboard

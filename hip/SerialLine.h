#pragma once

// The serial line between the host and the evaluation board, as both ends time it. Standard
// library only, so the virtual board can include it beside hip/BoardUsbIds.h without taking any
// of the host's frame code.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kvo::serial {

inline constexpr int32_t BAUD_RATE = 115200;
// 8N1: a start bit, eight data bits and a stop bit.
inline constexpr int64_t BITS_PER_BYTE = 10;

// Time to put n bytes on the line.
constexpr std::chrono::nanoseconds lineTime(std::size_t bytes)
{
    return std::chrono::nanoseconds(static_cast<int64_t>(bytes) * BITS_PER_BYTE * 1'000'000'000LL /
                                    BAUD_RATE);
}

} // namespace kvo::serial

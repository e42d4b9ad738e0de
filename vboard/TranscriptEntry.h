#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kvo::vboard {

// One frame in a board's transcript of its wire, either way.
struct TranscriptEntry
{
    std::chrono::steady_clock::time_point time; // when the frame was complete on the wire
    bool fromHost;
    std::vector<uint8_t> frame; // with its length byte
    std::string note;           // decoded content, or what a fault did to it
    // When the board's thread took it from the port or put it there: later than `time` by as much
    // as that thread was late.
    std::chrono::steady_clock::time_point handled{};
};

} // namespace kvo::vboard

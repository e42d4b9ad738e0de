#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kvo::vboard {

// One frame in a board's transcript of its wire, either way.
struct TranscriptEntry
{
    // When the frame was complete on the wire. Without the wire model, which gives a frame no
    // time on the wire: for a host frame when the board read it, for a board frame when it was
    // ready to go.
    std::chrono::steady_clock::time_point time;
    bool fromHost;
    std::vector<uint8_t> frame; // with its length byte
    std::string note;           // decoded content, or what a fault did to it
    // For a host frame, when the board's thread read its bytes (before `time` under the wire
    // model); for a board frame, when the thread wrote it, after `time` by as much as it was late.
    std::chrono::steady_clock::time_point handled{};
};

} // namespace kvo::vboard

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvo::vboard {

// Cuts the host's byte stream into command frames: id, N, then N bytes. A frame whose next byte
// does not come within FRAME_GAP is dropped, so a host that died mid-frame does not shift every
// later frame.
class CommandFramer
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds FRAME_GAP{100};

    // Takes one byte received at `time`; returns the frame that this byte completes.
    std::optional<std::vector<uint8_t>> push(uint8_t byte, Clock::time_point time);
    // When a partial frame has waited too long: drops it and returns its bytes.
    std::vector<uint8_t> expire(Clock::time_point now);
    // When the partial frame in hand expires; nothing when there is none.
    std::optional<Clock::time_point> expiry() const;
    void reset();

private:
    std::vector<uint8_t> m_frame;
    Clock::time_point m_lastByte;
};

} // namespace kvo::vboard

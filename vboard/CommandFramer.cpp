/*
 * Implements the gap-timed frame cutter. Push grows the partial frame and hands it over once its
 * length byte is satisfied, while expire and expiry let the caller drop a stalled frame on a
 * timer.
 */
#include "vboard/CommandFramer.h"

namespace kvo::vboard {

std::optional<std::vector<uint8_t>> CommandFramer::push(uint8_t byte, Clock::time_point time)
{
    if (!m_frame.empty() && time - m_lastByte > FRAME_GAP)
        m_frame.clear();
    m_frame.push_back(byte);
    m_lastByte = time;
    if (m_frame.size() >= 2 && m_frame.size() == std::size_t{m_frame[1]} + 2) {
        std::vector<uint8_t> complete;
        complete.swap(m_frame);
        return complete;
    }
    return std::nullopt;
}

std::vector<uint8_t> CommandFramer::expire(Clock::time_point now)
{
    std::vector<uint8_t> dropped;
    if (!m_frame.empty() && now - m_lastByte > FRAME_GAP)
        dropped.swap(m_frame);
    return dropped;
}

std::optional<CommandFramer::Clock::time_point> CommandFramer::expiry() const
{
    if (m_frame.empty())
        return std::nullopt;
    // The expiry is one millisecond past the gap, because expire drops a frame only when strictly
    // more than FRAME_GAP has passed.
    return m_lastByte + FRAME_GAP + std::chrono::milliseconds(1);
}

void CommandFramer::reset()
{
    m_frame.clear();
}

} // namespace kvo::vboard

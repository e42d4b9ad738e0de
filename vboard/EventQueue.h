#pragma once

#include "vboard/AppEngine.h"

#include <deque>

namespace kvo::vboard {

// Events an application has decided on, each with the time it is due, handed out in order.
class EventQueue
{
public:
    using Clock = AppEngine::Clock;

    // Due at `time`, but never before an event queued earlier.
    void push(Clock::time_point time, BoardEvent event);
    std::optional<Clock::time_point> nextDue() const;
    void emitDue(Clock::time_point now, std::vector<BoardEvent> &out);
    void clear() { m_events.clear(); }
    bool empty() const { return m_events.empty(); }

private:
    std::deque<std::pair<Clock::time_point, BoardEvent>> m_events;
};

} // namespace kvo::vboard

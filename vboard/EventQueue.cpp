/*
 * Keeps events in push order, with due times clamped never to fall, so the front is the earliest
 * due and emitDue stops at the first event not yet due.
 */
#include "vboard/EventQueue.h"

#include <algorithm>

namespace kvo::vboard {

void EventQueue::push(Clock::time_point time, BoardEvent event)
{
    // An event pushed for 5 ms behind one at 8 ms waits until 8 ms.
    if (!m_events.empty())
        time = std::max(time, m_events.back().first);
    m_events.emplace_back(time, std::move(event));
}

std::optional<EventQueue::Clock::time_point> EventQueue::nextDue() const
{
    if (m_events.empty())
        return std::nullopt;
    return m_events.front().first;
}

void EventQueue::emitDue(Clock::time_point now, std::vector<BoardEvent> &out)
{
    while (!m_events.empty() && m_events.front().first <= now) {
        out.push_back(std::move(m_events.front().second));
        m_events.pop_front();
    }
}

} // namespace kvo::vboard

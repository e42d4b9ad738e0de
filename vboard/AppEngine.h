#pragma once

#include "vboard/EngineSettings.h"
#include "vboard/VirtualTag.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvo::vboard {

// One event frame an application sends, with what it says for the transcript.
struct BoardEvent
{
    std::vector<uint8_t> frame; // with its length byte
    std::string note;
    int source = -1; // which application sent it; -1 for none (an injected event)
};

// Orders tag identifiers shorter first, then byte by byte. A plain loop: g++ 12 at -O3 warns
// falsely on the memcmp inside std::vector's own ordering.
struct UidOrder
{
    bool operator()(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) const
    {
        if (a.size() != b.size())
            return a.size() < b.size();
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return a[i] < b[i];
        }
        return false;
    }
};

// What lies in front of the antenna, and the NDEF write waiting for a tag.
struct Field
{
    std::vector<VirtualTag> tags;                   // in the order presented; they outlast a power cycle
    std::optional<std::vector<uint8_t>> armedWrite; // lost at power-down, like any board state
    // What the board wrote to each tag, by identifier: a tag keeps it when taken away, so one
    // presented again holds it whatever its presenter says. Outlasts a power cycle, as tags do.
    std::map<std::vector<uint8_t>, std::vector<uint8_t>, UidOrder> written;
};

// One running application of the board: it tells when it next has events and hands them out
// then. Started by its command, it lives until stopped; the board calls it on its I/O thread
// only, under the board's lock, and passes the time in, so it keeps no clock of its own.
class AppEngine
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~AppEngine() = default;

    // When the next event is due; nothing while the application waits for the world to change.
    virtual std::optional<Clock::time_point> nextDue() const = 0;
    // Appends the events due at `now`, oldest first. `room` is what the link takes at once, in
    // bytes: an engine that can send faster than the wire keeps within it (sending one event
    // at least) and leaves the rest for later; the others need not look at it.
    virtual void emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out) = 0;

    // Changes around the board while it runs; an application ignores what it does not watch.
    // `field` already shows the change.
    virtual void tagPresented(const VirtualTag &, Clock::time_point) {}
    virtual void tagRemoved(const VirtualTag &, Clock::time_point) {}
    virtual void recordWritten(uint8_t /*commandId*/, const std::vector<uint8_t> & /*params*/,
                               Clock::time_point)
    {}
    virtual void settingsChanged(const EngineSettings &, Clock::time_point) {}

protected:
    // When a periodic event that was due at `due` and went out at `now` is due again: a period
    // on, or a period from now for an engine that fell behind, so that it never bursts.
    static Clock::time_point nextPeriod(Clock::time_point due, Clock::duration period, Clock::time_point now)
    {
        const Clock::time_point next = due + period;
        return next > now ? next : now + std::max<Clock::duration>(period, std::chrono::milliseconds(1));
    }
    // The board's log clock: microseconds since the application started, wrapping at 32 bits.
    static uint32_t microsSince(Clock::time_point start, Clock::time_point now)
    {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(now - start).count());
    }
};

} // namespace kvo::vboard

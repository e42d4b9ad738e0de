#pragma once

#include "vboard/EventQueue.h"

namespace kvo::vboard {

// The NDEF tag application (application 4), reporting with NDEF notifications 0xEF:
// - a tag presented alone is read: notification 0 with its card entry and as much of its
//   message as fits, then notifications 1 with the rest; an event of more than 252 bytes says
//   that another follows;
// - with a write armed (0x9F) the next tag presented is written instead and holds the message
//   from then on: notification 2 with status 0, or 1 for a read-only tag, which leaves the
//   write armed;
// - a tag taken away: notification 3; a tag presented beside another: notification 4.
class NdefEngine : public AppEngine
{
public:
    // Reads a tag already alone in the field; reports several at once as notification 4.
    NdefEngine(Field &field, Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override { return m_queue.nextDue(); }
    void emitDue(Clock::time_point now, std::size_t /*room*/, std::vector<BoardEvent> &out) override
    {
        m_queue.emitDue(now, out);
    }
    void tagPresented(const VirtualTag &tag, Clock::time_point now) override;
    void tagRemoved(const VirtualTag &tag, Clock::time_point now) override;

    // The notifications that report reading `tag`.
    static std::vector<BoardEvent> readEvents(const VirtualTag &tag);

    static constexpr uint16_t WRITE_REFUSED = 0x0001; // write status for a read-only tag

private:
    void write(VirtualTag &tag, Clock::time_point now);

    Field &m_field;
    EventQueue m_queue;
};

} // namespace kvo::vboard

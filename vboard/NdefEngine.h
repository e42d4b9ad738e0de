#pragma once

#include "vboard/EventQueue.h"
#include "vboard/PollingRecord.h"

namespace kvo::vboard {

// The NDEF tag application (application 4), reporting with NDEF notifications 0xEF. It finds only
// the tags of the technologies the polling record polls; to it the others are not there.
// - a tag found alone is read: notification 0 with its card entry and as much of its message as
//   fits, then notifications 1 with the rest; an event of more than 252 bytes says that another
//   follows;
// - with a write armed (0x9F) a tag found alone is written instead and holds the message from
//   then on: notification 2 with status 0, or 1 for a read-only tag, which leaves the write armed
//   for the next tag. A write armed while a tag lies alone in the field goes to it at once, as a
//   reader that polls on finds it again;
// - a tag taken away: notification 3; a tag found beside another, or a write armed while several
//   lie in the field: notification 4.
class NdefEngine : public AppEngine
{
public:
    // Reads (or writes) a tag already alone in the field; reports several at once as
    // notification 4. `pollingRecord` is the last 0x9D record, empty when none was written.
    NdefEngine(Field &field, const std::vector<uint8_t> &pollingRecord, Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override { return m_queue.nextDue(); }
    void emitDue(Clock::time_point now, std::size_t /*room*/, std::vector<BoardEvent> &out) override
    {
        m_queue.emitDue(now, out);
    }
    void tagPresented(const VirtualTag &tag, Clock::time_point now) override;
    void tagRemoved(const VirtualTag &tag, Clock::time_point now) override;
    void recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now) override;

    // The notifications that report reading `tag`.
    static std::vector<BoardEvent> readEvents(const VirtualTag &tag);

    static constexpr uint16_t WRITE_REFUSED = 0x0001; // write status for a read-only tag

private:
    // The tags in the field that the loop finds, in the field's own storage.
    std::vector<VirtualTag *> found();
    // One tag found alone: written when a write is armed, else read.
    void foundAlone(VirtualTag &tag, Clock::time_point now);
    void write(VirtualTag &tag, Clock::time_point now);

    Field &m_field;
    PollingRecord m_polling;
    EventQueue m_queue;
};

} // namespace kvo::vboard

#pragma once

#include "vboard/EventQueue.h"
#include "vboard/PollingRecord.h"

#include <array>

namespace kvo::vboard {

// The EMVCo loopback (application 1). It runs the continuous command of the last 0x9E record
// and carries out each short command a record brings while it runs, and reports through log
// events 0xF0 (microseconds since the start, then the text) and status events 0xE7:
// - loopback: a card alone in the field goes through polling, activation, test and completion,
//   one step a cycle; a second card is a collision; removing the card clears the steps. The
//   loop finds only the cards of the technologies the polling record polls;
// - carrier: one line; TRANSAC A or B: one line a cycle;
// - WUPA or WUPB with the record's loop switch: a line for each wake-up, loopLinesPerSecond of
//   them, until another record ends the loop; any other short command: one line.
class EmvcoEngine : public AppEngine
{
public:
    // `record` is the last 0x9E record (4 bytes) and `pollingRecord` the last 0x9D record, each
    // empty when none was written.
    EmvcoEngine(const EngineSettings &settings, const Field &field, const std::vector<uint8_t> &record,
                const std::vector<uint8_t> &pollingRecord, Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override;
    void emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out) override;
    void tagPresented(const VirtualTag &tag, Clock::time_point now) override;
    void tagRemoved(const VirtualTag &tag, Clock::time_point now) override;
    void recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now) override;

private:
    using Status = std::array<uint8_t, 8>; // polling, activate, test, complete, collision, card type,
                                           // protocol, EMV
    void applyRecord(const std::vector<uint8_t> &record, Clock::time_point now);
    void cycle(Clock::time_point now);
    void loopLines(Clock::time_point now, std::size_t room);
    std::size_t log(Clock::time_point now, const std::string &text); // the frame's size

    void status(Clock::time_point now, const Status &status);
    std::string answer(uint8_t action) const; // what the field answers a wake-up, RATS or ATTRIB

    EmvcoSettings m_settings;
    const Field &m_field;
    PollingRecord m_polling;
    Clock::time_point m_start;
    EventQueue m_queue;
    uint8_t m_command = 0xFF; // none yet
    unsigned m_step = 0;      // loopback steps done for the card in the field
    bool m_collision = false; // reported for the cards in the field
    Clock::time_point m_cycleDue;
    uint8_t m_loopAction = 0; // WUPA or WUPB while looping, else 0
    Clock::time_point m_loopStart{};
    uint64_t m_loopLines = 0;
    Clock::time_point m_loopDue{};
};

} // namespace kvo::vboard

#pragma once

#include "vboard/PollingRecord.h"
#include "vboard/ReaderSession.h"

namespace kvo::vboard {

// The discovery loop (application 2). Each cycle reports the tags of the technologies the polling
// record polls with detect events 0xE0 (the first of a cycle marked as its start, at most
// maxEntriesPerFrame cards each; a cycle that finds none reports an empty cycle). When the record
// enables LPCD notifications, a cycle that finds cards first reports with 0xEA the empty cycles
// since the last that did. When the record makes the board listen to the external reader's
// technology, the reader meets it as it meets host card emulation. A record written while the
// loop runs holds from its next cycle.
class DiscoveryEngine : public AppEngine
{
public:
    // `pollingRecord` is the last 0x9D record (41 bytes), empty when none was written.
    DiscoveryEngine(const EngineSettings &settings, const Field &field,
                    const std::vector<uint8_t> &pollingRecord, const std::vector<uint8_t> &hceMessage,
                    Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override;
    void emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out) override;
    void recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now) override;
    void settingsChanged(const EngineSettings &settings, Clock::time_point now) override;

    // The detect events of one cycle over `tags`.
    static std::vector<BoardEvent> detectEvents(const std::vector<VirtualTag> &tags,
                                                unsigned maxEntriesPerFrame);

private:
    // The external reader as the listen phase meets it: absent unless the record answers it.
    ReaderSettings answeredReader() const;

    DiscoverySettings m_settings;
    ReaderSettings m_reader;
    const Field &m_field;
    PollingRecord m_polling;
    ReaderSession m_session;
    unsigned m_emptyCycles = 0;
    Clock::time_point m_due;
};

} // namespace kvo::vboard

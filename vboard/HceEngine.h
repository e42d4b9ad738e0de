#pragma once

#include "vboard/ReaderSession.h"

namespace kvo::vboard {

// Host card emulation (application 3): the board emulates a Type 4 Tag holding the message of
// the last 0x93 record, and an external reader, while it is on, reads it (ReaderSession).
class HceEngine : public AppEngine
{
public:
    HceEngine(const EngineSettings &settings, const std::vector<uint8_t> &message, Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override { return m_session.nextDue(); }
    void emitDue(Clock::time_point now, std::size_t /*room*/, std::vector<BoardEvent> &out) override
    {
        m_session.emitDue(now, out);
    }
    void recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now) override;
    void settingsChanged(const EngineSettings &settings, Clock::time_point now) override
    {
        m_session.setSettings(settings.externalReader, now);
    }

private:
    ReaderSession m_session;
};

} // namespace kvo::vboard

#pragma once

#include "vboard/AppEngine.h"

namespace kvo::vboard {

// An external reader in front of the board's emulated card. While it is on, it runs one session
// after another, a pause apart: HCE events 0xE3 field detected (1), card activated (3), data
// exchange (4, in which it reads the emulated NDEF message), card deactivated (5) and field
// removed (2), a step apart. Switched off within a session, it leaves at once: deactivated
// (when activated) and field removed.
class ReaderSession
{
public:
    using Clock = AppEngine::Clock;

    ReaderSession(const ReaderSettings &settings, Clock::time_point now);

    void setMessage(const std::vector<uint8_t> &message) { m_message = message; }
    void setSettings(const ReaderSettings &settings, Clock::time_point now);
    std::optional<Clock::time_point> nextDue() const;
    void emitDue(Clock::time_point now, std::vector<BoardEvent> &out);

    static constexpr uint8_t EVT_HCE = 0xE3;

private:
    BoardEvent stepEvent(uint8_t status) const;

    ReaderSettings m_settings;
    std::vector<uint8_t> m_message;
    std::size_t m_next = 0; // index of the next step of the session
    bool m_running = false; // a session is under way or waits for its first step
    bool m_leaving = false; // switched off within a session: the rest goes out at once
    Clock::time_point m_due{};
};

} // namespace kvo::vboard

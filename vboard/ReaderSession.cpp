/*
 * Plays the events an external reader would cause against the emulated card, on a timetable driven
 * from outside. nextDue says when to call next, and emitDue appends every step that is due by
 * then. m_next indexes SESSION and m_running says whether a session is pending. setSettings
 * switches the reader on or off between calls, and cuts a running session short by pointing m_next
 * at its closing steps.
 */
#include "vboard/ReaderSession.h"

#include "vboard/Frames.h"

#include <array>

namespace kvo::vboard {

namespace {

constexpr uint8_t FIELD_DETECTED = 1;
constexpr uint8_t FIELD_REMOVED = 2;
constexpr uint8_t CARD_ACTIVATED = 3;
constexpr uint8_t DATA_EXCHANGE = 4;
constexpr uint8_t CARD_DEACTIVATED = 5;
// Listed in the order they happen, not by number: field removed (2) comes last.
constexpr std::array<uint8_t, 5> SESSION{FIELD_DETECTED, CARD_ACTIVATED, DATA_EXCHANGE, CARD_DEACTIVATED,
                                         FIELD_REMOVED};
constexpr std::size_t SHOWN_BYTES = 32; // of the message read, in the transcript

} // namespace

ReaderSession::ReaderSession(const ReaderSettings &settings, Clock::time_point now)
    : m_settings(settings)
    , m_running(settings.on)
    , m_due(now)
{}

void ReaderSession::setSettings(const ReaderSettings &settings, Clock::time_point now)
{
    const bool wasOn = m_settings.on;
    m_settings = settings;
    // Switching on starts the first step at once, but only when no session is still running.
    if (settings.on && !wasOn && !m_running) {
        m_running = true;
        m_next = 0;
        m_due = now;
    } else if (!settings.on && wasOn && m_running) {
        // A session that has not begun is dropped; one that has is cut short.
        if (m_next == 0) {
            m_running = false;
        } else {
            // With m_next at 1, only field detected has gone out, so the session jumps to field
            // removed (4). With 2 or 3 the card was activated, so it still needs card deactivated
            // (3) first.
            m_next = m_next >= 2 && m_next <= 3 ? 3 : 4;
            m_leaving = true;
            m_due = now;
        }
    }
}

std::optional<ReaderSession::Clock::time_point> ReaderSession::nextDue() const
{
    if (!m_running)
        return std::nullopt;
    return m_due;
}

void ReaderSession::emitDue(Clock::time_point now, std::vector<BoardEvent> &out)
{
    while (m_running && m_due <= now) {
        out.push_back(stepEvent(SESSION[m_next]));
        if (++m_next < SESSION.size()) {
            // While leaving, m_due stays at now, so all remaining steps go out in this same call.
            if (!m_leaving)
                m_due += m_settings.step;
            continue;
        }
        m_next = 0;
        m_leaving = false;
        // A reader switched off stops here. One still on starts its next session after the pause,
        // counted from now and not from the last step's due time.
        m_running = m_settings.on;
        m_due = now + m_settings.pause;
    }
}

BoardEvent ReaderSession::stepEvent(uint8_t status) const
{
    std::string note;
    switch (status) {
    case FIELD_DETECTED:
        note = "external reader: field detected";
        break;
    case CARD_ACTIVATED:
        note = "external reader: card activated";
        break;
    case DATA_EXCHANGE:
        note = "external reader: data exchange, read " + std::to_string(m_message.size()) + " bytes";
        if (!m_message.empty()) {
            // The note shows at most 32 bytes: a 40-byte message appears as its first 32 bytes
            // followed by " ...".
            const std::size_t shown = std::min(m_message.size(), SHOWN_BYTES);
            note +=
                ": " +
                frames::toHex({m_message.begin(), m_message.begin() + static_cast<std::ptrdiff_t>(shown)}) +
                (shown < m_message.size() ? " ..." : "");
        }
        break;
    case CARD_DEACTIVATED:
        note = "external reader: card deactivated";
        break;
    // Covers FIELD_REMOVED, the only status in SESSION without its own case.
    default:
        note = "external reader: field removed";
        break;
    }
    return {frames::event(EVT_HCE, {status}), note};
}

} // namespace kvo::vboard

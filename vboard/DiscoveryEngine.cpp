/*
 * Produces the board's discovery events on a fixed cycle. emitDue() lets the card-emulation
 * session emit first. At each cycle it then polls the field's tags through the current polling
 * record, and, when cards are found and the record asks for it, reports the count of empty cycles
 * as an LPCD event. Finally it packs the found tags into discovery frames. recordWritten() and
 * settingsChanged() replace the polling record, the emulation message or the reader settings. The
 * session sees the external reader as on only when the polling record listens to its technology.
 */
#include "vboard/DiscoveryEngine.h"

#include "vboard/Frames.h"

#include <algorithm>

namespace kvo::vboard {

namespace {

constexpr uint8_t EVT_DISCOVERY = 0xE0;
constexpr uint8_t EVT_LPCD = 0xEA;
constexpr uint8_t HCE_MESSAGE = 0x93;
constexpr uint8_t NEW_CYCLE = 0x80;
constexpr std::size_t ENTRY_SIZE = 15;
// The 2-byte header (flag and count) leaves room for this many whole 15-byte entries in one event
// payload.
constexpr unsigned ENTRIES_A_FRAME = (frames::MAX_EVENT_PAYLOAD - 2) / ENTRY_SIZE; // 16

} // namespace

DiscoveryEngine::DiscoveryEngine(const EngineSettings &settings, const Field &field,
                                 const std::vector<uint8_t> &pollingRecord,
                                 const std::vector<uint8_t> &hceMessage, Clock::time_point now)
    : m_settings(settings.discovery)
    , m_reader(settings.externalReader)
    , m_field(field)
    , m_polling(pollingRecord)
    , m_session(answeredReader(), now)
    , m_due(now + settings.discovery.cycle)
{
    m_session.setMessage(hceMessage);
}

ReaderSettings DiscoveryEngine::answeredReader() const
{
    ReaderSettings reader = m_reader;
    // A reader that is on but uses a technology the polling record does not listen to is passed to
    // the session as off.
    reader.on = reader.on && m_polling.listensTo(reader.technology);
    return reader;
}

std::optional<DiscoveryEngine::Clock::time_point> DiscoveryEngine::nextDue() const
{
    const auto session = m_session.nextDue();
    // The result is the earlier of the session's own due time and the next discovery cycle.
    return session ? std::min(*session, m_due) : m_due;
}

void DiscoveryEngine::emitDue(Clock::time_point now, std::size_t /*room*/, std::vector<BoardEvent> &out)
{
    m_session.emitDue(now, out);
    if (m_due > now)
        return;
    m_due = nextPeriod(m_due, m_settings.cycle, now);
    const std::vector<VirtualTag> found = m_polling.polled(m_field.tags);
    if (found.empty()) {
        // Empty cycles are counted but capped at 255, so the count still fits the LPCD event's
        // single byte.
        m_emptyCycles = std::min(m_emptyCycles + 1, 255U);
    } else if (m_polling.lpcdNotification()) {
        out.push_back({frames::event(EVT_LPCD, {static_cast<uint8_t>(m_emptyCycles)}),
                       "LPCD: " + std::to_string(m_emptyCycles) + " wake-ups before the card"});
        m_emptyCycles = 0;
    }
    // A cycle that finds no card still emits one discovery frame, with the count 0.
    for (BoardEvent &event : detectEvents(found, m_settings.maxEntriesPerFrame))
        out.push_back(std::move(event));
}

void DiscoveryEngine::recordWritten(uint8_t commandId, const std::vector<uint8_t> &params,
                                    Clock::time_point now)
{
    if (commandId == HCE_MESSAGE) {
        m_session.setMessage(params);
    } else if (commandId == PollingRecord::COMMAND) {
        m_polling = PollingRecord(params);
        m_session.setSettings(answeredReader(), now);
    }
}

void DiscoveryEngine::settingsChanged(const EngineSettings &settings, Clock::time_point now)
{
    m_reader = settings.externalReader;
    m_session.setSettings(answeredReader(), now);
}

std::vector<BoardEvent> DiscoveryEngine::detectEvents(const std::vector<VirtualTag> &tags,
                                                      unsigned maxEntriesPerFrame)
{
    std::vector<BoardEvent> events;
    std::size_t next = 0;
    // Using do-while means an empty tag list still yields one frame. Only the first frame carries
    // the new-cycle flag. For example, 20 tags with 16 per frame give one frame of 16 flagged 0x80
    // and one frame of 4 flagged 0.
    do {
        const std::size_t count = std::min<std::size_t>(maxEntriesPerFrame, tags.size() - next);
        std::vector<uint8_t> payload{static_cast<uint8_t>(next == 0 ? NEW_CYCLE : 0),
                                     static_cast<uint8_t>(count)};
        std::string note = "discovery" + std::string(next == 0 ? ", new cycle:" : ":");
        for (std::size_t i = next; i < next + count; ++i) {
            const std::vector<uint8_t> entry = cardEntry(tags[i]);
            payload.insert(payload.end(), entry.begin(), entry.end());
            note += ' ' + uidText(tags[i].uid);
        }
        if (count == 0)
            note += " no card";
        // If maxEntriesPerFrame allows more entries than fit, the payload is cut to the limit
        // while its count byte still announces them all; the note records how many whole entries
        // survived.
        if (payload.size() > frames::MAX_EVENT_PAYLOAD) {
            note += " (" + std::to_string(count) + " entries announced, " + std::to_string(ENTRIES_A_FRAME) +
                    " whole ones carried)";
            payload.resize(frames::MAX_EVENT_PAYLOAD);
        }
        events.push_back({frames::event(EVT_DISCOVERY, payload), std::move(note)});
        next += count;
    } while (next < tags.size());
    return events;
}

} // namespace kvo::vboard

/*
 * Runs the EMVCo loopback as timers feeding one event queue: a periodic cycle advances the
 * continuous command, a loop timer batches wake-up log lines, and every log or status frame is
 * pushed into m_queue with its due time. The host reaches it through recordWritten, which applies
 * a 0x9E record or swaps the polling record, and through tagPresented and tagRemoved, which clear
 * the collision flag and the loopback steps. nextDue returns the earliest of the cycle, the queue
 * head and the loop timer. emitDue runs whichever of the first and last is due, then drains the
 * queue. The field is held by reference, so cycle and answer read the current tags.
 */
#include "vboard/EmvcoEngine.h"

#include "vboard/Frames.h"

#include <algorithm>

namespace kvo::vboard {

namespace {

constexpr uint8_t EVT_LOG = 0xF0;
constexpr uint8_t EVT_EMVCO_STATUS = 0xE7;
constexpr uint8_t EMVCO_RECORD = 0x9E;

constexpr uint8_t LOOPBACK = 0;
constexpr uint8_t CARRIER = 1;
constexpr uint8_t TRANSAC_A = 2;
constexpr uint8_t TRANSAC_B = 3;

constexpr uint8_t RESET = 1;
constexpr uint8_t WUPA = 2;
constexpr uint8_t WUPB = 3;
constexpr uint8_t RATS = 4;
constexpr uint8_t ATTRIB = 5;

constexpr uint8_t TYPE_A = 0;
constexpr uint8_t TYPE_B = 1;
constexpr uint8_t ISO_DEP = 4;
constexpr uint8_t ACTIVE = 1;
constexpr uint8_t FAIL = 3;
constexpr uint8_t NO_CARD = 0xFF;

// A looping wake-up logs in batches this often. Lines the link has no room for wait, up to a
// second of them; a board that cannot get its lines out (a slow wire) drops the older ones.
constexpr std::chrono::milliseconds LOOP_TICK{2};

const char *commandName(uint8_t command)
{
    switch (command) {
    case LOOPBACK:
        return "loopback";
    case CARRIER:
        return "carrier";
    case TRANSAC_A:
        return "TRANSAC A";
    case TRANSAC_B:
        return "TRANSAC B";
    default:
        return "unknown";
    }
}

const char *actionName(uint8_t action)
{
    switch (action) {
    case RESET:
        return "RESET";
    case WUPA:
        return "WUPA";
    case WUPB:
        return "WUPB";
    case RATS:
        return "RATS";
    case ATTRIB:
        return "ATTRIB";
    default:
        return "unknown command";
    }
}

} // namespace

EmvcoEngine::EmvcoEngine(const EngineSettings &settings, const Field &field,
                         const std::vector<uint8_t> &record, const std::vector<uint8_t> &pollingRecord,
                         Clock::time_point now)
    : m_settings(settings.emvco)
    , m_field(field)
    , m_polling(pollingRecord)
    , m_start(now)
    , m_cycleDue(now + settings.emvco.cycle)
{
    // A record of any other length, including the empty one when none was written, becomes four
    // zero bytes: continuous command 0 (loopback) and no short command. Because m_command starts
    // at 0xFF, this logs the command change once at start.
    applyRecord(record.size() == 4 ? record : std::vector<uint8_t>(4, 0), now);
}

std::optional<EmvcoEngine::Clock::time_point> EmvcoEngine::nextDue() const
{
    Clock::time_point due = m_cycleDue;
    if (const auto queued = m_queue.nextDue())
        due = std::min(due, *queued);
    // The loop timer counts only while a WUPA or WUPB loop runs; m_loopDue is not looked at
    // otherwise.
    if (m_loopAction)
        due = std::min(due, m_loopDue);
    return due;
}

void EmvcoEngine::emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out)
{
    // Only one cycle runs per call, however many periods have passed; nextPeriod picks the new due
    // time from the old one, the period and now.
    if (m_cycleDue <= now) {
        m_cycleDue = nextPeriod(m_cycleDue, m_settings.cycle, now);
        cycle(now);
    }
    if (m_loopAction && m_loopDue <= now)
        loopLines(now, room);
    // The queue is drained last, so frames that cycle or loopLines queued above at time now go out
    // in this same call.
    m_queue.emitDue(now, out);
}

void EmvcoEngine::tagPresented(const VirtualTag &tag, Clock::time_point)
{
    // Tags the polling record does not poll are ignored, as the loopback cycle never sees them
    // either.
    if (m_polling.polls(tag))
        m_collision = false; // the next cycle looks at the field anew
}

void EmvcoEngine::tagRemoved(const VirtualTag &tag, Clock::time_point now)
{
    if (!m_polling.polls(tag))
        return;
    m_collision = false;
    // A removal is reported only in loopback mode, once the card has reached at least the polling
    // step; the status marks no card and no step done.
    if (m_command == LOOPBACK && m_step > 0) {
        status(now, {0, 0, 0, 0, 0, NO_CARD, 0, 0});
        log(now, "Card removed");
    }
    // Steps restart, so the next card goes through polling again.
    m_step = 0;
}

void EmvcoEngine::recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now)
{
    // A 0x9E record of any length but four is ignored and the running command stays. A new polling
    // record applies from the next cycle, since cycle reads m_polling each time.
    if (commandId == EMVCO_RECORD && params.size() == 4)
        applyRecord(params, now);
    else if (commandId == PollingRecord::COMMAND)
        m_polling = PollingRecord(params);
}

void EmvcoEngine::applyRecord(const std::vector<uint8_t> &record, Clock::time_point now)
{
    const uint8_t command = record[1];
    const uint8_t action = record[2];
    const bool loop = record[3] != 0;
    // Rewriting the same continuous command keeps the loopback steps and collision state; only a
    // change restarts them and logs.
    if (command != m_command) {
        m_command = command;
        m_step = 0;
        m_collision = false;
        log(now, std::string("Continuous command: ") + commandName(command) +
                     (record[0] ? " (interoperability mode)" : ""));
    }
    // Every record ends a running loop. A record that repeats the same looping action restarts its
    // count from zero.
    m_loopAction = 0;
    if (action == 0)
        return;
    // Only WUPA and WUPB can loop; any other non-zero action logs one line, even with the loop
    // switch set.
    if ((action == WUPA || action == WUPB) && loop) {
        m_loopAction = action;
        m_loopStart = now;
        m_loopLines = 0;
        // Due at once, so the first line goes out on the next emitDue.
        m_loopDue = now;
        log(now, std::string("Looping ") + actionName(action));
        return;
    }
    log(now, std::string(actionName(action)) + ": " + answer(action));
}

void EmvcoEngine::cycle(Clock::time_point now)
{
    switch (m_command) {
    case LOOPBACK: {
        const std::vector<VirtualTag> tags = m_polling.polled(m_field.tags);
        // Two or more polled cards report a collision status and log once. Later cycles stay quiet
        // while m_collision is set; only a tag being presented or removed, or a command change,
        // clears it.
        if (tags.size() > 1) {
            if (!m_collision) {
                status(now, {ACTIVE, 0, 0, 0, FAIL, NO_CARD, 0, 0});
                log(now, "Collision: " + std::to_string(tags.size()) + " cards in the field");
            }
            m_collision = true;
            return;
        }
        // With no card, or after the fourth step, a cycle does nothing; m_step counts 1 polling, 2
        // activation, 3 test, 4 completion.
        if (tags.empty() || m_step >= 4)
            return;
        const VirtualTag &tag = tags.front();
        ++m_step;
        // A step flag is set once m_step reaches that step. At m_step 2 the status is {1, 1, 0, 0,
        // 0, technology, protocol, 0}; technology and protocol appear from activation on, and the
        // EMV flag only at completion.
        const auto done = [this](unsigned step) { return uint8_t(m_step >= step ? ACTIVE : 0); };
        status(now, {ACTIVE, done(2), done(3), done(4), 0, m_step > 1 ? tag.technology : NO_CARD,
                     uint8_t(m_step > 1 ? tag.protocol : 0), uint8_t(m_step > 3 && tag.emv)});
        switch (m_step) {
        case 1:
            log(now, "Polling: card " + uidText(tag.uid));
            break;
        case 2:
            log(now, "Activated: technology " + std::to_string(tag.technology) + ", protocol " +
                         std::to_string(tag.protocol));
            break;
        case 3:
            log(now, "Loopback: APDU echoed");
            break;
        default:
            log(now, "Transaction complete");
            break;
        }
        return;
    }
    case TRANSAC_A:
    case TRANSAC_B:
        // TRANSAC A and B repeat the WUPA or WUPB answer each cycle; carrier and unknown commands
        // log nothing here, only the change line from applyRecord.
        log(now, std::string(commandName(m_command)) + ": " + answer(m_command == TRANSAC_A ? WUPA : WUPB));
        return;
    default:
        return;
    }
}

void EmvcoEngine::loopLines(Clock::time_point now, std::size_t room)
{
    // due counts the lines owed since the loop began, the first at elapsed 0. Falling more than a
    // second behind drops the oldest: at 2500 a second, elapsed 3 s gives due 7501; with 1000
    // sent, m_loopLines jumps to 5001, leaving 2500 to send.
    const auto elapsed = std::chrono::duration<double>(now - m_loopStart).count();
    const auto due = static_cast<uint64_t>(elapsed * m_settings.loopLinesPerSecond) + 1;
    if (due > m_loopLines + m_settings.loopLinesPerSecond)
        m_loopLines = due - m_settings.loopLinesPerSecond;
    const std::string answered = answer(m_loopAction);
    std::size_t bytes = 0;
    // At least one line goes out per call, even when room is zero; after that, lines stop once
    // their frame bytes reach room.
    while (m_loopLines < due && (bytes == 0 || bytes < room)) {
        ++m_loopLines;
        bytes += log(now, std::string(actionName(m_loopAction)) + ' ' + std::to_string(m_loopLines) + ": " +
                              answered);
    }
    // Leftover lines make the loop due again at once; otherwise the next batch waits LOOP_TICK.
    m_loopDue = m_loopLines < due ? now : now + LOOP_TICK;
}

std::string EmvcoEngine::answer(uint8_t action) const
{
    // RATS is answered by a type A card, and every action but WUPA and RATS by a type B card. The
    // first matching tag in the whole field answers, without the polling record's filter.
    const uint8_t technology = action == WUPA || action == RATS ? TYPE_A : TYPE_B;
    const auto card =
        std::find_if(m_field.tags.begin(), m_field.tags.end(),
                     [technology](const VirtualTag &tag) { return tag.technology == technology; });
    // RESET answers even with an empty field.
    if (action == RESET)
        return "field off and on";
    if (card == m_field.tags.end())
        return "no answer";
    switch (action) {
    case WUPA:
        return "ATQA from " + uidText(card->uid);
    case WUPB:
        return "ATQB from " + uidText(card->uid);
    default:
        // RATS and ATTRIB need a card with protocol ISO_DEP; other cards give no answer.
        return card->protocol == ISO_DEP ? (action == RATS ? "ATS received" : "ATTRIB answered")
                                         : "no answer";
    }
}

std::size_t EmvcoEngine::log(Clock::time_point now, const std::string &text)
{
    // logPayload cuts the text to what a log payload holds. The returned size is the whole
    // frame's, which loopLines weighs against the link's room.
    BoardEvent event{frames::event(EVT_LOG, frames::logPayload(microsSince(m_start, now), text)),
                     "log: " + text};
    const std::size_t size = event.frame.size();
    m_queue.push(now, std::move(event));
    return size;
}

void EmvcoEngine::status(Clock::time_point now, const Status &status)
{
    // The description shows the eight status bytes in hex, e.g. 01 00 00 00 03 FF 00 00 for a
    // collision.
    m_queue.push(now, {frames::event(EVT_EMVCO_STATUS, {status.begin(), status.end()}),
                       "EMVCo status: " + frames::toHex({status.begin(), status.end()})});
}

} // namespace kvo::vboard

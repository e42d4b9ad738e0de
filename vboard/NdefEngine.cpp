/*
 * Runs the NDEF tag application on a shared Field. Tags the polling record finds are read into
 * queued 0xEF notifications, or written when the field holds an armed write, and removals and
 * crowded fields are reported too. found filters the field's tags through m_polling, and each path
 * that acts on a tag first requires that exactly one was found. Writes change the tag and the
 * field's written map in place, so the Field must outlive the engine.
 */
#include "vboard/NdefEngine.h"

#include "vboard/Frames.h"

#include <algorithm>

namespace kvo::vboard {

namespace {

constexpr uint8_t EVT_NDEF = 0xEF;
constexpr uint8_t NDEF_WRITE = 0x9F;
constexpr uint8_t READ = 0;
constexpr uint8_t READ_MORE = 1;
constexpr uint8_t WRITTEN = 2;
constexpr uint8_t REMOVED = 3;
constexpr uint8_t MULTIPLE_CARDS = 4;
constexpr std::size_t LAST_PART = 252; // an event of more bytes announces another part

BoardEvent notification(uint8_t id, const std::string &note, std::vector<uint8_t> rest = {})
{
    // The notification id becomes the first payload byte, ahead of any data.
    rest.insert(rest.begin(), id);
    return {frames::event(EVT_NDEF, rest), "NDEF: " + note};
}

} // namespace

NdefEngine::NdefEngine(Field &field, const std::vector<uint8_t> &pollingRecord, Clock::time_point now)
    : m_field(field)
    , m_polling(pollingRecord)
{
    const std::vector<VirtualTag *> tags = found();
    if (tags.size() == 1)
        foundAlone(*tags.front(), now);
    else if (tags.size() > 1)
        m_queue.push(now, notification(MULTIPLE_CARDS, "multiple cards"));
}

std::vector<VirtualTag *> NdefEngine::found()
{
    std::vector<VirtualTag *> tags;
    for (VirtualTag &tag : m_field.tags) {
        if (m_polling.polls(tag))
            tags.push_back(&tag);
    }
    return tags;
}

void NdefEngine::foundAlone(VirtualTag &tag, Clock::time_point now)
{
    if (m_field.armedWrite) {
        write(tag, now);
        return;
    }
    for (BoardEvent &event : readEvents(tag))
        m_queue.push(now, std::move(event));
}

std::vector<BoardEvent> NdefEngine::readEvents(const VirtualTag &tag)
{
    const std::vector<uint8_t> message = tag.ndef.value_or(std::vector<uint8_t>());
    std::vector<uint8_t> first = cardEntry(tag);
    // Room for message bytes is the payload limit minus the id byte and the card entry; with a
    // 15-byte entry, 254 - 1 - 15 = 238.
    const std::size_t firstPart = std::min(message.size(), frames::MAX_EVENT_PAYLOAD - 1 - first.size());
    first.insert(first.end(), message.begin(), message.begin() + static_cast<std::ptrdiff_t>(firstPart));
    std::vector<BoardEvent> events{
        notification(READ,
                     "read " + uidText(tag.uid) + ", " + std::to_string(message.size()) +
                         (tag.ndef ? " message bytes" : " bytes (no NDEF message)"),
                     first)};
    std::size_t sent = firstPart;
    // Size of the last queued event's payload, id byte included; above 252 it demands a follow-up.
    // With a 15-byte entry, a 236-byte message makes 252 and stops, while 237 makes 253, so a
    // follow-up with 0 message bytes is queued.
    std::size_t lastEvent = 1 + first.size();
    while (lastEvent > LAST_PART) {
        // Each follow-up carries up to 253 message bytes; a full one makes 254 and forces yet
        // another.
        const std::size_t part = std::min(message.size() - sent, frames::MAX_EVENT_PAYLOAD - 1);
        events.push_back(notification(READ_MORE, "next " + std::to_string(part) + " message bytes",
                                      {message.begin() + static_cast<std::ptrdiff_t>(sent),
                                       message.begin() + static_cast<std::ptrdiff_t>(sent + part)}));
        sent += part;
        lastEvent = 1 + part;
    }
    return events;
}

void NdefEngine::tagPresented(const VirtualTag &tag, Clock::time_point now)
{
    if (!m_polling.polls(tag))
        return;
    const std::vector<VirtualTag *> tags = found();
    if (tags.size() > 1) {
        m_queue.push(now, notification(MULTIPLE_CARDS, "multiple cards"));
        return;
    }
    // The arriving tag is acted on only if it is the one tag found, matched by uid.
    if (tags.size() == 1 && tags.front()->uid == tag.uid)
        foundAlone(*tags.front(), now);
}

void NdefEngine::tagRemoved(const VirtualTag &tag, Clock::time_point now)
{
    if (m_polling.polls(tag))
        m_queue.push(now, notification(REMOVED, "removed " + uidText(tag.uid)));
}

void NdefEngine::recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now)
{
    if (commandId == PollingRecord::COMMAND) {
        m_polling = PollingRecord(params);
        return;
    }
    if (commandId != NDEF_WRITE || !m_field.armedWrite)
        return;
    const std::vector<VirtualTag *> tags = found();
    if (tags.size() == 1)
        write(*tags.front(), now);
    else if (tags.size() > 1)
        m_queue.push(now, notification(MULTIPLE_CARDS, "multiple cards"));
}

void NdefEngine::write(VirtualTag &tag, Clock::time_point now)
{
    const uint16_t status = tag.readOnly ? WRITE_REFUSED : 0;
    std::string note = "write to " + uidText(tag.uid);
    if (tag.readOnly) {
        note += " refused: read-only";
    } else {
        tag.ndef = *m_field.armedWrite;
        m_field.written[tag.uid] = *tag.ndef;
        note += ": " + std::to_string(tag.ndef->size()) + " bytes";
        // Cleared only on success, so a refused write stays armed for the next tag.
        m_field.armedWrite.reset();
    }
    std::vector<uint8_t> data;
    frames::appendBigEndian16(data, status);
    m_queue.push(now, notification(WRITTEN, note, data));
}

} // namespace kvo::vboard

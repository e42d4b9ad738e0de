/*
 * Builds the byte frames sent to the host, each a length byte followed by its body, plus
 * big-endian helpers and hex text for descriptions. A reply carries the command id, a reply
 * marker, a status and a 16-bit code before any data. An event carries a code and an event marker
 * before its payload.
 */
#include "vboard/Frames.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace kvo::vboard::frames {

std::vector<uint8_t> frame(const std::vector<uint8_t> &body)
{
    if (body.size() > 255)
        throw std::invalid_argument("A frame body holds at most 255 bytes");
    std::vector<uint8_t> out;
    out.reserve(body.size() + 1);
    // The length byte counts only the body, so a 3-byte body gives a 4-byte frame starting with 3.
    out.push_back(static_cast<uint8_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> fullReply(uint8_t id, uint8_t status, uint16_t code, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> body{id, REPLY_MARKER, status};
    appendBigEndian16(body, code);
    body.insert(body.end(), data.begin(), data.end());
    return frame(body);
}

std::vector<uint8_t> success(uint8_t id, const std::vector<uint8_t> &data)
{
    return fullReply(id, STATUS_OK, 0, data);
}

std::vector<uint8_t> failure(uint8_t id, uint16_t code)
{
    return fullReply(id, STATUS_SDK, code);
}

std::vector<uint8_t> shortAck(uint8_t id, uint8_t status)
{
    return frame({id, REPLY_MARKER, status});
}

std::vector<uint8_t> event(uint8_t code, const std::vector<uint8_t> &payload)
{
    // Here the length byte counts the code and marker as well as the payload, and nothing is
    // prefixed by frame.
    if (payload.size() > MAX_EVENT_PAYLOAD)
        throw std::invalid_argument("An event payload holds at most 254 bytes");
    // Sized first: an insert behind a three-byte list makes g++ 12 at -O3 see a copy out of bounds.
    std::vector<uint8_t> out(payload.size() + 3);
    out[0] = static_cast<uint8_t>(payload.size() + 2); // 256 wraps to 0
    out[1] = code;
    out[2] = EVENT_MARKER;
    std::copy(payload.begin(), payload.end(), out.begin() + 3);
    return out;
}

std::vector<uint8_t> logPayload(uint32_t micros, const std::string &text)
{
    std::vector<uint8_t> payload;
    appendBigEndian32(payload, micros);
    // The text is cut so that the 4-byte time plus the text fits one event payload; a longer line
    // loses its end.
    payload.insert(payload.end(), text.begin(),
                   text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), MAX_EVENT_PAYLOAD - 4)));
    return payload;
}

void appendBigEndian16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void appendBigEndian32(std::vector<uint8_t> &out, uint32_t value)
{
    appendBigEndian16(out, static_cast<uint16_t>(value >> 16));
    appendBigEndian16(out, static_cast<uint16_t>(value & 0xFFFF));
}

uint16_t readBigEndian16(const uint8_t *data)
{
    // {0x12, 0x34} reads as 0x1234.
    return static_cast<uint16_t>((data[0] << 8) | data[1]);
}

uint32_t readBigEndian32(const uint8_t *data)
{
    return (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) |
           uint32_t{data[3]};
}

std::string toHex(const std::vector<uint8_t> &bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);
    // Four chars hold a space, two hex digits and the terminating NUL; {0x0A, 0xFF} prints as "0A
    // FF".
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
        out += digits;
    }
    return out;
}

} // namespace kvo::vboard::frames

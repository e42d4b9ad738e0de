#include "vboard/MalformedEvents.h"

#include "vboard/Frames.h"

#include <map>
#include <stdexcept>

namespace kvo::vboard::malformed {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes hex(const char *text)
{
    Bytes bytes;
    for (const char *c = text; c[0] && c[1]; c += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(c, 2), nullptr, 16)));
    return bytes;
}

Bytes padded(Bytes bytes, uint8_t fill)
{
    bytes.resize(frames::MAX_EVENT_PAYLOAD, fill);
    return bytes;
}

struct Forms
{
    Bytes shortForm;
    Bytes longForm;
};

// The least valid payload of each layout, as the applications would send it, taken as the base.
const std::map<uint8_t, Forms> &forms()
{
    static const std::map<uint8_t, Forms> table{
        // Q-factor data: first frequency, step, then samples of two bytes, at least one; the
        // short form carries half a sample.
        {0xEB, {hex("00C3500000001388FF"), padded(hex("00C3500000001388"), 0xFF)}},
        // Q-factor result: centre, upper, lower, Q x 100.
        {0xEC, {hex("00CEE8C000CFD32000CDFE6000000F"), hex("00CEE8C000CFD32000CDFE6000000FA000")}},
        // RSSI: two thresholds, RSSI, DDPC state.
        {0xED, {hex("012C00C803E8"), hex("012C00C803E80200")}},
        // Detect: cycle flag and entry count, then entries of 15 bytes.
        {0xE0, {hex("80"), padded(hex("8010"), 0x00)}},
        // LPCD count and HCE status: one byte each.
        {0xEA, {{}, hex("0300")}},
        {0xE3, {{}, hex("0100")}},
        // Log: four-byte time stamp, then text.
        {0xF0, {hex("000003"), padded(hex("000003E8"), 'x')}},
        // EMVCo status: eight step and card bytes.
        {0xE7, {hex("01020300010004"), hex("010203000100040100")}},
        // GPIO levels: eight bytes.
        {0xE9, {hex("00010000000000"), hex("000100000000000100")}},
        // NDEF read: id 0, card entry of 15 bytes (one short here), then the message.
        {0xEF,
         {hex("000400000004010203040000000000"), padded(hex("00040000000401020304000000000000"), 0x55)}},
        // System status: one byte.
        {0xEE, {{}, hex("0000")}},
    };
    return table;
}

} // namespace

std::vector<uint8_t> eventCodes()
{
    std::vector<uint8_t> codes;
    for (const auto &[code, form] : forms())
        codes.push_back(code);
    return codes;
}

std::vector<uint8_t> payload(uint8_t eventCode, Kind kind)
{
    const auto found = forms().find(eventCode);
    if (found == forms().end())
        throw std::invalid_argument("No application sends the event " + frames::toHex({eventCode}));
    return kind == Kind::Short ? found->second.shortForm : found->second.longForm;
}

std::string kindName(Kind kind)
{
    return kind == Kind::Short ? "too short" : "too long";
}

} // namespace kvo::vboard::malformed

/*
 * Turns a virtual tag into its fixed-size card entry for the board's events and its identifier
 * into hexadecimal text.
 */
#include "vboard/VirtualTag.h"

#include <algorithm>
#include <cstdio>

namespace kvo::vboard {

std::vector<uint8_t> VirtualTag::defaultUid()
{
    return {0x04, 0xA1, 0x0B, 0xFF};
}

std::vector<uint8_t> cardEntry(const VirtualTag &tag)
{
    // Identifiers over MAX_UID bytes are cut; shorter ones leave zeros, so four bytes give length
    // 4 then six zero bytes.
    const std::size_t length = std::min(tag.uid.size(), VirtualTag::MAX_UID);
    std::vector<uint8_t> entry(5 + VirtualTag::MAX_UID, 0);
    entry[0] = tag.protocol;
    entry[1] = tag.technology;
    entry[2] = tag.bitRatePiccToPcd;
    entry[3] = tag.bitRatePcdToPicc;
    entry[4] = static_cast<uint8_t>(length);
    std::copy_n(tag.uid.begin(), length, entry.begin() + 5);
    return entry;
}

std::string uidText(const std::vector<uint8_t> &uid)
{
    std::string text;
    char digits[3];
    for (const uint8_t byte : uid) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

} // namespace kvo::vboard

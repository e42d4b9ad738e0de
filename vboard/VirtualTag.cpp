#include "vboard/VirtualTag.h"

#include <algorithm>
#include <cstdio>

namespace kvo::vboard {

std::vector<uint8_t> cardEntry(const VirtualTag &tag)
{
    const std::size_t length = std::min(tag.uid.size(), VirtualTag::MAX_UID);
    std::vector<uint8_t> entry{tag.protocol, tag.technology, tag.bitRatePiccToPcd, tag.bitRatePcdToPicc,
                               static_cast<uint8_t>(length)};
    entry.insert(entry.end(), tag.uid.begin(), tag.uid.begin() + static_cast<std::ptrdiff_t>(length));
    entry.resize(5 + VirtualTag::MAX_UID, 0);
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

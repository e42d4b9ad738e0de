#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvo::vboard {

// A card or tag that a test holds to the board's antenna. Its identifier names it among the
// tags in the field. The numbers are the board's own codes, passed on unchecked.
struct VirtualTag
{
    static constexpr std::size_t MAX_UID = 10; // what one card entry of an event carries

    // Out of line: inlined into a caller, g++ 12 at -O3 takes the list's bytes for uninitialised.
    static std::vector<uint8_t> defaultUid();

    std::vector<uint8_t> uid = defaultUid(); // 1 to MAX_UID bytes
    uint8_t protocol = 4;                    // 2 T2T, 3 T3T, 4 T4T, 5 T5T, 6 NFC-DEP
    uint8_t technology = 0;                  // 0 A, 1 B, 2 F, 3 V, 4 ACM
    uint8_t bitRatePiccToPcd = 0;            // 0 106 kbit/s ... 3 848 kbit/s
    uint8_t bitRatePcdToPicc = 0;
    std::optional<std::vector<uint8_t>> ndef; // its NDEF message; nothing on a tag without NDEF
    bool readOnly = false;                    // a write to it fails
    bool emv = true;                          // an EMV payment card, for the EMVCo loopback

    bool operator==(const VirtualTag &) const = default;
};

// The 15 bytes that describe a card in the discovery and NDEF events: protocol, technology,
// bit rate card to reader, bit rate reader to card, identifier length, then ten identifier bytes
// of which the first `length` count.
std::vector<uint8_t> cardEntry(const VirtualTag &tag);
// The identifier as upper-case hexadecimal without separators, as the transcript shows it.
std::string uidText(const std::vector<uint8_t> &uid);

} // namespace kvo::vboard

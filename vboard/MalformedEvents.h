#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Events that break their application's layout, for testing the host's checks. For each event
// code the applications send:
// - short: one byte less than the layout's least (an empty payload where one byte is the least);
// - long: for a fixed-size layout one byte more than it; for one of open size (Q-factor data,
//   detect, log, NDEF) a payload filling the whole frame (254 bytes), which the host's reader
//   must take with the length byte 0.
namespace kvo::vboard::malformed {

enum class Kind {
    Short,
    Long,
};

std::vector<uint8_t> eventCodes(); // the codes this knows, in ascending order
// Throws std::invalid_argument for a code it does not know.
std::vector<uint8_t> payload(uint8_t eventCode, Kind kind);
std::string kindName(Kind kind);

} // namespace kvo::vboard::malformed

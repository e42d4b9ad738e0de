#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kvo::conv {

// One register of a section: exactly one pair, register name to value text. A map rather than a
// pair because it is filled straight from the one-member JSON objects of the DAT mapping.
using RegisterEntry = std::map<std::string, std::string, std::less<>>;
using RegisterList = std::vector<RegisterEntry>;

// The in-memory register image: section label to its registers in file order.
using DatModel = std::map<std::string, RegisterList, std::less<>>;

// Build metadata written into and read back from register files, ordered by key.
using MetaData = std::map<std::string, std::string, std::less<>>;

// A metadata value that the C files' comment cannot hold as it stands, one that would end the
// comment ("*/"), open one inside it ("/*", which compilers warn about) or end its line (a line
// feed or a carriage return), is written escaped: each '%', '*', line feed and carriage return as
// '%' and two upper-case hexadecimal digits, and its line carries this mark right after the key's
// colon, in place of the blank that every file written before holds there. Every other value is
// written as it is.
inline constexpr char METADATA_ESCAPE_MARK = '^';
[[nodiscard]] bool needsMetaDataEscape(std::string_view value);
[[nodiscard]] std::string escapeMetaDataValue(std::string_view value);
// Each '%' followed by two hexadecimal digits becomes that byte; any other character stays.
[[nodiscard]] std::string unescapeMetaDataValue(std::string_view text);

// "0x" and at least four upper-case hexadecimal digits; a negative value gives the eight digits of
// its two's complement. Every writer of a register value uses this form.
[[nodiscard]] std::string registerValueText(int32_t value);

// Reads the hexadecimal digits after the first two characters ("0x") of a value text as a signed
// 32-bit number: no digits read as 0, a number too large for 32 bits reads as the largest one.
// A text shorter than two characters throws std::out_of_range.
[[nodiscard]] int32_t registerValueFromText(std::string_view text);

// The value text of one register entry; throws std::invalid_argument for an entry that does not
// hold exactly one register.
[[nodiscard]] const std::string &registerValueOf(const RegisterEntry &entry);

} // namespace kvo::conv

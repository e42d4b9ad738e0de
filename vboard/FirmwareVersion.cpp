/*
 * Parses and prints three-part dotted version numbers.
 */
#include "vboard/FirmwareVersion.h"

#include <array>

namespace kvo::vboard {

std::optional<FirmwareVersion> FirmwareVersion::parse(const std::string &text)
{
    std::array<unsigned, 3> parts{};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == '.') {
            // A dot needs digits before it and may not start a fourth part.
            if (digits == 0 || ++part == parts.size())
                return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + unsigned(c - '0');
            // Leading zeros pass within three digits: "007.1.2" parses, while "1.256.0" and
            // "1.0002.3" do not.
            if (++digits > 3 || parts[part] > 255)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Requires exactly two dots and digits in the last part, so "1.2" and "1.2." fail.
    if (part != parts.size() - 1 || digits == 0)
        return std::nullopt;
    return FirmwareVersion{uint8_t(parts[0]), uint8_t(parts[1]), uint8_t(parts[2])};
}

std::string FirmwareVersion::text() const
{
    return std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
}

} // namespace kvo::vboard

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvo::vboard {

// "major.minor.patch", each part a decimal number from 0 to 255 (one byte each on the wire).
struct FirmwareVersion
{
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t patch = 0;

    static std::optional<FirmwareVersion> parse(const std::string &text);
    std::string text() const;
    bool operator==(const FirmwareVersion &) const = default;
};

} // namespace kvo::vboard

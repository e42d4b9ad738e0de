/*
 * Converts register values between numbers and their "0x" hexadecimal text, and percent-escapes
 * metadata values. escapeMetaDataValue and unescapeMetaDataValue are inverses for every escaped
 * character, so a value survives a round trip. registerValueOf reads the single value out of a
 * register entry.
 */
#include "conv/DatModel.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace kvo::conv {

std::string registerValueText(int32_t value)
{
    char digits[16];
    // At least four uppercase digits after "0x", with negatives reinterpreted as unsigned. For
    // example, 255 gives "0x00FF" and -1 gives "0xFFFFFFFF". The buffer holds the longest
    // ten-character form plus its terminator.
    const int length = std::snprintf(digits, sizeof digits, "0x%04X", static_cast<uint32_t>(value));
    return std::string(digits, static_cast<size_t>(length));
}

int32_t registerValueFromText(std::string_view text)
{
    if (text.size() < 2)
        throw std::out_of_range("Register value text too short: " + std::string(text));
    // The first two characters are skipped unchecked, so "0x1A" and "ab1A" both give 26.
    const std::string_view digits = text.substr(2);
    int32_t value = 0;
    // Characters after the hexadecimal digits are ignored, because end is not checked.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // An overflowing value saturates to the int32_t limit on its side instead of failing.
    if (error == std::errc::result_out_of_range)
        return digits.front() == '-' ? std::numeric_limits<int32_t>::min()
                                     : std::numeric_limits<int32_t>::max();
    if (error != std::errc())
        return 0;
    return value;
}

bool needsMetaDataEscape(std::string_view value)
{
    return value.find_first_of("\r\n") != std::string_view::npos ||
           value.find("*/") != std::string_view::npos || value.find("/*") != std::string_view::npos;
}

std::string escapeMetaDataValue(std::string_view value)
{
    std::string text;
    for (const char c : value) {
        if (c == '%' || c == '*' || c == '\r' || c == '\n') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            text += escaped;
        } else {
            text += c;
        }
    }
    return text;
}

std::string unescapeMetaDataValue(std::string_view text)
{
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        // Decodes only when two characters follow the '%' and both are hexadecimal digits. Any
        // other '%' is kept literally.
        if (text[i] == '%' && text.size() - i > 2) {
            const char *digits = text.data() + i + 1;
            unsigned char byte = 0;
            const auto [end, error] = std::from_chars(digits, digits + 2, byte, 16);
            if (error == std::errc() && end == digits + 2) {
                value += static_cast<char>(byte);
                i += 2;
                continue;
            }
        }
        value += text[i];
    }
    return value;
}

const std::string &registerValueOf(const RegisterEntry &entry)
{
    if (entry.size() != 1)
        throw std::invalid_argument("A register entry must hold exactly one register");
    return entry.begin()->second;
}

} // namespace kvo::conv

/*
 * Holds the fixed board set-ups and converts between their names and board options. Also derives a
 * six-digit serial number from a board name. Names are matched after ASCII-only lowering, so the
 * mixed-case antenna texts in the table match whatever case the caller types.
 */
#include "vboard/BoardOptions.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kvo::vboard {

namespace {

struct Setup
{
    const char *board;
    const char *chip;
    const char *antenna;
};

// The set-ups the tool offers default projects for.
constexpr std::array<Setup, 6> SETUPS{{
    {"KVO711K-MCU-MB", "KVO711K", "50x50_t2_w075_g025"},
    {"KVO711K-MCU-MB", "KVO711K", "24x40mm"},
    {"KVO716K for IoT", "KVO716K", "36x36_T3_W050_G025"},
    {"KVO716KIOTEB", "KVO716K", "36x36_T3_W050_G025"},
    {"KVO7XXKEB", "KVO731K", "50x50_T2_W075_G025"},
    {"KVO7XXKEB", "KVO741K", "50x50_T2_W075_G025"},
}};

std::string setupName(const Setup &setup)
{
    return std::string(setup.board) + '+' + setup.chip + '+' + setup.antenna;
}

// ASCII letters only, whatever the C library's locale: in Turkish std::tolower('I') is not 'i'.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

} // namespace

std::string serialNumberFor(const std::string &name)
{
    // Start of the trailing digit run: "vboard0" gives 6, so its digits are "0". A name without
    // trailing digits gives its own size, and an all-digit name gives 0 because npos plus one
    // wraps to zero.
    const std::size_t digits = name.find_last_not_of("0123456789") + 1;
    unsigned long number = 0;
    // At most six digits, so stoul cannot overflow; "vboard2" gives 2 + 1 = 3.
    if (digits < name.size() && name.size() - digits <= 6)
        number = std::stoul(name.substr(digits)) + 1;
    // With no usable trailing number, or with "999999" whose successor needs seven digits, the
    // number comes from a hash of the whole name cut to six digits.
    if (number == 0 || number > 999'999) {
        uint32_t hash = 2'166'136'261U; // FNV-1a
        for (const unsigned char c : name)
            hash = (hash ^ c) * 16'777'619U;
        number = hash % 1'000'000;
    }
    char text[8];
    // Zero-padded to six digits, which with the NUL fits the eight-byte buffer: 3 becomes
    // "000003".
    std::snprintf(text, sizeof text, "%06lu", number);
    return text;
}

std::vector<std::string> setupNames()
{
    std::vector<std::string> names;
    for (const Setup &setup : SETUPS)
        names.push_back(setupName(setup));
    return names;
}

bool applySetup(BoardOptions &options, const std::string &name)
{
    const auto found = std::find_if(SETUPS.begin(), SETUPS.end(), [&](const Setup &setup) {
        return lower(setupName(setup)) == lower(name);
    });
    if (found == SETUPS.end())
        return false;
    // Only the identity and information fields change; serial number, versions and behaviour stay
    // as they were.
    options.ident = found->board;
    options.usbDescription = std::string(found->board) + " virtual evaluation board";
    options.info.boardName = found->board;
    options.info.boardTypeName = found->board;
    options.info.siliconName = found->chip;
    options.info.siliconDesignStep = "AA";
    options.info.antennaName = found->antenna;
    return true;
}

} // namespace kvo::vboard

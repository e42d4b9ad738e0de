/*
 * Splits a count-prefixed list into its commands, rejecting the whole list when any count overruns
 * the bytes left.
 */
#include "vboard/FelicaCommands.h"

namespace kvo::vboard::records {

std::optional<std::vector<std::vector<uint8_t>>> felicaGenericCommands(const std::vector<uint8_t> &list)
{
    std::vector<std::vector<uint8_t>> commands;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t count = list[at++];
        // at never exceeds list.size() here, so the subtraction cannot wrap. {2, AA, BB, 0} gives
        // AA BB and an empty command; {3, AA} gives nothing; an empty list gives no commands.
        if (count > list.size() - at)
            return std::nullopt;
        commands.emplace_back(list.begin() + static_cast<std::ptrdiff_t>(at),
                              list.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
    }
    return commands;
}

} // namespace kvo::vboard::records

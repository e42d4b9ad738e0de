#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kvo::vboard::records {

// The generic FeliCa commands after the record's 11-byte header: each a count byte and that many
// command bytes, to the end of the record. Nothing when an entry runs past the end, which is
// how a miscounted entry shows.
std::optional<std::vector<std::vector<uint8_t>>> felicaGenericCommands(const std::vector<uint8_t> &list);

} // namespace kvo::vboard::records

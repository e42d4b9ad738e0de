#pragma once

#include "vboard/BoardOptions.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace kvo::vboard {

// A board's start-up state from a JSON object: the options of BoardOptions by name ("setup" first,
// then the single keys over it), and whether it starts plugged. Unknown keys and values of the
// wrong type are errors, so a typing slip does not pass unnoticed.
struct Scenario
{
    BoardOptions options;
    bool plugged = true;

    // Throws std::runtime_error with a text that names the key at fault.
    static Scenario fromJson(const nlohmann::json &object, const BoardOptions &base = {});
    static Scenario load(const std::string &path, const BoardOptions &base = {});
    // Changes `info` by the members of `object` (the keys of the scenario's "info").
    static void applyInfo(const nlohmann::json &object, BoardInfo &info);
};

} // namespace kvo::vboard

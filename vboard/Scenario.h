#pragma once

#include "vboard/BoardOptions.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace kvo::vboard {

// A board's start-up state from a JSON object: the options of BoardOptions by name ("setup" first,
// then the single keys over it), the applications' settings, the tags in the field, and whether
// it starts plugged. Unknown keys and values of the wrong type or range are errors, so a typing
// slip does not pass unnoticed. The keys are listed in kvo-vboard --help.
struct Scenario
{
    BoardOptions options;
    bool plugged = true;

    // Throws std::runtime_error with a text that names the key at fault.
    static Scenario fromJson(const nlohmann::json &object, const BoardOptions &base = {});
    static Scenario load(const std::string &path, const BoardOptions &base = {});
    // Changes `info` by the members of `object` (the keys of the scenario's "info").
    static void applyInfo(const nlohmann::json &object, BoardInfo &info);
    // Changes `settings` by the members of `object`: "qFactor", "rssi", "discovery", "emvco",
    // "felica", "externalReader", "gpio", each an object of that application's keys.
    static void applyEngines(const nlohmann::json &object, EngineSettings &settings);
    // A tag as the scenario's "tags" list holds it.
    static VirtualTag tagFromJson(const nlohmann::json &object);
    // An identifier in hexadecimal: 1 to 10 bytes.
    static std::vector<uint8_t> uidFromJson(const nlohmann::json &value, const std::string &key);
};

} // namespace kvo::vboard

#include "vboard/Scenario.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

namespace kvo::vboard {

namespace {

using Json = nlohmann::json;

[[noreturn]] void badValue(const std::string &key, const char *expected)
{
    throw std::runtime_error("Scenario key \"" + key + "\" must be " + expected);
}

std::string text(const Json &value, const std::string &key)
{
    if (!value.is_string())
        badValue(key, "a text");
    return value.get<std::string>();
}

bool flag(const Json &value, const std::string &key)
{
    if (!value.is_boolean())
        badValue(key, "true or false");
    return value.get<bool>();
}

long long integer(const Json &value, const std::string &key, long long low, long long high)
{
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        badValue(key, ("a whole number from " + std::to_string(low) + " to " + std::to_string(high)).c_str());
    return value.get<long long>();
}

template <typename Target>
void applyKeys(
    const Json &object, Target &target,
    const std::map<std::string, std::function<void(const Json &, const std::string &, Target &)>> &keys,
    const char *what)
{
    if (!object.is_object())
        throw std::runtime_error(std::string(what) + " must be a JSON object");
    for (const auto &[key, value] : object.items()) {
        const auto handler = keys.find(key);
        if (handler == keys.end())
            throw std::runtime_error(std::string("Unknown key \"") + key + "\" in " + what);
        handler->second(value, key, target);
    }
}

template <typename Target> auto textOf(std::string Target::*member)
{
    return [member](const Json &value, const std::string &key, Target &target) {
        target.*member = text(value, key);
    };
}

auto optionText(std::string BoardOptions::*member)
{
    return [member](const Json &value, const std::string &key, Scenario &s) {
        s.options.*member = text(value, key);
    };
}

auto optionFlag(bool BoardOptions::*member)
{
    return [member](const Json &value, const std::string &key, Scenario &s) {
        s.options.*member = flag(value, key);
    };
}

} // namespace

void Scenario::applyInfo(const Json &object, BoardInfo &info)
{
    static const std::map<std::string, std::function<void(const Json &, const std::string &, BoardInfo &)>>
        keys{
            {"layout",
             [](const Json &v, const std::string &k, BoardInfo &t) {
                 const std::string layout = text(v, k);
                 if (layout != "extended" && layout != "short")
                     badValue(k, "\"extended\" or \"short\"");
                 t.layout = layout == "short" ? InfoLayout::Short : InfoLayout::Extended;
             }},
            {"chipOnIcBoard",
             [](const Json &v, const std::string &k, BoardInfo &t) { t.chipOnIcBoard = flag(v, k); }},
            {"boardTypeName", textOf(&BoardInfo::boardTypeName)},
            {"manufacturer", textOf(&BoardInfo::manufacturer)},
            {"date", textOf(&BoardInfo::date)},
            {"boardId", textOf(&BoardInfo::boardId)},
            {"boardName", textOf(&BoardInfo::boardName)},
            {"appUrl", textOf(&BoardInfo::appUrl)},
            {"boardVersion", textOf(&BoardInfo::boardVersion)},
            {"antennaName", textOf(&BoardInfo::antennaName)},
            {"siliconName", textOf(&BoardInfo::siliconName)},
            {"siliconDesignStep", textOf(&BoardInfo::siliconDesignStep)},
        };
    applyKeys(object, info, keys, "the board information");
}

Scenario Scenario::fromJson(const Json &object, const BoardOptions &base)
{
    using Keys = std::map<std::string, std::function<void(const Json &, const std::string &, Scenario &)>>;
    static const Keys keys{
        {"setup", [](const Json &, const std::string &, Scenario &) {}}, // applied first, below
        {"name", optionText(&BoardOptions::name)},
        {"portPath", optionText(&BoardOptions::portPath)},
        {"registryDir", optionText(&BoardOptions::registryDir)},
        {"wireModel", optionFlag(&BoardOptions::wireModel)},
        {"portAwayDelayMs",
         [](const Json &v, const std::string &k, Scenario &s) {
             s.options.portAwayDelay = std::chrono::milliseconds(integer(v, k, 0, 60000));
         }},
        {"ident", optionText(&BoardOptions::ident)},
        {"bootLoaderIdent", optionText(&BoardOptions::bootLoaderIdent)},
        {"firmwareVersion", optionText(&BoardOptions::firmwareVersion)},
        {"bootLoaderVersion", optionText(&BoardOptions::bootLoaderVersion)},
        {"developmentFirmware", optionFlag(&BoardOptions::developmentFirmware)},
        {"deviceKind",
         [](const Json &v, const std::string &k, Scenario &s) {
             const std::string kind = text(v, k);
             if (kind != "reader" && kind != "listener")
                 badValue(k, "\"reader\" or \"listener\"");
             s.options.deviceKind = kind == "listener" ? DeviceKind::Listener : DeviceKind::Reader;
         }},
        {"startInBootLoader", optionFlag(&BoardOptions::startInBootLoader)},
        {"startMode", [](const Json &v, const std::string &k,
                         Scenario &s) { s.options.startMode = uint8_t(integer(v, k, 0, 255)); }},
        {"serialNumber", optionText(&BoardOptions::serialNumber)},
        {"description", optionText(&BoardOptions::usbDescription)},
        {"info", [](const Json &v, const std::string &, Scenario &s) { applyInfo(v, s.options.info); }},
        {"plugged", [](const Json &v, const std::string &k, Scenario &s) { s.plugged = flag(v, k); }},
    };

    Scenario scenario{base};
    if (object.is_object() && object.contains("setup")) {
        const std::string setup = text(object["setup"], "setup");
        if (!applySetup(scenario.options, setup))
            throw std::runtime_error("Unknown board set-up \"" + setup + "\"");
    }
    applyKeys(object, scenario, keys, "the scenario");
    return scenario;
}

Scenario Scenario::load(const std::string &path, const BoardOptions &base)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("Cannot open the scenario " + path);
    Json object;
    try {
        object = Json::parse(file);
    } catch (const Json::parse_error &e) {
        throw std::runtime_error("The scenario " + path + " is not valid JSON: " + e.what());
    }
    return fromJson(object, base);
}

} // namespace kvo::vboard

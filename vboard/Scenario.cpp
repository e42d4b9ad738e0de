/*
 * Builds a Scenario from JSON on top of given BoardOptions. load reads and parses a file; fromJson
 * applies any named set-up first, then the scenario's own keys, then the application settings.
 * Keys are dispatched through tables from name to handler. Each handler checks its value's type
 * and range and writes one field. An unknown key, wrong type or out-of-range value throws
 * std::runtime_error naming the key. Absent keys keep the value from the base options or the
 * set-up.
 */
#include "vboard/Scenario.h"

#include "vboard/NdefRecords.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

namespace kvo::vboard {

namespace {

using Json = nlohmann::json;

// Never returns, so a caller that falls through to it needs no return value after it.
[[noreturn]] void badValue(const std::string &key, const char *expected)
{
    throw std::runtime_error("Scenario key \"" + key + "\" must be " + expected);
}

std::string text(const Json &value, const std::string &key)
{
    // No conversion is made: a number or null where text is expected is refused.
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
    // The value must be a JSON integer, so 5.0 is refused even though it is whole. Both bounds are
    // inclusive.
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        badValue(key, ("a whole number from " + std::to_string(low) + " to " + std::to_string(high)).c_str());
    return value.get<long long>();
}

double real(const Json &value, const std::string &key, double low, double high)
{
    // Integers and reals are both accepted, and both bounds are inclusive.
    if (!value.is_number() || value.get<double>() < low || value.get<double>() > high)
        badValue(key, ("a number from " + std::to_string(low) + " to " + std::to_string(high)).c_str());
    return value.get<double>();
}

std::chrono::milliseconds milliseconds(const Json &value, const std::string &key, long long low)
{
    // Every duration is capped at 60000 ms; the lower bound comes from the caller.
    return std::chrono::milliseconds(integer(value, key, low, 60000));
}

uint8_t byte(const Json &value, const std::string &key)
{
    return static_cast<uint8_t>(integer(value, key, 0, 255));
}

std::vector<uint8_t> hexBytes(const Json &value, const std::string &key)
{
    const std::string digits = text(value, key);
    std::vector<uint8_t> bytes;
    std::string compact;
    // Spaces are dropped wherever they stand, even inside a byte, so "04 D2" and "0 4D2" both give
    // 04 D2. Any other separator, such as ':', is refused.
    for (const char c : digits) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            compact += c;
        else if (c != ' ')
            badValue(key, "hexadecimal bytes");
    }
    // "4D2" has three digits and is refused. An empty string gives no bytes, and the callers
    // decide whether that is allowed.
    if (compact.size() % 2 != 0)
        badValue(key, "hexadecimal bytes, two digits each");
    for (std::size_t i = 0; i < compact.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(compact.substr(i, 2), nullptr, 16)));
    return bytes;
}

template <typename Target>
void applyKeys(
    const Json &object, Target &target,
    const std::map<std::string, std::function<void(const Json &, const std::string &, Target &)>> &keys,
    const char *what)
{
    if (!object.is_object())
        throw std::runtime_error(std::string(what) + " must be a JSON object");
    // nlohmann::json keeps object keys sorted, so handlers run in key order rather than text
    // order. That is why "setup" is applied separately, before this loop.
    for (const auto &[key, value] : object.items()) {
        const auto handler = keys.find(key);
        if (handler == keys.end())
            throw std::runtime_error(std::string("Unknown key \"") + key + "\" in " + what);
        handler->second(value, key, target);
    }
}

// Builds a handler that stores a text value into the given string member of the target.
template <typename Target> auto textOf(std::string Target::*member)
{
    return [member](const Json &value, const std::string &key, Target &target) {
        target.*member = text(value, key);
    };
}

auto optionText(std::string BoardOptions::*member)
{
    // Writes into the scenario's options rather than into the scenario itself.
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

// Durations must be at least 1 ms by default; the pause and GPIO period keys pass 0 to allow none.
template <typename Target> auto periodOf(std::chrono::milliseconds Target::*member, long long low = 1)
{
    return [member, low](const Json &value, const std::string &key, Target &target) {
        target.*member = milliseconds(value, key, low);
    };
}

// A 16-bit value, or null for one the board works out itself.
template <typename Target> auto wordOrNullOf(std::optional<uint16_t> Target::*member)
{
    return [member](const Json &value, const std::string &key, Target &target) {
        // null resets the field to empty, so a value set by the base or set-up can be cleared
        // again.
        target.*member = value.is_null()
                             ? std::nullopt
                             : std::optional(static_cast<uint16_t>(integer(value, key, 0, 0xFFFF)));
    };
}

template <typename Target>
using KeyMap = std::map<std::string, std::function<void(const Json &, const std::string &, Target &)>>;

constexpr std::size_t MAX_NDEF = 8192; // bytes of a tag's message

// A string is taken as raw hexadecimal bytes. An object builds a message from its "type" and the
// fields that type permits.
std::vector<uint8_t> ndefFromJson(const Json &value)
{
    if (value.is_string())
        return hexBytes(value, "ndef");
    if (!value.is_object() || !value.contains("type"))
        badValue("ndef", "hexadecimal bytes or an object with a \"type\"");
    const std::string type = text(value["type"], "type");
    // Fetches a field that the type requires, and throws when it is missing.
    const auto member = [&value](const char *key) -> const Json & {
        if (!value.contains(key))
            throw std::runtime_error(std::string("The NDEF message lacks \"") + key + "\"");
        return value[key];
    };
    // Runs before any field is read, so an unknown key is reported before a missing one; "type" is
    // always allowed.
    const auto allowed = [&value, &type](std::initializer_list<const char *> keys) {
        for (const auto &[key, ignored] : value.items()) {
            if (key != "type" && std::find(keys.begin(), keys.end(), key) == keys.end())
                throw std::runtime_error("Unknown key \"" + key + "\" in an NDEF message of type \"" + type +
                                         "\"");
        }
    };
    if (type == "empty") {
        allowed({});
        return ndef::emptyMessage();
    }
    if (type == "url") {
        allowed({"uri", "code"});
        // The code defaults to 0 and may be any byte; the URI is passed on as given.
        return ndef::uriMessage(value.contains("code") ? byte(value["code"], "code") : 0,
                                text(member("uri"), "uri"));
    }
    if (type == "text") {
        allowed({"text", "language"});
        const std::string language = value.contains("language") ? text(value["language"], "language") : "en";
        // The length is counted in bytes of the string: "en" passes, while "" and a 64-byte code
        // are refused.
        if (language.empty() || language.size() > 63)
            badValue("language", "a language code of 1 to 63 characters");
        return ndef::textMessage(language, text(member("text"), "text"));
    }
    if (type == "vcard") {
        allowed({"vcard"});
        return ndef::mimeMessage("text/vcard", text(member("vcard"), "vcard"));
    }
    if (type == "raw") {
        allowed({"hex"});
        // The same as the plain string form, but written as an object.
        return hexBytes(member("hex"), "hex");
    }
    // badValue throws, so an unknown type never reaches the end of the function without a return.
    badValue("type", "\"empty\", \"url\", \"text\", \"vcard\" or \"raw\"");
}

} // namespace

std::vector<uint8_t> Scenario::uidFromJson(const Json &value, const std::string &key)
{
    std::vector<uint8_t> uid = hexBytes(value, key);
    // An empty identifier and one longer than VirtualTag::MAX_UID are both refused.
    if (uid.empty() || uid.size() > VirtualTag::MAX_UID)
        badValue(key, "an identifier of 1 to 10 bytes in hexadecimal");
    return uid;
}

VirtualTag Scenario::tagFromJson(const Json &object)
{
    // Built once, on the first call, and shared by later calls.
    static const KeyMap<VirtualTag> keys{
        {"uid", [](const Json &v, const std::string &k, VirtualTag &t) { t.uid = uidFromJson(v, k); }},
        {"protocol", [](const Json &v, const std::string &k, VirtualTag &t) { t.protocol = byte(v, k); }},
        {"technology", [](const Json &v, const std::string &k, VirtualTag &t) { t.technology = byte(v, k); }},
        {"bitRatePiccToPcd",
         [](const Json &v, const std::string &k, VirtualTag &t) { t.bitRatePiccToPcd = byte(v, k); }},
        {"bitRatePcdToPicc",
         [](const Json &v, const std::string &k, VirtualTag &t) { t.bitRatePcdToPicc = byte(v, k); }},
        {"ndef",
         [](const Json &v, const std::string &, VirtualTag &t) {
             // null means the tag has no NDEF message at all, which differs from an "empty"
             // message.
             if (v.is_null()) {
                 t.ndef.reset();
                 return;
             }
             t.ndef = ndefFromJson(v);
             // Checked after encoding, so the url and text forms count their record overhead too.
             if (t.ndef->size() > MAX_NDEF)
                 throw std::runtime_error("A tag holds at most " + std::to_string(MAX_NDEF) + " NDEF bytes");
         }},
        {"readOnly", [](const Json &v, const std::string &k, VirtualTag &t) { t.readOnly = flag(v, k); }},
        {"emv", [](const Json &v, const std::string &k, VirtualTag &t) { t.emv = flag(v, k); }},
    };
    // Starts from a default VirtualTag, so keys left out keep its defaults.
    VirtualTag tag;
    applyKeys(object, tag, keys, "a tag");
    return tag;
}

void Scenario::applyEngines(const Json &object, EngineSettings &settings)
{
    // Each application group has its own table; a group's object changes only the fields it names.
    static const KeyMap<QFactorSettings> qFactor{
        {"centreHz",
         [](const Json &v, const std::string &k, QFactorSettings &t) {
             // Starts at 1 because QFactorEngine::amplitude divides by the centre frequency.
             t.centreHz = static_cast<uint32_t>(integer(v, k, 1, 0xFFFF'FFFFLL));
         }},
        {"q", [](const Json &v, const std::string &k, QFactorSettings &t) { t.q = real(v, k, 0.5, 1000.0); }},
        {"samplesPerBlock",
         [](const Json &v, const std::string &k, QFactorSettings &t) {
             // At least 2, in line with the rule that a data event never carries a single sample.
             t.samplesPerBlock = static_cast<unsigned>(integer(v, k, 2, 122));
         }},
        {"blockIntervalMs", periodOf(&QFactorSettings::blockInterval)},
        {"sweepPauseMs", periodOf(&QFactorSettings::sweepPause, 0)},
    };
    static const KeyMap<RssiSettings> rssi{
        {"periodMs", periodOf(&RssiSettings::period)},
        {"level", wordOrNullOf(&RssiSettings::level)},
        {"swing", wordOrNullOf(&RssiSettings::swing)},
        {"swingPeriodMs", periodOf(&RssiSettings::swingPeriod)},
        {"noise", [](const Json &v, const std::string &k,
                     RssiSettings &t) { t.noise = static_cast<uint16_t>(integer(v, k, 0, 10000)); }},
    };
    static const KeyMap<DiscoverySettings> discovery{
        {"cycleMs", periodOf(&DiscoverySettings::cycle)},
        {"maxEntriesPerFrame",
         [](const Json &v, const std::string &k, DiscoverySettings &t) {
             t.maxEntriesPerFrame = static_cast<unsigned>(integer(v, k, 1, 255));
         }},
    };
    static const KeyMap<EmvcoSettings> emvco{
        {"cycleMs", periodOf(&EmvcoSettings::cycle)},
        {"loopLinesPerSecond",
         [](const Json &v, const std::string &k, EmvcoSettings &t) {
             t.loopLinesPerSecond = static_cast<unsigned>(integer(v, k, 1, 20000));
         }},
    };
    static const KeyMap<FelicaSettings> felica{
        {"outcome",
         [](const Json &v, const std::string &k, FelicaSettings &t) {
             const std::string outcome = text(v, k);
             // Only these three spellings are recognised, and matching is case-sensitive.
             if (outcome == "pass")
                 t.outcome = FelicaOutcome::Pass;
             else if (outcome == "fail")
                 t.outcome = FelicaOutcome::Fail;
             else if (outcome == "startFail")
                 t.outcome = FelicaOutcome::StartFail;
             else
                 badValue(k, "\"pass\", \"fail\" or \"startFail\"");
         }},
        {"lineIntervalMs", periodOf(&FelicaSettings::lineInterval)},
    };
    static const KeyMap<ReaderSettings> reader{
        {"on", [](const Json &v, const std::string &k, ReaderSettings &t) { t.on = flag(v, k); }},
        {"technology", [](const Json &v, const std::string &k,
                          ReaderSettings &t) { t.technology = static_cast<uint8_t>(integer(v, k, 0, 2)); }},
        {"stepMs", periodOf(&ReaderSettings::step)},
        {"pauseMs", periodOf(&ReaderSettings::pause)},
    };
    static const KeyMap<GpioSettings> gpio{
        {"inputs",
         [](const Json &v, const std::string &k, GpioSettings &t) {
             // The list must have exactly as many entries as t.inputs has pins.
             if (!v.is_array() || v.size() != t.inputs.size())
                 badValue(k, "a list of eight levels");
             for (std::size_t pin = 0; pin < t.inputs.size(); ++pin)
                 t.inputs[pin] = v[pin].is_boolean() ? v[pin].get<bool>() : integer(v[pin], k, 0, 1) == 1;
         }},
        {"periodMs", periodOf(&GpioSettings::period, 0)},
    };
    // Routes each group name to its table; an unknown group name throws like any other unknown
    // key.
    static const KeyMap<EngineSettings> engines{
        {"qFactor", [](const Json &v, const std::string &,
                       EngineSettings &t) { applyKeys(v, t.qFactor, qFactor, "\"qFactor\""); }},
        {"rssi", [](const Json &v, const std::string &,
                    EngineSettings &t) { applyKeys(v, t.rssi, rssi, "\"rssi\""); }},
        {"discovery", [](const Json &v, const std::string &,
                         EngineSettings &t) { applyKeys(v, t.discovery, discovery, "\"discovery\""); }},
        {"emvco", [](const Json &v, const std::string &,
                     EngineSettings &t) { applyKeys(v, t.emvco, emvco, "\"emvco\""); }},
        {"felica", [](const Json &v, const std::string &,
                      EngineSettings &t) { applyKeys(v, t.felica, felica, "\"felica\""); }},
        {"externalReader",
         [](const Json &v, const std::string &, EngineSettings &t) {
             applyKeys(v, t.externalReader, reader, "\"externalReader\"");
         }},
        {"gpio", [](const Json &v, const std::string &,
                    EngineSettings &t) { applyKeys(v, t.gpio, gpio, "\"gpio\""); }},
    };
    // Engine settings are changed in place, so values from the base and set-up survive unless
    // named.
    applyKeys(object, settings, engines, "the application settings");
}

void Scenario::applyInfo(const Json &object, BoardInfo &info)
{
    static const std::map<std::string, std::function<void(const Json &, const std::string &, BoardInfo &)>>
        keys{
            {"layout",
             [](const Json &v, const std::string &k, BoardInfo &t) {
                 const std::string layout = text(v, k);
                 if (layout != "extended" && layout != "short")
                     badValue(k, "\"extended\" or \"short\"");
                 // Only "short" selects the short layout; "extended" is the only other spelling
                 // accepted.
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
    // Text fields are stored as given, with no check of length or format.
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
             // From 0 to 60000 ms; 0 is allowed here.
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
             // Only "listener" selects Listener; "reader" is the only other value accepted.
             s.options.deviceKind = kind == "listener" ? DeviceKind::Listener : DeviceKind::Reader;
         }},
        {"startInBootLoader", optionFlag(&BoardOptions::startInBootLoader)},
        {"startMode", [](const Json &v, const std::string &k,
                         Scenario &s) { s.options.startMode = uint8_t(integer(v, k, 0, 255)); }},
        {"serialNumber", optionText(&BoardOptions::serialNumber)},
        {"description", optionText(&BoardOptions::usbDescription)},
        {"info", [](const Json &v, const std::string &, Scenario &s) { applyInfo(v, s.options.info); }},
        {"plugged", [](const Json &v, const std::string &k, Scenario &s) { s.plugged = flag(v, k); }},
        {"successStatus",
         [](const Json &v, const std::string &k, Scenario &s) { s.options.successStatus = byte(v, k); }},
        {"modeGating", optionFlag(&BoardOptions::modeGating)},
        {"tags",
         [](const Json &v, const std::string &k, Scenario &s) {
             if (!v.is_array())
                 badValue(k, "a list of tags");
             // The list replaces the base's tags rather than extending them, and [] leaves the
             // board with no tags.
             s.options.tags.clear();
             for (const Json &tag : v)
                 s.options.tags.push_back(tagFromJson(tag));
         }},
    };
    // These top-level keys are passed to applyEngines; all other keys go to the scenario table.
    static const std::vector<std::string> engineKeys{"qFactor", "rssi",           "discovery", "emvco",
                                                     "felica",  "externalReader", "gpio"};

    // The scenario starts as a copy of the base options, and every key below changes it.
    Scenario scenario{base};
    // The set-up comes first, so explicit keys in the same file override what it sets. An unknown
    // set-up name throws.
    if (object.is_object() && object.contains("setup")) {
        const std::string setup = text(object["setup"], "setup");
        if (!applySetup(scenario.options, setup))
            throw std::runtime_error("Unknown board set-up \"" + setup + "\"");
    }
    // The applications' settings stand among the scenario's keys.
    Json own = Json::object();
    Json engines = Json::object();
    if (object.is_object()) {
        for (const auto &[key, value] : object.items())
            (std::find(engineKeys.begin(), engineKeys.end(), key) != engineKeys.end() ? engines : own)[key] =
                value;
    }
    // A value that is not an object is passed on as it is, so applyKeys reports that the scenario
    // must be a JSON object.
    applyKeys(object.is_object() ? own : object, scenario, keys, "the scenario");
    // Applied last, so these groups override engine values from the base and the set-up.
    applyEngines(engines, scenario.options.engines);
    return scenario;
}

Scenario Scenario::load(const std::string &path, const BoardOptions &base)
{
    std::ifstream file(path);
    // Fails when the file is missing or cannot be read, before any parsing starts.
    if (!file)
        throw std::runtime_error("Cannot open the scenario " + path);
    Json object;
    try {
        object = Json::parse(file);
    } catch (const Json::parse_error &e) {
        // Parse errors are rethrown with the file's path. Errors from fromJson are already
        // std::runtime_error and pass through unchanged.
        throw std::runtime_error("The scenario " + path + " is not valid JSON: " + e.what());
    }
    return fromJson(object, base);
}

} // namespace kvo::vboard

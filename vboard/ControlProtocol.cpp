/*
 * Turns one JSON request line into one JSON reply line for the virtual board. handle() parses the
 * line, requires an object with a text "command", finds that command in a table of lambdas, and
 * lets the chosen lambda read its fields through member, number, text and bytes, then act on the
 * board or fill the reply. Any std::exception thrown on the way, whether from parsing, a field
 * check or a board refusal, becomes {"ok": false, "error": ...}. Commands that change settings
 * copy the board's current settings, merge the request through Scenario's JSON readers, and hand
 * the result back.
 */
#include "vboard/ControlProtocol.h"

#include "vboard/Frames.h"
#include "vboard/Scenario.h"
#include "vboard/VirtualBoard.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <functional>
#include <map>
#include <stdexcept>

namespace kvo::vboard {

namespace {

using Json = nlohmann::json;

// Returns the named field or throws. Every field reader below goes through it, so a missing key
// always reaches the reply as a "Missing" error that names the key.
const Json &member(const Json &request, const char *key)
{
    if (!request.contains(key))
        throw std::runtime_error(std::string("Missing \"") + key + "\"");
    return request[key];
}

// Accepts only integer JSON numbers inside [low, high], both ends included. For example "keep":
// 256 against 0..255 throws, and so does 3.5. Because of that range, the callers' narrowing casts
// cannot wrap.
long long number(const Json &request, const char *key, long long low, long long high)
{
    const Json &value = member(request, key);
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        throw std::runtime_error(std::string("\"") + key + "\" must be a whole number from " +
                                 std::to_string(low) + " to " + std::to_string(high));
    return value.get<long long>();
}

// Throws unless the field is a JSON string, so a number or an object given for a text field is
// refused here.
std::string text(const Json &request, const char *key)
{
    const Json &value = member(request, key);
    if (!value.is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    return value.get<std::string>();
}

// Spaces are skipped and every other non-hex character throws, so "00 13 37" and "001337" both
// give three bytes. Digits are paired only after the spaces are dropped, so "0 0" yields the
// single byte 0x00.
std::vector<uint8_t> bytes(const Json &request, const char *key)
{
    std::string hex;
    for (const char c : text(request, key)) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
        else if (c != ' ')
            throw std::runtime_error(std::string("\"") + key + "\" must be hexadecimal bytes");
    }
    // An odd count such as "ABC" cannot split into whole bytes, so it is refused rather than
    // losing a digit.
    if (hex.size() % 2 != 0)
        throw std::runtime_error(std::string("\"") + key + "\" has an odd number of hexadecimal digits");
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string hex(const std::vector<uint8_t> &data)
{
    return frames::toHex(data);
}

} // namespace

// The example list is a function-local static, built on the first call and shared after. It is
// only for display: handle() dispatches on its own table, so a new command has to be added in both
// places.
const std::vector<ControlProtocol::Request> &ControlProtocol::requests()
{
    static const std::vector<Request> list{
        {R"({"command": "status"})", "plugged, port, firmware, mode, running application, RF CRC, tags"},
        {R"({"command": "unplug"})", "pull the USB cable (the host sees its port fail)"},
        {R"({"command": "plug"})", "plug it in again: a power-up"},
        {R"({"command": "setFirmwareVersion", "version": "1.4.2"})", "the installed firmware's version"},
        {R"({"command": "setIdent", "ident": "KVO716KIOTEB"})", "the answer to the identification request"},
        {R"({"command": "setInfo", "info": {"siliconName": "KVO741K"}})", "change the board information"},
        {R"({"command": "dropNextReply"})", "leave the next command unanswered"},
        {R"({"command": "cutNextReply", "keep": 3})", "send only the first bytes of the next reply"},
        {R"({"command": "delayNextReply", "ms": 600})", "send the next reply late"},
        {R"({"command": "answerNext", "commandId": 156, "status": 33, "code": 4})",
         "answer the next command of that id with a status (or a \"body\" in hex) instead of running it"},
        {R"({"command": "failBlock", "index": 3})", "the boot loader refuses block 3 of the next flash"},
        {R"({"command": "loseBlock", "index": 3})", "block 3 is lost on the way: no answer, not stored"},
        {R"({"command": "corruptBlock", "index": 3})",
         "block 3 is stored with a bit flipped, answered as good"},
        {R"({"command": "sendRaw", "hex": "00 13 37"})", "push bytes to the host"},
        {R"({"command": "injectEvent", "code": 238, "payload": "02"})",
         "an event frame, up to 254 payload bytes"},
        {R"({"command": "injectMalformed", "code": 237, "kind": "short"})",
         "an event that breaks its layout, \"short\" or \"long\": codes E0 E3 E7 E9 EA EB EC ED EE EF F0"},
        {R"({"command": "systemStatus", "status": 2})", "a system status event 0xEE (2 overcurrent)"},
        {R"({"command": "presentTag", "tag": {"uid": "04A10BFF", "ndef": {"type": "url", "code": 4, "uri": "example.com"}}})",
         "hold a tag to the antenna (keys as in the scenario's \"tags\")"},
        {R"({"command": "presentTag", "tag": {"uid": "012E3C4D5E6F7081", "technology": 2, "protocol": 3, "bitRatePiccToPcd": 1, "bitRatePcdToPicc": 1}})",
         "a tag of another technology (0 A, 1 B, 2 F, 3 V, 4 ACM): found only where the polling record polls "
         "it"},
        {R"({"command": "removeTag", "uid": "04A10BFF"})", "take a tag away"},
        {R"({"command": "removeAllTags"})", "take every tag away"},
        {R"({"command": "externalReader", "on": true})", "an external reader in front of the emulated card"},
        {R"({"command": "externalReader", "on": true, "technology": 1})",
         "the reader polling technology 0 A, 1 B or 2 F (A at first): discovery answers it only when the "
         "polling record listens to it"},
        {R"({"command": "field", "level": 1600, "swing": 0, "noise": 0})",
         "the field the RSSI evaluation reads, at once: \"level\" and \"swing\" (null: from the thresholds), "
         "\"swingPeriodMs\", \"noise\""},
        {R"({"command": "setGpioInputs", "levels": [0, 1, 0, 0, 0, 0, 0, 1]})",
         "the levels at the input pins"},
        {R"({"command": "felicaOutcome", "outcome": "fail"})",
         "how the next FeliCa test ends: pass, fail, startFail"},
        {R"({"command": "configure", "rssi": {"periodMs": 50}})",
         "application settings, keys as in the scenario; they hold from the next start, but for the "
         "external reader, the field and the GPIO inputs"},
        {R"({"command": "transcript"})",
         "every frame in and out: when it was whole on the wire, when the board's thread read or wrote it, "
         "what it meant"},
        {R"({"command": "clearTranscript"})", "forget the transcript"},
    };
    return list;
}

// The epoch is taken once, at construction, and is the zero for every transcript time this object
// reports.
ControlProtocol::ControlProtocol(VirtualBoard &board)
    : m_board(board)
    , m_epoch(std::chrono::steady_clock::now())
{}

// The handler table is built again on every call. Each lambda captures this and throws
// std::runtime_error on bad input, so the single catch below turns every failure into an error
// reply.
std::string ControlProtocol::handle(const std::string &requestLine)
{
    using Handler = std::function<void(const Json &, Json &)>;
    const std::map<std::string, Handler> handlers{
        {"plug",
         [this](const Json &, Json &) {
             // plug reports its failure through the out-string. Throwing it here makes that text
             // the reply's "error".
             std::string error;
             if (!m_board.plug(&error))
                 throw std::runtime_error(error);
         }},
        {"unplug", [this](const Json &, Json &) { m_board.unplug(); }},
        {"status",
         [this](const Json &, Json &reply) {
             // Every field comes straight from a board getter. Tags are listed as their uid texts,
             // and externalReader reflects the current settings.
             reply["plugged"] = m_board.isPlugged();
             reply["port"] = m_board.portPath();
             reply["firmwareVersion"] = m_board.firmwareVersion();
             reply["bootLoader"] = m_board.inBootLoader();
             reply["mode"] = m_board.mode();
             reply["runningApplication"] = m_board.runningApplication();
             reply["rfConfigCrc"] = m_board.rfConfigCrc();
             Json tags = Json::array();
             for (const VirtualTag &tag : m_board.tags())
                 tags.push_back(uidText(tag.uid));
             reply["tags"] = std::move(tags);
             reply["externalReader"] = m_board.engineSettings().externalReader.on;
         }},
        {"setFirmwareVersion",
         [this](const Json &request, Json &) { m_board.setFirmwareVersion(text(request, "version")); }},
        {"setIdent", [this](const Json &request, Json &) { m_board.setIdent(text(request, "ident")); }},
        {"setInfo",
         [this](const Json &request, Json &) {
             // The current info is read, passed through Scenario::applyInfo together with the
             // request's "info" object, and written back whole.
             BoardInfo info = m_board.boardInfo();
             Scenario::applyInfo(member(request, "info"), info);
             m_board.setBoardInfo(info);
         }},
        {"dropNextReply", [this](const Json &, Json &) { m_board.dropNextReply(); }},
        {"cutNextReply",
         [this](const Json &request, Json &) {
             // keep is limited to 0..255 before it is cast to size_t.
             m_board.cutNextReply(std::size_t(number(request, "keep", 0, 255)));
         }},
        {"delayNextReply",
         [this](const Json &request, Json &) {
             // The delay is limited to 0..60000 ms, which is at most one minute.
             m_board.delayNextReply(std::chrono::milliseconds(number(request, "ms", 0, 60000)));
         }},
        {"answerNext",
         [this](const Json &request, Json &) {
             // A "body" takes precedence: its hex bytes become the whole answer. Without a body,
             // both "status" (0..255) and "code" (0..0xFFFF) are required, as in the listed
             // example with commandId 156, status 33 and code 4.
             const auto id = uint8_t(number(request, "commandId", 0, 255));
             if (request.contains("body"))
                 m_board.answerNextWith(id, bytes(request, "body"));
             else
                 m_board.answerNextWithStatus(id, uint8_t(number(request, "status", 0, 255)),
                                              uint16_t(number(request, "code", 0, 0xFFFF)));
         }},
        {"failBlock", [this](const Json &request,
                             Json &) { m_board.failBlock(int(number(request, "index", 0, 0xFFFF))); }},
        {"loseBlock", [this](const Json &request,
                             Json &) { m_board.loseBlock(int(number(request, "index", 0, 0xFFFF))); }},
        {"corruptBlock", [this](const Json &request,
                                Json &) { m_board.corruptBlock(int(number(request, "index", 0, 0xFFFF))); }},
        {"sendRaw", [this](const Json &request, Json &) { m_board.sendRaw(bytes(request, "hex")); }},
        {"injectEvent",
         [this](const Json &request, Json &) {
             // "payload" is optional; when it is absent, the event carries no payload bytes.
             m_board.injectEvent(uint8_t(number(request, "code", 0, 255)), request.contains("payload")
                                                                               ? bytes(request, "payload")
                                                                               : std::vector<uint8_t>{});
         }},
        {"injectMalformed",
         [this](const Json &request, Json &) {
             // The kind is read and checked first, so a bad or missing kind is reported even when
             // "code" is also wrong.
             const std::string kind = text(request, "kind");
             if (kind != "short" && kind != "long")
                 throw std::runtime_error("\"kind\" must be \"short\" or \"long\"");
             m_board.injectMalformedEvent(uint8_t(number(request, "code", 0, 255)),
                                          kind == "short" ? malformed::Kind::Short : malformed::Kind::Long);
         }},
        {"systemStatus",
         [this](const Json &request, Json &) {
             m_board.injectSystemStatus(uint8_t(number(request, "status", 0, 255)));
         }},
        {"presentTag",
         [this](const Json &request, Json &) {
             // tagFromJson throws on a malformed tag. A tag that parses but is refused by the
             // board comes back through error instead.
             std::string error;
             if (!m_board.presentTag(Scenario::tagFromJson(member(request, "tag")), &error))
                 throw std::runtime_error(error);
         }},
        {"removeTag",
         [this](const Json &request, Json &) {
             const std::vector<uint8_t> uid = Scenario::uidFromJson(member(request, "uid"), "uid");
             // A uid that matches no tag in the field is an error naming that uid in hex, not a
             // silent no-op.
             if (!m_board.removeTag(uid))
                 throw std::runtime_error("No tag " + hex(uid) + " in the field");
         }},
        {"removeAllTags", [this](const Json &, Json &) { m_board.removeAllTags(); }},
        {"externalReader",
         [this](const Json &request, Json &) {
             // "on" must be a real JSON boolean, so 1 or "true" is refused. "technology" is
             // optional and limited to 0..2; when it is absent, an empty optional is passed.
             const Json &on = member(request, "on");
             if (!on.is_boolean())
                 throw std::runtime_error("\"on\" must be true or false");
             std::optional<uint8_t> technology;
             if (request.contains("technology"))
                 technology = uint8_t(number(request, "technology", 0, 2));
             m_board.setExternalReader(on.get<bool>(), technology);
         }},
        {"field",
         [this](const Json &request, Json &) {
             // The request minus "command" is wrapped as {"rssi": {...}} and merged into a copy of
             // the settings, so the field is described with the scenario's rssi keys. periodMs is
             // refused here because the period belongs to "configure".
             Json field = request;
             field.erase("command");
             if (field.contains("periodMs"))
                 throw std::runtime_error("The RSSI period is no part of the field (see \"configure\")");
             EngineSettings settings = m_board.engineSettings();
             Scenario::applyEngines(Json{{"rssi", field}}, settings);
             m_board.setEngineSettings(settings);
         }},
        {"setGpioInputs",
         [this](const Json &request, Json &) {
             EngineSettings settings = m_board.engineSettings();
             // The levels are parsed and checked by the scenario's gpio reader on a settings copy.
             // Only the resulting inputs go to the board; the rest of the copy is discarded.
             Scenario::applyEngines(Json{{"gpio", {{"inputs", member(request, "levels")}}}}, settings);
             m_board.setGpioInputs(settings.gpio.inputs);
         }},
        {"felicaOutcome",
         [this](const Json &request, Json &) {
             EngineSettings settings = m_board.engineSettings();
             // The outcome text goes through the scenario's felica reader, and only the parsed
             // outcome is handed on.
             Scenario::applyEngines(Json{{"felica", {{"outcome", member(request, "outcome")}}}}, settings);
             m_board.setFelicaOutcome(settings.felica.outcome);
         }},
        {"configure",
         [this](const Json &request, Json &) {
             // Every key except "command" is merged into a copy of the current settings, and the
             // whole copy is written back in one call.
             Json changes = request;
             changes.erase("command");
             EngineSettings settings = m_board.engineSettings();
             Scenario::applyEngines(changes, settings);
             m_board.setEngineSettings(settings);
         }},
        {"transcript",
         [this](const Json &, Json &reply) {
             using Ms = std::chrono::duration<double, std::milli>;
             Json entries = Json::array();
             // Times are fractional milliseconds since m_epoch; an entry stamped 1.5 ms after
             // construction reports timeMs 1.5.
             for (const VirtualBoard::TranscriptEntry &entry : m_board.transcript()) {
                 entries.push_back({{"timeMs", Ms(entry.time - m_epoch).count()},
                                    {"handledMs", Ms(entry.handled - m_epoch).count()},
                                    {"from", entry.fromHost ? "host" : "board"},
                                    {"frame", hex(entry.frame)},
                                    {"note", entry.note}});
             }
             reply["entries"] = std::move(entries);
             // The steady clock is the system's monotonic clock, so another process can set these
             // times beside its own.
             reply["epochClockMs"] = Ms(m_epoch.time_since_epoch()).count();
         }},
        {"clearTranscript", [this](const Json &, Json &) { m_board.clearTranscript(); }},
    };

    // A handler that neither throws nor writes leaves the reply as {"ok": true}.
    Json reply{{"ok", true}};
    try {
        // A parse failure throws nlohmann's parse_error, which is a std::exception, so broken JSON
        // lands in the same catch. On any error the reply is replaced whole, dropping fields a
        // handler had already written.
        const Json request = Json::parse(requestLine);
        if (!request.is_object())
            throw std::runtime_error("A request is a JSON object");
        // The "command" field must be present and be a string before the lookup is made.
        const std::string command = text(request, "command");
        const auto handler = handlers.find(command);
        if (handler == handlers.end())
            throw std::runtime_error("Unknown command \"" + command + "\"");
        handler->second(request, reply);
    } catch (const std::exception &e) {
        reply = Json{{"ok", false}, {"error", e.what()}};
    }
    // Texts from the board (notes, idents) need not be valid UTF-8.
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace kvo::vboard

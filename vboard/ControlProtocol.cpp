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

const Json &member(const Json &request, const char *key)
{
    if (!request.contains(key))
        throw std::runtime_error(std::string("Missing \"") + key + "\"");
    return request[key];
}

long long number(const Json &request, const char *key, long long low, long long high)
{
    const Json &value = member(request, key);
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        throw std::runtime_error(std::string("\"") + key + "\" must be a whole number from " +
                                 std::to_string(low) + " to " + std::to_string(high));
    return value.get<long long>();
}

std::string text(const Json &request, const char *key)
{
    const Json &value = member(request, key);
    if (!value.is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    return value.get<std::string>();
}

std::vector<uint8_t> bytes(const Json &request, const char *key)
{
    std::string hex;
    for (const char c : text(request, key)) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
        else if (c != ' ')
            throw std::runtime_error(std::string("\"") + key + "\" must be hexadecimal bytes");
    }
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

ControlProtocol::ControlProtocol(VirtualBoard &board)
    : m_board(board)
    , m_epoch(std::chrono::steady_clock::now())
{}

std::string ControlProtocol::handle(const std::string &requestLine)
{
    using Handler = std::function<void(const Json &, Json &)>;
    const std::map<std::string, Handler> handlers{
        {"plug",
         [this](const Json &, Json &) {
             std::string error;
             if (!m_board.plug(&error))
                 throw std::runtime_error(error);
         }},
        {"unplug", [this](const Json &, Json &) { m_board.unplug(); }},
        {"status",
         [this](const Json &, Json &reply) {
             reply["plugged"] = m_board.isPlugged();
             reply["port"] = m_board.portPath();
             reply["firmwareVersion"] = m_board.firmwareVersion();
             reply["bootLoader"] = m_board.inBootLoader();
             reply["mode"] = m_board.mode();
             reply["runningApplication"] = m_board.runningApplication();
             reply["rfConfigCrc"] = m_board.rfConfigCrc();
         }},
        {"setFirmwareVersion",
         [this](const Json &request, Json &) { m_board.setFirmwareVersion(text(request, "version")); }},
        {"setIdent", [this](const Json &request, Json &) { m_board.setIdent(text(request, "ident")); }},
        {"setInfo",
         [this](const Json &request, Json &) {
             BoardInfo info = m_board.boardInfo();
             Scenario::applyInfo(member(request, "info"), info);
             m_board.setBoardInfo(info);
         }},
        {"dropNextReply", [this](const Json &, Json &) { m_board.dropNextReply(); }},
        {"cutNextReply",
         [this](const Json &request, Json &) {
             m_board.cutNextReply(std::size_t(number(request, "keep", 0, 255)));
         }},
        {"delayNextReply",
         [this](const Json &request, Json &) {
             m_board.delayNextReply(std::chrono::milliseconds(number(request, "ms", 0, 60000)));
         }},
        {"answerNext",
         [this](const Json &request, Json &) {
             const auto id = uint8_t(number(request, "commandId", 0, 255));
             if (request.contains("body"))
                 m_board.answerNextWith(id, bytes(request, "body"));
             else
                 m_board.answerNextWithStatus(id, uint8_t(number(request, "status", 0, 255)),
                                              uint16_t(number(request, "code", 0, 0xFFFF)));
         }},
        {"failBlock", [this](const Json &request,
                             Json &) { m_board.failBlock(int(number(request, "index", 0, 0xFFFF))); }},
        {"sendRaw", [this](const Json &request, Json &) { m_board.sendRaw(bytes(request, "hex")); }},
        {"injectEvent",
         [this](const Json &request, Json &) {
             m_board.injectEvent(uint8_t(number(request, "code", 0, 255)), request.contains("payload")
                                                                               ? bytes(request, "payload")
                                                                               : std::vector<uint8_t>{});
         }},
        {"transcript",
         [this](const Json &, Json &reply) {
             Json entries = Json::array();
             for (const VirtualBoard::TranscriptEntry &entry : m_board.transcript()) {
                 const std::chrono::duration<double, std::milli> time = entry.time - m_epoch;
                 entries.push_back({{"timeMs", time.count()},
                                    {"from", entry.fromHost ? "host" : "board"},
                                    {"frame", hex(entry.frame)},
                                    {"note", entry.note}});
             }
             reply["entries"] = std::move(entries);
         }},
        {"clearTranscript", [this](const Json &, Json &) { m_board.clearTranscript(); }},
    };

    Json reply{{"ok", true}};
    try {
        const Json request = Json::parse(requestLine);
        if (!request.is_object())
            throw std::runtime_error("A request is a JSON object");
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

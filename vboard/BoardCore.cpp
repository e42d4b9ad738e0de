#include "vboard/BoardCore.h"

#include "vboard/ConfigRecords.h"
#include "vboard/Frames.h"
#include "vboard/Measurements.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kvo::vboard {

namespace {

constexpr uint8_t GET_IDENT = 0xA1;
constexpr uint8_t GET_FWVERSION = 0xA2;
constexpr uint8_t SET_MODE = 0xA3;
constexpr uint8_t RESET_BOOT = 0xA4;
constexpr uint8_t GET_INFORMATION = 0xA6;
constexpr uint8_t BOOT_ERASE = 0x80;
constexpr uint8_t BOOT_WRITE_BLOCK = 0x81;
constexpr uint8_t BOOT_TERMINATE = 0x82;
constexpr uint8_t RF_CONFIG = 0xB0;
constexpr uint8_t START_STOP_APP = 0x9C;

constexpr uint8_t BOARD_MCU = 1;
constexpr uint8_t BOARD_IC = 2;
constexpr uint8_t LAST_APP_ID = 6;

// The mode bytes the firmware knows.
constexpr std::array<uint8_t, 9> MODES{0x00, 0x41, 0x42, 0x43, 0x44, 0x46, 0x47, 0x61, 0x66};

// Measurements that are started and stopped, and the number of parameters each takes.
struct StartStop
{
    uint8_t id;
    std::size_t params;
    const char *name;
};
constexpr std::array<StartStop, 5> START_STOP{{
    {START_STOP_APP, 3, "application"},
    {0x84, 4, "switching-point measurement"},
    {0x91, 5, "RF test output"},
    {0x9B, 13, "Q-factor measurement"},
    {0xE6, 3, "LPCD measurement"},
}};

// Identification bytes of the version reply.
constexpr uint8_t DEVELOPMENT_FIRMWARE = 0;
constexpr uint8_t READER_FIRMWARE = 1;
constexpr uint8_t LISTENER_FIRMWARE = 2;
constexpr uint8_t READER_BOOT_LOADER = 3;
constexpr uint8_t LISTENER_BOOT_LOADER = 4;

constexpr std::size_t SHORT_INFO_SIZE = 3 + 32 + 8 + 8 + 24 + 24 + 8 + 16 + 8;              // 131
constexpr std::size_t EXTENDED_INFO_SIZE = 3 + 16 + 32 + 8 + 8 + 24 + 24 + 8 + 32 + 16 + 8; // 179

// A NUL-padded text field; a text longer than the field is cut to it.
void putField(std::vector<uint8_t> &body, const std::string &text, std::size_t width)
{
    const std::size_t length = std::min(text.size(), width);
    body.insert(body.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    body.insert(body.end(), width - length, uint8_t{0});
}

bool contains(const auto &table, uint8_t value)
{
    return std::find(table.begin(), table.end(), value) != table.end();
}

FirmwareVersion parseOption(const std::string &text, const char *what)
{
    const auto version = FirmwareVersion::parse(text);
    if (!version)
        throw std::invalid_argument(std::string(what) + " \"" + text +
                                    "\" is not of the form major.minor.patch");
    return *version;
}

std::string hexByte(uint8_t value)
{
    return frames::toHex({value});
}

} // namespace

BoardCore::BoardCore(const BoardOptions &options)
    : m_ident(options.ident)
    , m_bootLoaderIdent(options.bootLoaderIdent)
    , m_firmwareVersion(parseOption(options.firmwareVersion, "Firmware version"))
    , m_bootLoaderVersion(parseOption(options.bootLoaderVersion, "Boot-loader version"))
    , m_development(options.developmentFirmware)
    , m_deviceKind(options.deviceKind)
    , m_info(options.info)
    , m_startMode(options.startMode)
    , m_firmwareValid(!options.startInBootLoader)
{
    powerUp();
}

void BoardCore::powerUp()
{
    restart(m_firmwareValid ? CoreReply::After::RestartFirmware : CoreReply::After::RestartIntoBootLoader);
}

void BoardCore::restart(CoreReply::After after)
{
    if (after == CoreReply::After::Nothing)
        return;
    m_inBootLoader = after == CoreReply::After::RestartIntoBootLoader;
    m_mode = m_startMode;
    m_runningApp = 0;
    m_records.clear();
    m_rfStore.abortUpload();
}

void BoardCore::setFirmwareVersion(const FirmwareVersion &version)
{
    m_firmwareVersion = version;
}

std::optional<std::vector<uint8_t>> BoardCore::lastRecord(uint8_t commandId) const
{
    const auto found = m_records.find(commandId);
    if (found == m_records.end())
        return std::nullopt;
    return found->second;
}

void BoardCore::answerNextWith(uint8_t commandId, std::vector<uint8_t> replyBody)
{
    if (replyBody.size() > 255)
        throw std::invalid_argument("A reply body holds at most 255 bytes");
    m_answerNext[commandId] = std::move(replyBody);
}

CoreReply BoardCore::handle(const std::vector<uint8_t> &frame)
{
    const uint8_t id = frame.at(0);
    if (const auto scripted = m_answerNext.find(id); scripted != m_answerNext.end()) {
        CoreReply reply{frames::frame(scripted->second), "scripted reply"};
        m_answerNext.erase(scripted);
        return reply;
    }
    if (frame.size() < 3 || frame[2] != 0x00)
        return {frames::failure(id, frames::CODE_INVALID_PARAMETER), "malformed command"};
    const std::vector<uint8_t> params(frame.begin() + 3, frame.end());
    return m_inBootLoader ? bootLoaderCommand(id, params, frame) : firmwareCommand(id, params);
}

CoreReply BoardCore::firmwareCommand(uint8_t id, const std::vector<uint8_t> &params)
{
    switch (id) {
    case GET_IDENT:
        return identReply(id, params, m_ident);
    case GET_FWVERSION:
        return versionReply();
    case GET_INFORMATION:
        return informationReply(params);
    case SET_MODE:
        return modeSwitch(params);
    case RESET_BOOT:
        return resetToBoot(params);
    case RF_CONFIG:
        return m_rfStore.handle(params);
    case BOOT_ERASE:
        return {frames::failure(id, frames::CODE_INVALID_STATE),
                "boot-loader command outside the boot loader"};
    case BOOT_WRITE_BLOCK:
    case BOOT_TERMINATE:
        return {frames::shortAck(id, frames::SHORT_NAK), "boot-loader command outside the boot loader"};
    default:
        break;
    }
    if (records::isRecordCommand(id))
        return configRecord(id, params);
    if (std::any_of(START_STOP.begin(), START_STOP.end(), [id](const StartStop &c) { return c.id == id; }))
        return applicationCommand(id, params);
    if (measurements::isMeasurement(id))
        return measurements::measure(id, params);
    return {frames::failure(id, frames::CODE_INVALID_COMMAND), "unknown command " + hexByte(id)};
}

CoreReply BoardCore::bootLoaderCommand(uint8_t id, const std::vector<uint8_t> &params,
                                       const std::vector<uint8_t> &frame)
{
    switch (id) {
    case GET_IDENT:
        return identReply(id, params, m_bootLoaderIdent);
    case GET_FWVERSION:
        return versionReply();
    case RESET_BOOT:
        return resetToBoot(params);
    case BOOT_ERASE:
        m_firmwareValid = false;
        return m_bootLoader.erase();
    case BOOT_WRITE_BLOCK:
        return m_bootLoader.writeBlock(frame);
    case BOOT_TERMINATE: {
        CoreReply reply = m_bootLoader.terminate(params);
        if (reply.after == CoreReply::After::RestartFirmware) {
            m_firmwareValid = true;
            const auto version = m_bootLoader.imageVersion();
            m_development = !version;
            m_firmwareVersion = version.value_or(FirmwareVersion{});
            reply.note +=
                ", new firmware " + (version ? version->text() : std::string("without version marker"));
        }
        return reply;
    }
    default:
        return {frames::fullReply(id, frames::STATUS_BOOT_LOADER, frames::CODE_INVALID_COMMAND),
                "not a boot-loader command: " + hexByte(id)};
    }
}

CoreReply BoardCore::identReply(uint8_t id, const std::vector<uint8_t> &params,
                                const std::string &ident) const
{
    if (params.size() != 1 || (params[0] != BOARD_MCU && params[0] != BOARD_IC))
        return {frames::failure(id, frames::CODE_INVALID_PARAMETER), "identification: bad board type"};
    std::vector<uint8_t> body{id, frames::REPLY_MARKER};
    putField(body, ident, std::min<std::size_t>(ident.size(), 252));
    body.push_back(0);
    return {frames::frame(body), "identification: " + ident};
}

CoreReply BoardCore::versionReply() const
{
    const bool reader = m_deviceKind == DeviceKind::Reader;
    uint8_t identification = reader ? READER_FIRMWARE : LISTENER_FIRMWARE;
    FirmwareVersion version = m_firmwareVersion;
    if (m_inBootLoader) {
        identification = reader ? READER_BOOT_LOADER : LISTENER_BOOT_LOADER;
        version = m_bootLoaderVersion;
    } else if (m_development) {
        identification = DEVELOPMENT_FIRMWARE;
    }
    const std::vector<uint8_t> body{GET_FWVERSION, frames::REPLY_MARKER, frames::STATUS_OK, identification,
                                    version.major, version.minor,        version.patch};
    return {frames::frame(body), std::string("firmware version: ") + (m_inBootLoader ? "boot loader " : "") +
                                     (m_development && !m_inBootLoader ? "development " : "") +
                                     version.text()};
}

CoreReply BoardCore::informationReply(const std::vector<uint8_t> &params) const
{
    if (params.size() != 1 || (params[0] != BOARD_MCU && params[0] != BOARD_IC))
        return {frames::failure(GET_INFORMATION, frames::CODE_INVALID_PARAMETER),
                "information: bad board type"};
    const bool ic = params[0] == BOARD_IC;
    const bool extended = m_info.layout == InfoLayout::Extended;
    // The IC board answers only in a stacked set-up; then it names the chip and the antenna.
    if (ic && !m_info.chipOnIcBoard) {
        std::vector<uint8_t> body(extended ? EXTENDED_INFO_SIZE : SHORT_INFO_SIZE, 0);
        body[0] = GET_INFORMATION;
        body[1] = frames::REPLY_MARKER;
        body[2] = 1; // no information
        return {frames::frame(body), "information: no IC board"};
    }
    BoardInfo record = m_info;
    if (ic) {
        record.boardTypeName = "IC";
        record.boardName = m_info.siliconName;
    } else if (m_info.chipOnIcBoard) {
        record.siliconName = record.siliconDesignStep = record.antennaName = "";
    }

    std::vector<uint8_t> body{GET_INFORMATION, frames::REPLY_MARKER, 0};
    body.reserve(EXTENDED_INFO_SIZE);
    if (extended)
        putField(body, record.boardTypeName, 16);
    putField(body, record.manufacturer, 32);
    putField(body, record.date, 8);
    putField(body, record.boardId, 8);
    putField(body, record.boardName, 24);
    putField(body, record.appUrl, 24);
    putField(body, record.boardVersion, 8);
    if (extended)
        putField(body, record.antennaName, 32);
    putField(body, record.siliconName, 16);
    putField(body, record.siliconDesignStep, 8);
    return {frames::frame(body), std::string("information: ") + (ic ? "IC" : "MCU") + " board, " +
                                     record.boardName + " " + record.siliconName};
}

CoreReply BoardCore::modeSwitch(const std::vector<uint8_t> &params)
{
    if (params.size() != 1 || !contains(MODES, params[0]))
        return {frames::shortAck(SET_MODE, frames::SHORT_NAK), "mode switch refused"};
    m_mode = params[0];
    return {frames::frame({SET_MODE, frames::REPLY_MARKER, 0x00, 0x00}), "mode " + hexByte(m_mode)};
}

CoreReply BoardCore::resetToBoot(const std::vector<uint8_t> &params)
{
    if (params != std::vector<uint8_t>{0x01})
        return {frames::shortAck(RESET_BOOT, frames::SHORT_NAK), "reset refused"};
    return {frames::shortAck(RESET_BOOT, frames::STATUS_OK), "reset into the boot loader",
            CoreReply::After::RestartIntoBootLoader};
}

CoreReply BoardCore::applicationCommand(uint8_t id, const std::vector<uint8_t> &params)
{
    const auto command =
        std::find_if(START_STOP.begin(), START_STOP.end(), [id](const StartStop &c) { return c.id == id; });
    if (params.size() != command->params)
        return {frames::failure(id, frames::CODE_INVALID_LENGTH),
                std::string(command->name) + ": bad length"};
    if (id == START_STOP_APP) {
        if (params[0] > LAST_APP_ID)
            return {frames::failure(id, frames::CODE_INVALID_PARAMETER),
                    "unknown application " + std::to_string(params[0])};
        m_runningApp = params[0];
        return {frames::success(id), m_runningApp ? "start application " + std::to_string(m_runningApp)
                                                  : std::string("stop application")};
    }
    return {frames::success(id), std::string(command->name) + (params[0] ? " start" : " stop")};
}

CoreReply BoardCore::configRecord(uint8_t id, const std::vector<uint8_t> &params)
{
    records::Decoded decoded = records::decode(id, params);
    if (!decoded.accepted)
        return {frames::failure(id, decoded.refusalCode), std::move(decoded.text)};
    m_records[id] = params;
    return {frames::success(id), std::move(decoded.text)};
}

} // namespace kvo::vboard

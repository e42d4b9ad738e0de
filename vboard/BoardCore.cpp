/*
 * Turns the board's command frames into replies. handle() first spends any scripted reply, then
 * checks the frame's shape and passes its parameters to the boot-loader or the firmware
 * dispatcher, depending on m_inBootLoader. The firmware dispatcher applies mode gating and answers
 * the identity, version, information, mode, reset and RF-configuration commands itself. It hands
 * configuration records to the record decoder and then to Applications, start and stop commands to
 * Applications, and measurements to the measurements module. Replies that need a restart only
 * carry an After value; restart() changes the state when the link calls it, and clears the stored
 * records that Applications reads by reference.
 */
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
constexpr uint8_t SWITCHING_POINT = 0x84;
constexpr uint8_t DDPC = 0x85;
constexpr uint8_t SIGNAL_DETECTOR = 0x86;
constexpr uint8_t RF_TEST_OUTPUT = 0x91;
constexpr uint8_t Q_FACTOR = 0x9B;
constexpr uint8_t READER_APPLICATION = 0x9C;
constexpr uint8_t LPCD_MEASUREMENT = 0xE6;

// The one-byte board-type parameter of the identification and information requests: 1 asks for the
// MCU board, 2 for the IC board.
constexpr uint8_t BOARD_MCU = 1;
constexpr uint8_t BOARD_IC = 2;

// The mode bytes the firmware knows.
constexpr std::array<uint8_t, 9> MODES{0x00, 0x41, 0x42, 0x43, 0x44, 0x46, 0x47, 0x61, 0x66};
// The only two modes refusedInThisMode ever demands.
constexpr uint8_t MODE_DEFAULT = 0x41;
constexpr uint8_t MODE_READER = 0x47;

// Five bytes: waveform, VDD_TX as two big-endian bytes, level, flag. Of the LPCD request only the
// start byte is read.
constexpr std::size_t RF_TEST_OUTPUT_SIZE = 5;   // waveform, VDD_TX (mV), wave level, flag
constexpr std::size_t LPCD_MEASUREMENT_SIZE = 3; // start, value

// Identification bytes of the version reply.
constexpr uint8_t DEVELOPMENT_FIRMWARE = 0;
constexpr uint8_t READER_FIRMWARE = 1;
constexpr uint8_t LISTENER_FIRMWARE = 2;
constexpr uint8_t READER_BOOT_LOADER = 3;
constexpr uint8_t LISTENER_BOOT_LOADER = 4;

// The short layout leaves out the 16-byte board-type name and the 32-byte antenna name: 131 + 16 +
// 32 = 179. The leading 3 are id, reply marker and status.
constexpr std::size_t SHORT_INFO_SIZE = 3 + 32 + 8 + 8 + 24 + 24 + 8 + 16 + 8;              // 131
constexpr std::size_t EXTENDED_INFO_SIZE = 3 + 16 + 32 + 8 + 8 + 24 + 24 + 8 + 32 + 16 + 8; // 179

// A NUL-padded text field; a text longer than the field is cut to it.
void putField(std::vector<uint8_t> &body, const std::string &text, std::size_t width)
{
    // Example: "ABCDE" in width 3 gives "ABC"; "AB" in width 4 gives 'A', 'B', 0, 0.
    const std::size_t length = std::min(text.size(), width);
    body.insert(body.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    body.insert(body.end(), width - length, uint8_t{0});
}

bool contains(const auto &table, uint8_t value)
{
    return std::find(table.begin(), table.end(), value) != table.end();
}

// Throws, naming the option, so a BoardCore with a malformed version string is never built.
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

// m_records is declared before m_apps, so the map exists when m_apps binds its reference to it.
BoardCore::BoardCore(const BoardOptions &options)
    : m_ident(options.ident)
    , m_bootLoaderIdent(options.bootLoaderIdent)
    , m_firmwareVersion(parseOption(options.firmwareVersion, "Firmware version"))
    , m_bootLoaderVersion(parseOption(options.bootLoaderVersion, "Boot-loader version"))
    , m_development(options.developmentFirmware)
    , m_deviceKind(options.deviceKind)
    , m_info(options.info)
    , m_startMode(options.startMode)
    , m_successStatus(options.successStatus)
    , m_modeGating(options.modeGating)
    , m_firmwareValid(!options.startInBootLoader)
    , m_apps(options.engines, options.tags, m_records)
{
    // Starts in the boot loader when options.startInBootLoader cleared m_firmwareValid.
    powerUp();
}

void BoardCore::powerUp()
{
    restart(m_firmwareValid ? CoreReply::After::RestartFirmware : CoreReply::After::RestartIntoBootLoader);
}

void BoardCore::restart(CoreReply::After after)
{
    // Nothing leaves every state untouched. Otherwise the mode, the records, the applications and
    // any RF upload in progress are reset, while m_firmwareValid and the boot loader's image stay.
    if (after == CoreReply::After::Nothing)
        return;
    m_inBootLoader = after == CoreReply::After::RestartIntoBootLoader;
    m_mode = m_startMode;
    m_apps.powerDown();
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
    // One scripted body per command id; a later call for the same id replaces the earlier one.
    m_answerNext[commandId] = std::move(replyBody);
}

CoreReply BoardCore::handle(const std::vector<uint8_t> &frame, Clock::time_point now)
{
    // An empty frame throws out_of_range here.
    const uint8_t id = frame.at(0);
    // A scripted reply skips the shape check, the boot-loader split and applySuccessStatus, and is
    // used once.
    if (const auto scripted = m_answerNext.find(id); scripted != m_answerNext.end()) {
        CoreReply reply{frames::frame(scripted->second), "scripted reply"};
        m_answerNext.erase(scripted);
        return reply;
    }
    // Byte 2 must be 0x00 and the parameters follow it. For example, {0xA3, x, 0x00, 0x47} gives
    // params {0x47}. Byte 1 is not checked.
    if (frame.size() < 3 || frame[2] != 0x00)
        return {frames::failure(id, frames::CODE_INVALID_PARAMETER), "malformed command"};
    const std::vector<uint8_t> params(frame.begin() + 3, frame.end());
    CoreReply reply =
        m_inBootLoader ? bootLoaderCommand(id, params, frame) : firmwareCommand(id, params, now);
    applySuccessStatus(id, reply);
    return reply;
}

CoreReply BoardCore::firmwareCommand(uint8_t id, const std::vector<uint8_t> &params, Clock::time_point now)
{
    // Gating comes before dispatch, so a refused command never reaches its handler.
    if (auto refusal = refusedInThisMode(id, params))
        return std::move(*refusal);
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
    // Boot-loader commands outside the boot loader are refused in two forms: erase with a full
    // failure reply, the others with a short NAK.
    case BOOT_ERASE:
        return {frames::failure(id, frames::CODE_INVALID_STATE),
                "boot-loader command outside the boot loader"};
    case BOOT_WRITE_BLOCK:
    case BOOT_TERMINATE:
        return {frames::shortAck(id, frames::SHORT_NAK), "boot-loader command outside the boot loader"};
    default:
        break;
    }
    // Checked in this order; the first test that claims the id answers it.
    if (records::isRecordCommand(id))
        return configRecord(id, params, now);
    if (Applications::isStartStop(id))
        return m_apps.handle(id, params, now);
    if (id == RF_TEST_OUTPUT)
        return rfTestOutput(params);
    // Only the length is checked and the start byte named; nothing is stored.
    if (id == LPCD_MEASUREMENT)
        return params.size() == LPCD_MEASUREMENT_SIZE
                   ? CoreReply{frames::success(id),
                               std::string("LPCD measurement") + (params[0] ? " start" : " stop")}
                   : CoreReply{frames::failure(id, frames::CODE_INVALID_LENGTH),
                               "LPCD measurement: bad length"};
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
        // From the erase on, the firmware counts as invalid, so a power-up before a successful
        // terminate comes back in the boot loader.
        m_firmwareValid = false;
        return m_bootLoader.erase();
    case BOOT_WRITE_BLOCK:
        return m_bootLoader.writeBlock(frame);
    case BOOT_TERMINATE: {
        CoreReply reply = m_bootLoader.terminate(params);
        if (reply.after == CoreReply::After::RestartFirmware) {
            m_firmwareValid = true;
            const auto version = m_bootLoader.imageVersion();
            // An image without a version marker runs as development firmware with a default-built
            // version.
            m_development = !version;
            m_firmwareVersion = version.value_or(FirmwareVersion{});
            reply.note +=
                ", new firmware " + (version ? version->text() : std::string("without version marker"));
        }
        return reply;
    }
    default:
        // Unlike firmware refusals, this one carries the boot-loader status byte.
        return {frames::fullReply(id, frames::STATUS_BOOT_LOADER, frames::CODE_INVALID_COMMAND),
                "not a boot-loader command: " + hexByte(id)};
    }
}

CoreReply BoardCore::identReply(uint8_t id, const std::vector<uint8_t> &params,
                                const std::string &ident) const
{
    // Exactly one parameter byte, 1 or 2.
    if (params.size() != 1 || (params[0] != BOARD_MCU && params[0] != BOARD_IC))
        return {frames::failure(id, frames::CODE_INVALID_PARAMETER), "identification: bad board type"};
    std::vector<uint8_t> body{id, frames::REPLY_MARKER};
    // The width is the text's own length capped at 252, so there is no padding. Id, marker, text
    // and the closing NUL add up to at most 2 + 252 + 1 = 255 bytes.
    putField(body, ident, std::min<std::size_t>(ident.size(), 252));
    body.push_back(0);
    return {frames::frame(body), "identification: " + ident};
}

CoreReply BoardCore::versionReply() const
{
    const bool reader = m_deviceKind == DeviceKind::Reader;
    uint8_t identification = reader ? READER_FIRMWARE : LISTENER_FIRMWARE;
    FirmwareVersion version = m_firmwareVersion;
    // The boot loader outranks the development flag. For example, a listener in the boot loader
    // reports 4 with the boot-loader version, while a reader on development firmware reports 0
    // with the firmware version.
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
    // Works on a copy so that m_info keeps its chip fields for the other board type's request.
    BoardInfo record = m_info;
    if (ic) {
        record.boardTypeName = "IC";
        record.boardName = m_info.siliconName;
    } else if (m_info.chipOnIcBoard) {
        // In a stacked set-up the chip and antenna belong to the IC board, so the MCU board sends
        // these fields as NULs.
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
    // Stored before stopping, and even a switch to the current mode stops every application.
    m_mode = params[0];
    // A mode switch ends whatever ran in the mode before.
    CoreReply reply{frames::frame({SET_MODE, frames::REPLY_MARKER, 0x00, 0x00}), "mode " + hexByte(m_mode)};
    // The link uses these sources to drop their events still waiting to be sent.
    reply.stoppedSources = m_apps.stopAll();
    return reply;
}

CoreReply BoardCore::resetToBoot(const std::vector<uint8_t> &params)
{
    // Only the single byte 0x01 is accepted.
    if (params != std::vector<uint8_t>{0x01})
        return {frames::shortAck(RESET_BOOT, frames::SHORT_NAK), "reset refused"};
    // The reset itself happens later, when the link calls restart() with this After value.
    return {frames::shortAck(RESET_BOOT, frames::STATUS_OK), "reset into the boot loader",
            CoreReply::After::RestartIntoBootLoader};
}

std::optional<CoreReply> BoardCore::refusedInThisMode(uint8_t id, const std::vector<uint8_t> &params) const
{
    if (!m_modeGating)
        return std::nullopt;
    // A stop request (its first parameter 0) is taken in any mode.
    const bool stop = !params.empty() && params[0] == 0;
    // Example: 0x9B with params {0} passes in mode 0x42, while {1} is refused there because it
    // needs 0x41. DDPC and the signal detector have no stop exemption.
    uint8_t needed = 0;
    switch (id) {
    case Q_FACTOR:
    case SWITCHING_POINT:
    case RF_TEST_OUTPUT:
        if (stop)
            return std::nullopt;
        needed = MODE_DEFAULT;
        break;
    case DDPC:
    case SIGNAL_DETECTOR:
        needed = MODE_DEFAULT;
        break;
    case READER_APPLICATION:
        if (stop)
            return std::nullopt;
        needed = MODE_READER;
        break;
    default:
        return std::nullopt;
    }
    if (m_mode == needed)
        return std::nullopt;
    return CoreReply{frames::failure(id, frames::CODE_INVALID_STATE),
                     "refused in mode " + hexByte(m_mode) + ": needs mode " + hexByte(needed)};
}

CoreReply BoardCore::rfTestOutput(const std::vector<uint8_t> &params)
{
    if (params.size() != RF_TEST_OUTPUT_SIZE)
        return {frames::failure(RF_TEST_OUTPUT, frames::CODE_INVALID_LENGTH), "RF test output: bad length"};
    // Kept with the configuration records, so lastRecord returns it and restart() clears it.
    m_records[RF_TEST_OUTPUT] = params;
    return {frames::success(RF_TEST_OUTPUT),
            "RF test output: waveform " + std::to_string(params[0]) + " VDD_TX " +
                std::to_string(frames::readBigEndian16(&params[1])) + " mV level " +
                std::to_string(params[3]) + " flag " + std::to_string(params[4])};
}

void BoardCore::applySuccessStatus(uint8_t id, CoreReply &reply) const
{
    // Every full reply with status byte 0 is a success: the board's refusals carry a system.
    // The information reply's status byte says whether a record follows, and the identification
    // reply has none: both keep theirs. So do the short acknowledgements (body of 3 or 4 bytes),
    // which strict transactions compare with 0.
    std::vector<uint8_t> &out = reply.frame;
    // Rewrites byte 3 only in frames of at least 6 bytes whose byte 2 is the reply marker and
    // whose byte 3 is STATUS_OK.
    if (id != GET_INFORMATION && id != GET_IDENT && out.size() >= 6 && out[2] == frames::REPLY_MARKER &&
        out[3] == frames::STATUS_OK)
        out[3] = m_successStatus;
}

CoreReply BoardCore::configRecord(uint8_t id, const std::vector<uint8_t> &params, Clock::time_point now)
{
    records::Decoded decoded = records::decode(id, params);
    // A refused record is neither stored nor passed to the applications; the decoder's text
    // explains the refusal.
    if (!decoded.accepted)
        return {frames::failure(id, decoded.refusalCode), std::move(decoded.text)};
    // Stored before the applications are told, since they read the record from this map.
    m_records[id] = params;
    m_apps.recordWritten(id, params, now);
    return {frames::success(id), std::move(decoded.text)};
}

} // namespace kvo::vboard

/*
 * Gives a test a board behind a pseudo-terminal by forwarding each public member to a BoardLink,
 * which is built only from options that checked() has accepted. Reads and one-off core changes run
 * as lambdas through withCore. Tag and settings changes, which the running application sees, go
 * through updateCore and carry the current time. Frames pushed to the host go through send with a
 * note for the transcript. Settings are checked by settingsProblem before they reach the core, so
 * a bad value throws std::invalid_argument and leaves the board as it was.
 */
#include "vboard/VirtualBoard.h"

#include "vboard/BoardLink.h"
#include "vboard/Frames.h"

#include <functional>
#include <stdexcept>

namespace kvo::vboard {

namespace {

// Event code of injectSystemStatus, sent with a single status byte as payload.
constexpr uint8_t EVT_SYSTEM_STATUS = 0xEE;

// Runs before the BoardLink exists, so bad options throw std::invalid_argument and no link is
// made; returns the options with a serial number filled in.
BoardOptions checked(BoardOptions options)
{
    // The name becomes part of file names in the registry.
    if (options.name.empty() || options.name == "." || options.name == ".." ||
        options.name.find('/') != std::string::npos)
        throw std::invalid_argument("The board name \"" + options.name + "\" is not a plain file name");
    if (const std::string problem = settingsProblem(options.engines); !problem.empty())
        throw std::invalid_argument(problem);
    // Checks each tag against every earlier one, so with identifiers A, B, A the check at i=2, j=0
    // throws; the length check comes first, so an empty identifier fails as a length error.
    for (std::size_t i = 0; i < options.tags.size(); ++i) {
        const std::vector<uint8_t> &uid = options.tags[i].uid;
        if (uid.empty() || uid.size() > VirtualTag::MAX_UID)
            throw std::invalid_argument("A tag's identifier holds 1 to 10 bytes");
        for (std::size_t j = 0; j < i; ++j) {
            if (options.tags[j].uid == uid)
                throw std::invalid_argument("Two tags share the identifier " + uidText(uid));
        }
    }
    // Only an empty serial number is derived from the name; a given one is kept as it is.
    if (options.serialNumber.empty())
        options.serialNumber = serialNumberFor(options.name);
    return options;
}

// One change of the settings under one lock, so that changes from two threads do not undo each other.
void changeSettings(BoardLink &link, const std::function<void(EngineSettings &)> &change)
{
    // Copies the whole EngineSettings, lets `change` alter the copy and sets it back with the
    // current time, all inside one updateCore call.
    link.updateCore([&change](BoardCore &core) {
        EngineSettings settings = core.applications().settings();
        change(settings);
        core.applications().setSettings(settings, BoardCore::Clock::now());
    });
}

} // namespace

// checked() takes the options by value, so the moved-in options are validated and completed before
// BoardLink sees them.
VirtualBoard::VirtualBoard(BoardOptions options)
    : m_link(std::make_unique<BoardLink>(checked(std::move(options))))
{}

// Defined here, where BoardLink is a complete type, because std::unique_ptr needs that to destroy
// it.
VirtualBoard::~VirtualBoard() = default;

bool VirtualBoard::plug(std::string *error)
{
    return m_link->plug(error);
}

void VirtualBoard::unplug()
{
    m_link->unplug();
}

bool VirtualBoard::isPlugged() const
{
    return m_link->isPlugged();
}

bool VirtualBoard::waitUntilPlugged(std::chrono::milliseconds timeout) const
{
    return m_link->waitUntilPlugged(timeout);
}

std::string VirtualBoard::portPath() const
{
    return m_link->portPath();
}

std::string VirtualBoard::entryPath() const
{
    return m_link->entryPath();
}

bool VirtualBoard::hasHost() const
{
    return m_link->hasHost();
}

std::size_t VirtualBoard::unsentBytes() const
{
    return m_link->unsentBytes();
}

int VirtualBoard::restarts() const
{
    return m_link->restarts();
}

void VirtualBoard::setFirmwareVersion(const std::string &version)
{
    // parse yields nothing on a bad text, so the core is not touched when this throws.
    const auto parsed = FirmwareVersion::parse(version);
    if (!parsed)
        throw std::invalid_argument("Firmware version \"" + version +
                                    "\" is not of the form major.minor.patch");
    m_link->withCore([&](BoardCore &core) { core.setFirmwareVersion(*parsed); });
}

std::string VirtualBoard::firmwareVersion() const
{
    return m_link->withCore([](const BoardCore &core) { return core.firmwareVersion().text(); });
}

void VirtualBoard::setIdent(const std::string &ident)
{
    m_link->withCore([&](BoardCore &core) { core.setIdent(ident); });
}

void VirtualBoard::setBoardInfo(const BoardInfo &info)
{
    m_link->withCore([&](BoardCore &core) { core.setBoardInfo(info); });
}

BoardInfo VirtualBoard::boardInfo() const
{
    return m_link->withCore([](const BoardCore &core) { return core.boardInfo(); });
}

bool VirtualBoard::inBootLoader() const
{
    return m_link->withCore([](const BoardCore &core) { return core.inBootLoader(); });
}

uint8_t VirtualBoard::mode() const
{
    return m_link->withCore([](const BoardCore &core) { return core.mode(); });
}

uint8_t VirtualBoard::runningApplication() const
{
    return m_link->withCore([](const BoardCore &core) { return core.runningApplication(); });
}

std::optional<std::vector<uint8_t>> VirtualBoard::lastRecord(uint8_t commandId) const
{
    return m_link->withCore([commandId](const BoardCore &core) { return core.lastRecord(commandId); });
}

std::vector<uint8_t> VirtualBoard::rfConfig() const
{
    return m_link->withCore([](const BoardCore &core) { return core.rfStore().data(); });
}

uint16_t VirtualBoard::rfConfigCrc() const
{
    return m_link->withCore([](const BoardCore &core) { return core.rfStore().crc(); });
}

void VirtualBoard::dropNextReply()
{
    m_link->dropNextReply();
}

void VirtualBoard::cutNextReply(std::size_t keepBytes)
{
    m_link->cutNextReply(keepBytes);
}

void VirtualBoard::delayNextReply(std::chrono::milliseconds delay)
{
    m_link->delayNextReply(delay);
}

void VirtualBoard::stall(std::chrono::milliseconds duration)
{
    m_link->stall(duration);
}

void VirtualBoard::answerNextWith(uint8_t commandId, std::vector<uint8_t> replyBody)
{
    m_link->withCore([&](BoardCore &core) { core.answerNextWith(commandId, std::move(replyBody)); });
}

// The body is command id, reply marker, status byte, then the code big-endian: code 0x1234 ends
// the five bytes with 0x12, 0x34. No length byte is added, as answerNextWith expects.
void VirtualBoard::answerNextWithStatus(uint8_t commandId, uint8_t statusByte, uint16_t code)
{
    std::vector<uint8_t> body{commandId, frames::REPLY_MARKER, statusByte};
    frames::appendBigEndian16(body, code);
    answerNextWith(commandId, std::move(body));
}

// failBlock, loseBlock and corruptBlock differ only in the BlockFault kind they pass for the same
// block index.
void VirtualBoard::failBlock(int blockIndex)
{
    m_link->withCore(
        [blockIndex](BoardCore &core) { core.failBlock(blockIndex, BootLoader::BlockFault::Refuse); });
}

void VirtualBoard::loseBlock(int blockIndex)
{
    m_link->withCore(
        [blockIndex](BoardCore &core) { core.failBlock(blockIndex, BootLoader::BlockFault::NoAnswer); });
}

void VirtualBoard::corruptBlock(int blockIndex)
{
    m_link->withCore(
        [blockIndex](BoardCore &core) { core.failBlock(blockIndex, BootLoader::BlockFault::Corrupt); });
}

// The bytes go out unchanged and are noted as "raw" in the transcript.
void VirtualBoard::sendRaw(std::vector<uint8_t> bytes)
{
    m_link->send(std::move(bytes), "raw");
}

void VirtualBoard::injectEvent(uint8_t eventCode, std::vector<uint8_t> payload)
{
    m_link->send(frames::event(eventCode, payload), "event");
}

void VirtualBoard::injectMalformedEvent(uint8_t eventCode, malformed::Kind kind)
{
    // The note names the code in hex and the kind, such as "event " + hex + ", " + kind name, so
    // the transcript shows which break was sent.
    m_link->send(frames::event(eventCode, malformed::payload(eventCode, kind)),
                 "event " + frames::toHex({eventCode}) + ", " + malformed::kindName(kind));
}

void VirtualBoard::injectSystemStatus(uint8_t status)
{
    m_link->send(frames::event(EVT_SYSTEM_STATUS, {status}), "system status " + std::to_string(status));
}

bool VirtualBoard::presentTag(const VirtualTag &tag, std::string *error)
{
    // The core decides acceptance and writes the reason to `error`; the result is passed back
    // unchanged.
    return m_link->updateCore(
        [&](BoardCore &core) { return core.applications().presentTag(tag, BoardCore::Clock::now(), error); });
}

bool VirtualBoard::removeTag(const std::vector<uint8_t> &uid)
{
    return m_link->updateCore(
        [&](BoardCore &core) { return core.applications().removeTag(uid, BoardCore::Clock::now()); });
}

void VirtualBoard::removeAllTags()
{
    m_link->updateCore([](BoardCore &core) { core.applications().removeAllTags(BoardCore::Clock::now()); });
}

std::vector<VirtualTag> VirtualBoard::tags() const
{
    return m_link->withCore([](const BoardCore &core) { return core.applications().tags(); });
}

void VirtualBoard::setExternalReader(bool on, std::optional<uint8_t> technology)
{
    // Checks the technology alone in otherwise default settings, so an absent technology is
    // checked as 0 and a bad one throws before any lock is taken.
    EngineSettings probe;
    probe.externalReader.technology = technology.value_or(0);
    if (const std::string problem = settingsProblem(probe); !problem.empty())
        throw std::invalid_argument(problem);
    changeSettings(*m_link, [on, technology](EngineSettings &settings) {
        settings.externalReader.on = on;
        // Without a technology only the on/off state changes and the stored technology stays.
        if (technology)
            settings.externalReader.technology = *technology;
    });
}

void VirtualBoard::setGpioInputs(const std::array<bool, 8> &levels)
{
    // Capturing `levels` by reference holds, because changeSettings runs the lambda before it
    // returns.
    changeSettings(*m_link, [&levels](EngineSettings &settings) { settings.gpio.inputs = levels; });
}

void VirtualBoard::setFelicaOutcome(FelicaOutcome outcome)
{
    changeSettings(*m_link, [outcome](EngineSettings &settings) { settings.felica.outcome = outcome; });
}

EngineSettings VirtualBoard::engineSettings() const
{
    return m_link->withCore([](const BoardCore &core) { return core.applications().settings(); });
}

void VirtualBoard::setEngineSettings(const EngineSettings &settings)
{
    // The whole set is checked and then replaces the stored settings at once, unlike
    // changeSettings, which alters single fields of the current ones.
    if (const std::string problem = settingsProblem(settings); !problem.empty())
        throw std::invalid_argument(problem);
    m_link->updateCore(
        [&](BoardCore &core) { core.applications().setSettings(settings, BoardCore::Clock::now()); });
}

std::vector<VirtualBoard::TranscriptEntry> VirtualBoard::transcript() const
{
    // The entries are returned by value from the link, so later frames do not change the returned
    // list.
    return m_link->transcript();
}

void VirtualBoard::clearTranscript()
{
    // Empties the link's transcript; entries already returned by transcript() are separate vectors
    // and keep their contents.
    m_link->clearTranscript();
}

} // namespace kvo::vboard

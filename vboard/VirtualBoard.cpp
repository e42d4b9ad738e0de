#include "vboard/VirtualBoard.h"

#include "vboard/BoardLink.h"
#include "vboard/Frames.h"

#include <stdexcept>

namespace kvo::vboard {

namespace {

constexpr std::size_t MAX_EVENT_PAYLOAD = 253; // the length byte then counts 255

BoardOptions checked(BoardOptions options)
{
    // The name becomes part of file names in the registry.
    if (options.name.empty() || options.name == "." || options.name == ".." ||
        options.name.find('/') != std::string::npos)
        throw std::invalid_argument("The board name \"" + options.name + "\" is not a plain file name");
    return options;
}

} // namespace

VirtualBoard::VirtualBoard(BoardOptions options)
    : m_link(std::make_unique<BoardLink>(checked(std::move(options))))
{}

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

void VirtualBoard::setFirmwareVersion(const std::string &version)
{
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

void VirtualBoard::answerNextWith(uint8_t commandId, std::vector<uint8_t> replyBody)
{
    m_link->withCore([&](BoardCore &core) { core.answerNextWith(commandId, std::move(replyBody)); });
}

void VirtualBoard::answerNextWithStatus(uint8_t commandId, uint8_t statusByte, uint16_t code)
{
    std::vector<uint8_t> body{commandId, frames::REPLY_MARKER, statusByte};
    frames::appendBigEndian16(body, code);
    answerNextWith(commandId, std::move(body));
}

void VirtualBoard::failBlock(int blockIndex)
{
    m_link->withCore([blockIndex](BoardCore &core) { core.failBlock(blockIndex, BootLoader::BlockFault::Refuse); });
}

void VirtualBoard::loseBlock(int blockIndex)
{
    m_link->withCore([blockIndex](BoardCore &core) { core.failBlock(blockIndex, BootLoader::BlockFault::NoAnswer); });
}

void VirtualBoard::corruptBlock(int blockIndex)
{
    m_link->withCore([blockIndex](BoardCore &core) { core.failBlock(blockIndex, BootLoader::BlockFault::Corrupt); });
}

void VirtualBoard::sendRaw(std::vector<uint8_t> bytes)
{
    m_link->send(std::move(bytes), "raw");
}

void VirtualBoard::injectEvent(uint8_t eventCode, std::vector<uint8_t> payload)
{
    if (payload.size() > MAX_EVENT_PAYLOAD)
        throw std::invalid_argument("An event payload holds at most 253 bytes");
    m_link->send(frames::event(eventCode, payload), "event");
}

std::vector<VirtualBoard::TranscriptEntry> VirtualBoard::transcript() const
{
    return m_link->transcript();
}

void VirtualBoard::clearTranscript()
{
    m_link->clearTranscript();
}

} // namespace kvo::vboard

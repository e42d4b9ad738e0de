/*
 * Models the boot loader's flash sequence. Erase clears the stored blocks and restarts the CRC.
 * Each accepted block write stores its 128 bytes by address and folds them into a running CRC in
 * the order written. Terminate compares the host's CRC with that value before asking for a restart
 * into firmware. Injected block faults are looked up by block index and used once. The stored
 * blocks outlive terminate, so imageVersion can lay them out as in flash and look for the version
 * marker.
 */
#include "vboard/BootLoader.h"

#include "vboard/Crc16.h"
#include "vboard/Frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kvo::vboard {

namespace {

constexpr uint8_t ERASE = 0x80;
constexpr uint8_t WRITE_BLOCK = 0x81;
constexpr uint8_t TERMINATE = 0x82;
constexpr std::size_t BLOCK_HEADER = 9; // 81 L 00 index(2) address(4)

CoreReply blockAnswer(uint8_t status, std::string note)
{
    return {frames::shortAck(WRITE_BLOCK, status), std::move(note)};
}

} // namespace

CoreReply BootLoader::erase()
{
    m_blocks.clear();
    m_erased = true;
    m_blockCount = 0;
    m_crc = 0xFFFF;
    return {frames::success(ERASE), "erase application area"};
}

CoreReply BootLoader::writeBlock(const std::vector<uint8_t> &frame)
{
    // The frame must hold at least the nine header bytes, and byte 2 must be zero.
    if (frame.size() < BLOCK_HEADER || frame[2] != 0x00)
        return blockAnswer(frames::SHORT_NAK, "block refused: malformed");
    const uint16_t index = frames::readBigEndian16(&frame[3]);
    const uint32_t address = frames::readBigEndian32(&frame[5]);
    const std::size_t length = frame.size() - BLOCK_HEADER;
    const std::string what = "block " + std::to_string(index) + " at 0x" + [address] {
        char text[9];
        // A 32-bit address needs at most eight hex digits plus the NUL, so nine bytes suffice.
        std::snprintf(text, sizeof text, "%X", address);
        return std::string(text);
    }();
    if (!m_erased)
        return blockAnswer(frames::SHORT_NAK, what + " refused: not erased");
    std::optional<BlockFault> fault;
    // The fault is taken out before the order and address checks. It therefore fires once even
    // when the block is refused for another reason, and a retry of the same index then goes
    // through normally.
    if (const auto found = m_failBlocks.find(index); found != m_failBlocks.end()) {
        fault = found->second;
        m_failBlocks.erase(found);
    }
    if (fault == BlockFault::Refuse)
        return blockAnswer(frames::SHORT_NAK, what + " refused: failure injected");
    if (fault == BlockFault::NoAnswer)
        return {{}, what + " lost: failure injected"};
    // Blocks must come with indexes 0, 1, 2 and so on. The count is compared modulo 65536 because
    // the index field has 16 bits.
    if (index != (m_blockCount & 0xFFFF))
        return blockAnswer(frames::SHORT_NAK,
                           what + " refused: expected index " + std::to_string(m_blockCount & 0xFFFF));
    if (length != BLOCK_SIZE)
        return blockAnswer(frames::SHORT_NAK, what + " refused: " + std::to_string(length) + " data bytes");
    // The block start must be 128-aligned and lie from 0x10000 to 0x7FF80, so the whole block
    // stays below APP_END.
    if (address % BLOCK_SIZE != 0 || address < APP_START || address > APP_END - BLOCK_SIZE)
        return blockAnswer(frames::SHORT_NAK, what + " refused: address outside the application area");
    if (m_blocks.count(address) > 0)
        return blockAnswer(frames::SHORT_NAK, what + " refused: address written twice");

    std::vector<uint8_t> data(frame.begin() + BLOCK_HEADER, frame.end());
    // The CRC below runs over the flipped byte, so a host that sends the CRC of the data it meant
    // to write is refused at terminate.
    if (fault == BlockFault::Corrupt)
        data[0] ^= 0x01;
    m_crc = crc16(data.data(), data.size(), m_crc);
    m_blocks.emplace(address, std::move(data));
    ++m_blockCount;
    return blockAnswer(frames::STATUS_OK,
                       fault == BlockFault::Corrupt ? what + ", corrupted: failure injected" : what);
}

CoreReply BootLoader::terminate(const std::vector<uint8_t> &params)
{
    if (params.size() != 2)
        return {frames::shortAck(TERMINATE, frames::SHORT_NAK), "terminate refused: malformed"};
    const uint16_t expected = frames::readBigEndian16(params.data());
    char crcText[40];
    std::snprintf(crcText, sizeof crcText, "CRC 0x%04X, blocks 0x%04X", expected, m_crc);
    if (!m_erased || m_blockCount == 0)
        return {frames::shortAck(TERMINATE, frames::SHORT_NAK), "terminate refused: nothing written"};
    if (expected != m_crc)
        return {frames::shortAck(TERMINATE, frames::SHORT_NAK), std::string("terminate refused: ") + crcText};
    // After this, further blocks are refused until the next erase, while the stored blocks stay
    // for imageVersion.
    m_erased = false;
    return {frames::shortAck(TERMINATE, frames::STATUS_OK), std::string("terminate: ") + crcText,
            CoreReply::After::RestartFirmware};
}

std::optional<FirmwareVersion> BootLoader::imageVersion() const
{
    if (m_blocks.empty())
        return std::nullopt;
    // Laid out as in flash, so a marker may run across two adjacent blocks.
    const uint32_t first = m_blocks.begin()->first;
    // The image spans from the lowest block to the end of the highest, and gaps stay 0xFF. For
    // example, blocks at 0x10000 and 0x10100 give 0x180 bytes, with bytes 0x80 to 0xFF left at
    // 0xFF.
    std::vector<uint8_t> image(m_blocks.rbegin()->first + BLOCK_SIZE - first, 0xFF);
    for (const auto &[address, data] : m_blocks)
        std::copy(data.begin(), data.end(), image.begin() + (address - first));
    return findVersionMarker(image);
}

std::optional<FirmwareVersion> BootLoader::findVersionMarker(const std::vector<uint8_t> &image)
{
    const std::size_t markerLength = std::strlen(VERSION_MARKER);
    const auto marker =
        std::search(image.begin(), image.end(), VERSION_MARKER, VERSION_MARKER + markerLength);
    if (marker == image.end())
        return std::nullopt;
    const auto textStart = marker + markerLength;
    const auto nul = std::find(textStart, image.end(), uint8_t{0});
    // A marker whose text has no NUL before the image ends counts as no marker.
    if (nul == image.end())
        return std::nullopt;
    return FirmwareVersion::parse(std::string(textStart, nul));
}

} // namespace kvo::vboard

/*
 * Keeps the stored RF configuration and a separate upload buffer. handle decodes the sub-command:
 * start opens an upload, numbered blocks append to it in order, and end moves it into place only
 * when its CRC matches. A query reports the CRC of what is stored. A refused start, block or end
 * drops the upload in progress, so the host must begin again with a start. A bad-length query or
 * an unknown sub-command leaves the upload untouched.
 */
#include "vboard/RfConfigStore.h"

#include "vboard/Crc16.h"
#include "vboard/Frames.h"

#include <cstdio>

namespace kvo::vboard {

namespace {

constexpr uint8_t RF_CONFIG = 0xB0;
enum SubCommand : uint8_t { QUERY = 0, START = 1, BLOCK = 2, END = 3 };

std::string hex16(uint16_t value)
{
    char text[8];
    // "0x%04X" of a 16-bit value is six characters plus the terminator, which fits the buffer.
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

} // namespace

uint16_t RfConfigStore::crc() const
{
    // CRC-16 seeded with 0xFFFF over the stored bytes.
    return m_data.empty() ? 0xFFFF : crc16(m_data.data(), m_data.size(), 0xFFFF);
}

void RfConfigStore::abortUpload()
{
    m_uploading = false;
    m_upload.clear();
    m_nextBlock = 0;
}

CoreReply RfConfigStore::refuse(uint16_t code, const std::string &note)
{
    abortUpload();
    return {frames::failure(RF_CONFIG, code), "RF configuration " + note};
}

CoreReply RfConfigStore::handle(const std::vector<uint8_t> &params)
{
    if (params.empty())
        return {frames::failure(RF_CONFIG, frames::CODE_INVALID_LENGTH), "RF configuration: no sub-command"};
    switch (params[0]) {
    case QUERY: {
        // The sub-command plus one byte; that second byte is not examined.
        if (params.size() != 2)
            return {frames::failure(RF_CONFIG, frames::CODE_INVALID_LENGTH),
                    "RF configuration query: bad length"};
        // The CRC takes the place of the status code: id FF status CRC(2).
        const uint16_t stored = crc();
        std::vector<uint8_t> body{RF_CONFIG, frames::REPLY_MARKER, frames::STATUS_OK};
        frames::appendBigEndian16(body, stored);
        return {frames::frame(body), "RF configuration query: CRC " + hex16(stored)};
    }
    case START:
        if (params.size() != 3)
            return refuse(frames::CODE_INVALID_LENGTH, "start: bad length");
        // A new start throws away any upload left unfinished.
        abortUpload();
        m_uploading = true;
        // The version comes from the third byte; the second byte is not examined.
        m_version = params[2];
        return {frames::success(RF_CONFIG), "RF configuration start: version " + std::to_string(m_version)};
    case BLOCK: {
        if (!m_uploading)
            return refuse(frames::CODE_INVALID_STATE, "block without start");
        // Accepts 3 to 182 bytes: the sub-command, the index and 1 to 180 data bytes. A block with
        // no data is refused.
        if (params.size() < 3 || params.size() > 2 + MAX_BLOCK)
            return refuse(frames::CODE_INVALID_LENGTH, "block: bad length");
        const unsigned index = params[1];
        // Blocks are numbered from 0 with no gaps or repeats, and an out-of-order index ends the
        // upload.
        if (index != m_nextBlock)
            return refuse(frames::CODE_INVALID_PARAMETER,
                          "block " + std::to_string(index) + ": expected " + std::to_string(m_nextBlock));
        // Example: eleven full blocks hold 1980 bytes, so a twelfth block may carry at most 64.
        if (m_upload.size() + params.size() - 2 > MAX_SIZE)
            return refuse(frames::CODE_INVALID_LENGTH,
                          "block " + std::to_string(index) + ": over 2044 bytes");
        m_upload.insert(m_upload.end(), params.begin() + 2, params.end());
        ++m_nextBlock;
        return {frames::success(RF_CONFIG), "RF configuration block " + std::to_string(index) + ": " +
                                                std::to_string(params.size() - 2) + " bytes"};
    }
    case END: {
        if (!m_uploading || m_upload.empty())
            return refuse(frames::CODE_INVALID_STATE, "end without data");
        if (params.size() != 3)
            return refuse(frames::CODE_INVALID_LENGTH, "end: bad length");
        // The host's CRC arrives big-endian in the two bytes after the sub-command. It is compared
        // with CRC-16, seeded with 0xFFFF, over every uploaded byte.
        const uint16_t expected = frames::readBigEndian16(&params[1]);
        const uint16_t actual = crc16(m_upload.data(), m_upload.size(), 0xFFFF);
        if (expected != actual)
            return refuse(frames::CODE_CRC_ERROR, "end: CRC " + hex16(expected) + ", data " + hex16(actual));
        // After the swap, m_upload holds the previous configuration, and abortUpload then discards
        // it.
        m_data.swap(m_upload);
        abortUpload();
        return {frames::success(RF_CONFIG), "RF configuration end: " + std::to_string(m_data.size()) +
                                                " bytes stored, CRC " + hex16(actual)};
    }
    default:
        return {frames::failure(RF_CONFIG, frames::CODE_INVALID_PARAMETER),
                "RF configuration: unknown sub-command " + std::to_string(params[0])};
    }
}

} // namespace kvo::vboard

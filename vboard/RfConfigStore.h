#pragma once

#include "vboard/CoreReply.h"

#include <cstdint>
#include <vector>

namespace kvo::vboard {

// The board's store of the chip's RF configuration (command 0xB0): CRC query, start, blocks of
// up to 180 bytes, end with the CRC of the whole. An upload replaces the stored configuration only
// when its end carries the right CRC.
class RfConfigStore
{
public:
    static constexpr std::size_t MAX_SIZE = 2044;
    static constexpr std::size_t MAX_BLOCK = 180;

    CoreReply handle(const std::vector<uint8_t> &params); // the bytes after the command's 0x00
    void abortUpload();

    const std::vector<uint8_t> &data() const { return m_data; }
    uint16_t crc() const; // 0xFFFF when empty

private:
    CoreReply refuse(uint16_t code, const std::string &note);

    std::vector<uint8_t> m_data;
    bool m_uploading = false;
    uint8_t m_version = 0;
    std::vector<uint8_t> m_upload;
    unsigned m_nextBlock = 0;
};

} // namespace kvo::vboard

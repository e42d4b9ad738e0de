#pragma once

#include "vboard/CoreReply.h"
#include "vboard/FirmwareVersion.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kvo::vboard {

// The MCU boot loader's flash work: erase, 128-byte blocks in order, terminate with the CRC of all
// blocks.
//
// Version marker: the firmware a flash installs reports the version written in its image as the
// ASCII bytes "KVOFWVER:" followed by the version text ("1.5.0") and a NUL, anywhere in the
// application area (the first such marker counts). An image without a valid marker runs as a
// development firmware.
class BootLoader
{
public:
    // What an injected fault does to one block write.
    enum class BlockFault {
        Refuse,   // answered with a failure, nothing stored
        NoAnswer, // lost on the way: no answer, nothing stored
        Corrupt,  // one data byte flipped on the way: stored and answered, so the CRC differs
    };

    static constexpr uint32_t APP_START = 0x10000; // application area, end exclusive
    static constexpr uint32_t APP_END = 0x80000;
    static constexpr std::size_t BLOCK_SIZE = 128;
    static constexpr char VERSION_MARKER[] = "KVOFWVER:";

    CoreReply erase();
    CoreReply writeBlock(const std::vector<uint8_t> &frame); // the whole block frame
    CoreReply terminate(const std::vector<uint8_t> &params); // CRC high, CRC low
    void failBlock(int blockIndex, BlockFault fault = BlockFault::Refuse)
    {
        m_failBlocks[blockIndex] = fault;
    }

    // The version marker of what is in flash; nothing when there is none.
    std::optional<FirmwareVersion> imageVersion() const;
    static std::optional<FirmwareVersion> findVersionMarker(const std::vector<uint8_t> &image);

private:
    std::map<uint32_t, std::vector<uint8_t>> m_blocks; // address -> 128 bytes
    bool m_erased = false;
    uint32_t m_blockCount = 0; // blocks accepted since the erase
    uint16_t m_crc = 0xFFFF;   // over the accepted blocks, in the order written
    std::map<int, BlockFault> m_failBlocks;
};

} // namespace kvo::vboard

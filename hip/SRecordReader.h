#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kvo::hip {

// A firmware image as the boot loader takes it: 128-byte blocks (erased bytes 0xFF) with their
// start addresses, in the order the image file first touches them.
using FirmwareBlock = std::pair<uint32_t, std::vector<uint8_t>>;
using FirmwareImage = std::vector<FirmwareBlock>;

// Reads Motorola S-record text into the block list of an address window. Only S3 records that
// start inside [firstAddress, endAddress) are kept; every record line must be whole and carry a
// matching checksum. Failures throw HipCmdException with the texts of the firmware upgrade.
class SRecordReader
{
public:
    static constexpr size_t BLOCK_SIZE = 128;

    SRecordReader(uint32_t firstAddress, uint32_t endAddress);

    // The whole file; a missing or damaged file gives no blocks at all.
    [[nodiscard]] static FirmwareImage readFile(const QString &path, uint32_t firstAddress,
                                                uint32_t endAddress);

    // One line of the file, line end included or not; lines that are not records are skipped.
    void addLine(const QByteArray &line);
    [[nodiscard]] const FirmwareImage &blocks() const { return m_blocks; }
    [[nodiscard]] FirmwareImage takeBlocks() { return std::exchange(m_blocks, {}); }

private:
    // Copies data to address: a record past the last block opens a new, aligned block; data that
    // run past a block's end continue in the next one.
    void place(uint32_t address, const uint8_t *data, size_t length);

    uint32_t m_firstAddress;
    uint32_t m_endAddress;
    FirmwareImage m_blocks;
    // Where the data taken so far end: records must come in ascending order without overlap, or
    // a later record would silently overwrite an earlier one.
    uint64_t m_takenUpTo = 0;
};

} // namespace kvo::hip

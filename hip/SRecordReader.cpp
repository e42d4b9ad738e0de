/*
 * Parses S-record text line by line into 128-byte blocks inside an address window. Every record
 * line is checked for length and checksum, whatever its type, but only S3 data records are placed.
 * Records must come in ascending, non-overlapping order, which is tracked by m_takenUpTo. place()
 * fills the current last block or opens an aligned one, so the reader keeps state across addLine
 * calls until takeBlocks() hands the list over.
 */
#include "hip/SRecordReader.h"

#include "hip/HipCmdException.h"
#include "hip/logging.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <system_error>

namespace kvo::hip {

namespace {

// The texts belong to the firmware upgrade, which shows them.
QString tr(const char *text)
{
    // The texts are looked up in the HipFirmware translation context, so they are translated
    // wherever the firmware upgrade's texts are.
    return QCoreApplication::translate("kvo::hip::HipFirmware", text);
}

[[noreturn]] void imageCorrupted()
{
    throw HipCmdException(tr("FW image file corrupted"));
}

[[noreturn]] void imageLengthCorrupted()
{
    throw HipCmdException(tr("FW image length corrupted"));
}

// The byte written as two hexadecimal digits at text; -1 for anything else.
int hexByte(const char *text)
{
    uint8_t value = 0;
    // Both digits must be consumed, so a lone digit followed by any other character gives -1.
    // from_chars takes upper or lower case and no prefix.
    const auto [end, error] = std::from_chars(text, text + 2, value, 16);
    return error == std::errc() && end == text + 2 ? value : -1;
}

// The bytes of one record line after "S<type>": count, address, data and checksum. The count
// must match the line's length and the checksum the bytes, so a damaged line is never taken.
std::vector<uint8_t> recordBytes(const QByteArray &line)
{
    // The line holds "S" and its type, two count digits, then two digits per counted byte. For
    // example, count 0x09 needs exactly 4 + 18 = 22 characters.
    const int count = line.size() < 4 ? -1 : hexByte(line.constData() + 2);
    if (count < 1 || line.size() != 4 + 2 * count)
        imageLengthCorrupted();
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(count) + 1);
    unsigned sum = 0;
    // The loop starts at the count byte, so the count is both stored and summed.
    for (qsizetype i = 2; i < line.size(); i += 2) {
        const int byte = hexByte(line.constData() + i);
        if (byte < 0)
            imageCorrupted();
        bytes.push_back(static_cast<uint8_t>(byte));
        sum += bytes.back();
    }
    // The stored checksum is the ones' complement of the low byte of the other bytes' sum, so the
    // whole sum ends in 0xFF. For example, 05 00 00 00 00 with checksum FA sums to FF.
    if ((sum & 0xFF) != 0xFF)
        imageCorrupted();
    return bytes;
}

} // namespace

SRecordReader::SRecordReader(uint32_t firstAddress, uint32_t endAddress)
    : m_firstAddress(firstAddress)
    , m_endAddress(endAddress)
{}

FirmwareImage SRecordReader::readFile(const QString &path, uint32_t firstAddress, uint32_t endAddress)
{
    qCDebug(lcHip) << "Retrieving FW image" << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw HipCmdException(tr("FW image file missing"));
    SRecordReader reader(firstAddress, endAddress);
    while (!file.atEnd())
        reader.addLine(file.readLine());
    return reader.takeBlocks();
}

void SRecordReader::addLine(const QByteArray &text)
{
    const QByteArray line = text.trimmed();
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
        return; // not a record
    const std::vector<uint8_t> bytes = recordBytes(line);
    if (line[1] != '3')
        return;
    constexpr size_t HEAD = 5; // count and four address bytes
    // The record needs a count, four address bytes and a checksum; zero data bytes pass.
    if (bytes.size() < HEAD + 1)
        imageLengthCorrupted();
    const uint32_t address = (uint32_t{bytes[1]} << 24) | (uint32_t{bytes[2]} << 16) |
                             (uint32_t{bytes[3]} << 8) | uint32_t{bytes[4]};
    // This is checked before the window, so such an address fails even in a record that would be
    // skipped.
    if (address >= 0x80000000u)
        imageCorrupted();
    // Only the start address is tested, so a kept record's data may run past endAddress.
    if (address < m_firstAddress || address >= m_endAddress)
        return;
    const size_t length = bytes.size() - HEAD - 1;
    if (address < m_takenUpTo)
        imageCorrupted();
    // The 64-bit sum cannot wrap for data ending at the top of the 32-bit range.
    m_takenUpTo = uint64_t{address} + length;
    place(address, bytes.data() + HEAD, length);
}

void SRecordReader::place(uint32_t address, const uint8_t *data, size_t length)
{
    // A record starting inside the last block continues it, and a gap before it stays 0xFF. Only a
    // new block must be aligned: after a block at 0x1000, a record at 0x1090 is 16 bytes off and
    // throws.
    if (m_blocks.empty() || address >= m_blocks.back().first + BLOCK_SIZE) {
        if (address % BLOCK_SIZE != 0)
            throw HipCmdException(tr("FW image addressing not supported"));
        m_blocks.emplace_back(address, std::vector<uint8_t>(BLOCK_SIZE, 0xFF));
    }
    // The ascending-order check keeps the address at or above the last block's start, so the
    // offset is never negative.
    size_t offset = address - m_blocks.back().first;
    while (length > 0) {
        // For example, 32 bytes at offset 112 put 16 bytes here and 16 at the start of a new block
        // 128 bytes on.
        if (offset == BLOCK_SIZE) {
            m_blocks.emplace_back(m_blocks.back().first + BLOCK_SIZE, std::vector<uint8_t>(BLOCK_SIZE, 0xFF));
            offset = 0;
        }
        const size_t now = std::min(BLOCK_SIZE - offset, length);
        std::copy(data, data + now, m_blocks.back().second.begin() + static_cast<std::ptrdiff_t>(offset));
        data += now;
        length -= now;
        offset += now;
    }
}

} // namespace kvo::hip

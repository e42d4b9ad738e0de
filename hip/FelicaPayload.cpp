/*
 * Builds the parameter bytes of the FeliCa test configuration. Each builder starts from a zeroed
 * 11-byte header, writes the test selector into byte 0 and sets its own fields at fixed offsets;
 * any header byte a builder does not set stays zero. The generic builder then appends one
 * length-prefixed entry for each command text, decoded from hexadecimal.
 */
#include "hip/FelicaPayload.h"

#include "hip/HipCmdException.h"

#include <QByteArray>

#include <limits>

namespace kvo::hip {

namespace {

constexpr uint8_t TEST_PERFORMANCE = 0x00;
constexpr uint8_t TEST_READER_WRITER = 0x01; // also the generic test, told apart by byte 6
constexpr uint8_t GENERIC_COMMANDS = 0x0C;

// Writes the value most significant byte first into two bytes that must already exist. For 0x1234
// at offset 2, out[2] becomes 0x12 and out[3] becomes 0x34.
void putBigEndian16(std::vector<uint8_t> &out, size_t offset, uint16_t value)
{
    out[offset] = static_cast<uint8_t>(value >> 8);
    out[offset + 1] = static_cast<uint8_t>(value);
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Keeps only hexadecimal digits and skips whitespace, so "0A BC" and "0ABC" decode to the same
// bytes. Any other character throws, and the message names the command number and the character.
// The size check limits one entry to 255 bytes, so its count fits the single byte written before
// it.
QByteArray decodeCommand(const QString &text, qsizetype line)
{
    QByteArray digits;
    for (const QChar c : text) {
        if (isHexDigit(c))
            digits.append(static_cast<char>(c.toLatin1()));
        else if (!c.isSpace())
            throw HipCmdException(
                QStringLiteral("FeliCa generic command %1 (\"%2\") holds \"%3\", which is not a "
                               "hexadecimal digit.")
                    .arg(line)
                    .arg(text, QString(c)),
                StatusCode::gui(PROTOCOL_ERROR));
    }
    const QByteArray bytes = QByteArray::fromHex(digits);
    if (bytes.size() > std::numeric_limits<uint8_t>::max())
        throw HipCmdException(
            QStringLiteral("FeliCa generic command %1 has %2 bytes; one command holds at most %3.")
                .arg(line)
                .arg(bytes.size())
                .arg(std::numeric_limits<uint8_t>::max()),
            StatusCode::gui(PROTOCOL_ERROR));
    return bytes;
}

} // namespace

std::vector<uint8_t> felicaPerformancePayload(bool bitrate424, uint16_t timeout, uint16_t testCount)
{
    std::vector<uint8_t> out(FELICA_HEADER_SIZE, 0);
    out[0] = TEST_PERFORMANCE;
    // Byte 1 is 2 when bitrate424 is set and 1 otherwise. Bytes 2-3 hold the timeout and bytes 4-5
    // the test count, both big-endian; bytes 6-10 stay zero.
    out[1] = bitrate424 ? 2 : 1;
    putBigEndian16(out, 2, timeout);
    putBigEndian16(out, 4, testCount);
    return out;
}

std::vector<uint8_t> felicaRWTestPayload(uint8_t digitalTestType, uint16_t onGuardTime, uint16_t offGuardTime)
{
    std::vector<uint8_t> out(FELICA_HEADER_SIZE, 0);
    out[0] = TEST_READER_WRITER;
    // Bytes 1-5 stay zero, byte 6 tells this test apart from the generic one, and the two guard
    // times fill bytes 7-10.
    out[6] = digitalTestType;
    putBigEndian16(out, 7, onGuardTime);
    putBigEndian16(out, 9, offGuardTime);
    return out;
}

std::vector<uint8_t> felicaGenericPayload(const QList<QString> &commands)
{
    std::vector<uint8_t> out(FELICA_HEADER_SIZE, 0);
    out[0] = TEST_READER_WRITER;
    out[6] = GENERIC_COMMANDS;
    // Passing i + 1 makes the command numbers in error texts start at 1. A throw from any command
    // leaves no payload at all, so a bad list never yields a partial one.
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QByteArray entry = decodeCommand(commands[i], i + 1);
        out.push_back(static_cast<uint8_t>(entry.size()));
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

} // namespace kvo::hip

/*
 * Runs HIP request/reply transactions over the serial port. hipCommand frames a command as id,
 * length and parameters, writes it, and then reads frames through readFrame until one answers that
 * id or the overall deadline passes. writeBlock sends one boot-loader block behind a fixed 9-byte
 * header and compares the 4-byte answer as a whole. Transport errors (CommException) are logged
 * and become an empty reply or false, while oversized input throws HipCmdException before anything
 * is written.
 */
#include "hip/HipComm.h"

#include "hip/CommException.h"
#include "hip/HipCmdException.h"
#include "hip/logging.h"

#include <algorithm>

namespace kvo::hip {

namespace {

using Clock = std::chrono::steady_clock;

// The mode switch's acknowledgement, the only 4-byte reply strict mode takes.
const std::vector<uint8_t> MODE_SWITCH_ACK{0xA3, 0xFF, 0x00, 0x00};

// The boot loader's answer to a block it has written, length byte included.
constexpr uint8_t BLOCK_WRITTEN[] = {0x03, HipComm::BOOT_WRITE_BLOCK, HipComm::REPLY_MARKER, 0x00};

// Gives two upper-case hex digits, zero-padded: 0x0a becomes "0A".
QString hexId(uint8_t id)
{
    return QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
}

QString decimalBytes(const std::vector<uint8_t> &bytes)
{
    QStringList parts;
    for (const uint8_t byte : bytes)
        parts.append(QString::number(byte));
    return parts.join(QLatin1Char(' '));
}

// Whether strict mode takes a reply already known to answer the command.
bool strictAccepts(const std::vector<uint8_t> &body)
{
    // hipCommand calls this only after body[0] and body[1] have matched the id and FF. A 3-byte
    // reply therefore needs only its status byte checked. A 4-byte reply is compared whole, so any
    // 4-byte answer to a command other than A3 is refused.
    switch (body.size()) {
    case 0:
    case 1:
    case 2:
        return false;
    case 3:
        return body[2] == 0x00;
    case 4:
        return body == MODE_SWITCH_ACK;
    default:
        return true;
    }
}

} // namespace

HipComm::HipComm(const QString &portName)
    : SerialPort(portName, true, false)
{}

HipComm::FrameRead HipComm::readFrame(std::vector<uint8_t> &body, int timeoutMs)
{
    uint8_t lengthByte = 0;
    // Asks for one byte. read reports through received how many bytes arrived, and 0 means no
    // frame started within the time-out.
    size_t received = 1;
    read(&lengthByte, &received, timeoutMs);
    if (received == 0) {
        body.clear();
        return FrameRead::None;
    }
    // One length byte counts 1 to 256 body bytes: 0x05 means 5 bytes and 0x00 means 256.
    const size_t length = lengthByte == 0 ? 256 : lengthByte;
    body.resize(length);
    received = length;
    // The body gets its own fixed time-out, separate from what remains of the caller's deadline. A
    // hipCommand can therefore run up to 50 ms past its deadline on the last frame.
    read(body.data(), &received, static_cast<int>(FRAME_BODY_TIMEOUT.count()));
    if (received < length) {
        // The body is shrunk to what arrived, so the caller can log the number of bytes that came.
        body.resize(received);
        return FrameRead::Incomplete;
    }
    return FrameRead::Complete;
}

std::vector<uint8_t> HipComm::hipCommand(const std::vector<uint8_t> &command, int timeoutMs, bool strict)
{
    // An empty command has no id to send. MAX_COMMAND_SIZE is the id plus the 255 bytes one length
    // byte can count.
    if (command.empty() || command.size() > MAX_COMMAND_SIZE) {
        // The length byte would wrap and the rest of the payload reach the board as further commands.
        throw HipCmdException(QStringLiteral("HIP command 0x%1 has %2 bytes; one frame carries at most %3.")
                                  .arg(command.empty() ? QStringLiteral("--") : hexId(command[0]))
                                  .arg(command.size())
                                  .arg(MAX_COMMAND_SIZE),
                              StatusCode::gui(PROTOCOL_ERROR));
    }
    const uint8_t id = command[0];
    try {
        std::vector<uint8_t> frame;
        frame.reserve(command.size() + 1);
        frame.push_back(id);
        // The length byte counts everything after the id, including command[1]. For {9C, 00, 02,
        // 00, 00} the frame sent is 9C 04 00 02 00 00.
        frame.push_back(static_cast<uint8_t>(command.size() - 1));
        frame.insert(frame.end(), command.begin() + 1, command.end());
        write(frame);

        // One deadline covers the whole transaction, so dropped events and foreign frames use up
        // time that the real reply would otherwise have.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::vector<uint8_t> body;
        for (;;) {
            // Rounding up turns a fraction of a millisecond into 1 ms instead of 0; a remainder
            // below zero is clamped to 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            switch (readFrame(body,
                              static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)))) {
            case FrameRead::None:
                qCDebug(lcHip).noquote() << "hipCommand response timeout for command 0x" + hexId(id);
                // A lost or partial reply ends the transaction with an empty vector, and
                // commandSucceeded then reports that as GENERAL_ERROR.
                return {};
            case FrameRead::Incomplete:
                qCDebug(lcHip).noquote() << "hipCommand: reply body to command 0x" + hexId(id) +
                                                " incomplete, " + QString::number(body.size()) +
                                                " bytes came";
                return {};
            case FrameRead::Complete:
                break;
            }
            // A reply is recognised only by its first two body bytes: the echoed id and the reply
            // marker.
            if (body.size() >= 2 && body[0] == id && body[1] == REPLY_MARKER) {
                if (!strict || strictAccepts(body))
                    return body;
                qCDebug(lcHip).noquote() << "Discarded non-successful command response (buffer size is"
                                         << body.size() << "):" << decimalBytes(body);
                // A matching reply that strict mode rejects ends the transaction; the loop does
                // not wait for another.
                return {};
            }
            // Events (second byte F0) and replies to other ids are only logged. The loop then
            // reads the next frame with the time that remains.
            if (body.size() >= 2 && body[1] == EVENT_MARKER)
                qCDebug(lcHip) << "Discarded event packet received during command transaction";
            else
                qCDebug(lcHip).noquote()
                    << "Discarded frame not answering command 0x" + hexId(id) + ":" << decimalBytes(body);
        }
    } catch (const CommException &e) {
        // Transport failures are not rethrown, so the caller gets the same empty reply as for a
        // time-out.
        qCWarning(lcHip).noquote() << "hipCommand:" << QString::fromStdString(e.what());
        return {};
    }
}

bool HipComm::writeBlock(size_t blockIndex, uint32_t address, const std::vector<uint8_t> &data)
{
    // The limit of 248 keeps the length byte 7 + 248 = 255 within one byte.
    if (data.size() > MAX_BLOCK_DATA) {
        throw HipCmdException(QStringLiteral("Firmware block of %1 bytes; one frame carries at most %2.")
                                  .arg(data.size())
                                  .arg(MAX_BLOCK_DATA),
                              StatusCode::gui(PROTOCOL_ERROR));
    }
    try {
        // The length counts the zero byte, the 2-byte block index, the 4-byte address and the
        // data. Only the low 16 bits of blockIndex are sent. Block 0x0102 at address 0x08004000
        // gives 81, 7+n, 00, 01 02, 08 00 40 00.
        const uint8_t header[] = {BOOT_WRITE_BLOCK,
                                  static_cast<uint8_t>(7 + data.size()),
                                  0x00,
                                  static_cast<uint8_t>(blockIndex >> 8),
                                  static_cast<uint8_t>(blockIndex),
                                  static_cast<uint8_t>(address >> 24),
                                  static_cast<uint8_t>(address >> 16),
                                  static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address)};
        std::vector<uint8_t> frame(sizeof header + data.size());
        std::copy(std::begin(header), std::end(header), frame.begin());
        std::copy(data.begin(), data.end(), frame.begin() + sizeof header);
        write(frame);

        // The answer is read raw, length byte included, rather than through readFrame. That is why
        // it is compared against BLOCK_WRITTEN, which begins with 03.
        uint8_t answer[4] = {};
        size_t received = sizeof answer;
        read(answer, &received, static_cast<int>(BLOCK_ANSWER_TIMEOUT.count()));
        if (received < sizeof answer) {
            qCDebug(lcHip) << "writeBlock: block" << blockIndex << "answered with" << received
                           << "of 4 bytes";
            return false;
        }
        // The whole acknowledgement: its last byte alone is 0 in answers to other frames too.
        if (!std::equal(std::begin(answer), std::end(answer), std::begin(BLOCK_WRITTEN))) {
            qCDebug(lcHip).noquote() << "writeBlock: block" << blockIndex << "answered with"
                                     << decimalBytes({std::begin(answer), std::end(answer)});
            return false;
        }
        return true;
    } catch (const CommException &e) {
        qCWarning(lcHip).noquote() << "writeBlock:" << QString::fromStdString(e.what());
        return false;
    }
}

// Computes the CRC bit by bit, most significant bit first. Each byte is XORed into the high byte,
// followed by eight shifts that XOR in 0x1021 whenever the top bit falls out. From start value
// 0xFFFF over the ASCII text "123456789" the result is 0x29B1.
uint16_t HipComm::crc16_CCITT(const uint8_t *data, size_t length, uint16_t crc)
{
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc =
                (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

bool commandSucceeded(const std::vector<uint8_t> &reply, StatusCode *status)
{
    // Decoding needs more than 4 bytes. An empty reply after a time-out, a 3-byte short
    // acknowledgement and a 4-byte mode-switch acknowledgement all count as failures here.
    const StatusCode decoded =
        reply.size() > 4 ? StatusCode::fromHipMessage(reply) : StatusCode::gui(GENERAL_ERROR);
    // The status is written on failure as well, so the caller can show why the command failed.
    if (status)
        *status = decoded;
    return decoded.success();
}

} // namespace kvo::hip

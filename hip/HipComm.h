#pragma once

#include "hip/SerialPort.h"
#include "hip/StatusCode.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvo::hip {

// The HIP connection to one board: command transactions and boot-loader block writes on top of
// the serial transport. One transaction at a time, and nothing else reads the port meanwhile.
class HipComm : public SerialPort
{
    Q_OBJECT
public:
    // Opens the port with traffic logging; port losses come through resourceError(). Throws
    // CommException.
    explicit HipComm(const QString &portName);
    ~HipComm() override = default;

    // Sends {id, N, command[1..]} and waits for the reply to this command: a frame whose body
    // starts with the id and the reply marker 0xFF. Events and frames answering something else
    // are dropped while the time-out runs. Returns the reply body, or an empty vector when no
    // acceptable reply came. Strict mode accepts only the short acknowledgements {id, FF, 00} and
    // A3 FF 00 00, or a full reply. Throws HipCmdException, sending nothing, for a command that
    // one frame cannot carry.
    std::vector<uint8_t> hipCommand(const std::vector<uint8_t> &command, int timeoutMs, bool strict);

    // Writes one block of a firmware image to the boot loader; true only when its answer came
    // within 100 ms and is exactly 03 81 FF 00. Throws HipCmdException for more than 248 data
    // bytes.
    bool writeBlock(size_t blockIndex, uint32_t address, const std::vector<uint8_t> &data);

    // CRC-16 with polynomial 0x1021, no reflection and no final XOR, from the caller's start value.
    static uint16_t crc16_CCITT(const uint8_t *data, size_t length, uint16_t crc);

    enum class FrameRead {
        None,       // no length byte within the time-out
        Complete,   // body holds the whole frame body
        Incomplete, // the body did not arrive whole in time; body holds what came
    };
    // Reads one reply or event frame: a length byte within timeoutMs (0 stands for 256), then
    // its body within FRAME_BODY_TIMEOUT. The one frame reader of the link.
    FrameRead readFrame(std::vector<uint8_t> &body, int timeoutMs);

    static constexpr std::chrono::milliseconds FRAME_BODY_TIMEOUT{50};
    static constexpr std::chrono::milliseconds BLOCK_ANSWER_TIMEOUT{100};
    // The id and the bytes one length byte can count.
    static constexpr size_t MAX_COMMAND_SIZE = 256;
    static constexpr size_t MAX_BLOCK_DATA = 248;
    static constexpr uint8_t REPLY_MARKER = 0xFF;
    static constexpr uint8_t EVENT_MARKER = 0xF0;
    static constexpr uint8_t BOOT_WRITE_BLOCK = 0x81;
};

// True when the reply carries status code 0. Writes the decoded status when status is not null;
// a reply of 4 bytes or fewer is GUI / NA / GENERAL_ERROR.
bool commandSucceeded(const std::vector<uint8_t> &reply, StatusCode *status);

} // namespace kvo::hip

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The board's side of the frame format: a length byte counting what follows, then the command id
// (or event code), the marker and the content. Numbers are big-endian.
namespace kvo::vboard::frames {

inline constexpr uint8_t REPLY_MARKER = 0xFF;
inline constexpr uint8_t EVENT_MARKER = 0xF0;

// An event frame may fill the whole frame: 256 body bytes, for which the length byte reads 0.
// A reply never does: the host's command transaction reads a length byte of 0 as an empty body.
inline constexpr std::size_t MAX_EVENT_PAYLOAD = 254;

// Status byte: system in the high nibble, component in the low one. 0 is success, which is what
// the host's application loop expects of every acknowledged command.
inline constexpr uint8_t STATUS_OK = 0x00;
inline constexpr uint8_t STATUS_SDK = 0x21;         // reader board, SDK
inline constexpr uint8_t STATUS_BOOT_LOADER = 0x24; // reader board, flash boot loader
inline constexpr uint8_t SHORT_NAK = 0x01;          // status of a refused short acknowledgement

// Status codes of the reader board.
inline constexpr uint16_t CODE_INVALID_STATE = 0x0004;
inline constexpr uint16_t CODE_INVALID_COMMAND = 0x0300;
inline constexpr uint16_t CODE_INVALID_LENGTH = 0x0301;
inline constexpr uint16_t CODE_CRC_ERROR = 0x0302;
inline constexpr uint16_t CODE_INVALID_PARAMETER = 0x0303;

// A reply frame with the given body; the body holds at most 255 bytes.
std::vector<uint8_t> frame(const std::vector<uint8_t> &body);
// id FF status code(2) data
std::vector<uint8_t> fullReply(uint8_t id, uint8_t status, uint16_t code,
                               const std::vector<uint8_t> &data = {});
std::vector<uint8_t> success(uint8_t id, const std::vector<uint8_t> &data = {});
std::vector<uint8_t> failure(uint8_t id, uint16_t code);
// id FF status: the 3-byte acknowledgement of reset-to-boot, terminate and block write.
std::vector<uint8_t> shortAck(uint8_t id, uint8_t status);
// Throws std::invalid_argument for a payload over MAX_EVENT_PAYLOAD bytes.
std::vector<uint8_t> event(uint8_t code, const std::vector<uint8_t> &payload);
// The payload of a log event 0xF0: a time stamp in microseconds, then the text (cut to fit).
std::vector<uint8_t> logPayload(uint32_t micros, const std::string &text);

void appendBigEndian16(std::vector<uint8_t> &out, uint16_t value);
void appendBigEndian32(std::vector<uint8_t> &out, uint32_t value);
uint16_t readBigEndian16(const uint8_t *data);
uint32_t readBigEndian32(const uint8_t *data);
std::string toHex(const std::vector<uint8_t> &bytes); // "A1 00 01"

} // namespace kvo::vboard::frames

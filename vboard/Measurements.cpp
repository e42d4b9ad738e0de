/*
 * Answers the three measurement commands with replies computed from their parameters alone.
 * measure dispatches on the id, and each handler checks the length first and the values second. It
 * then builds either a success reply with big-endian results or a failure with the matching code,
 * paired with a note describing the outcome.
 */
#include "vboard/Measurements.h"

#include "vboard/Frames.h"

#include <string>

namespace kvo::vboard::measurements {

namespace {

constexpr uint8_t DDPC = 0x85;
constexpr uint8_t SIGNAL_DETECTOR = 0x86;
constexpr uint8_t ESD_CALIBRATION = 0x8A;

constexpr uint8_t DDPC_SELECT = 0x03;  // the only DDPC variant this board has
constexpr uint8_t MAX_AMPLITUDE = 100; // percent

// Calibration trims the ESD run reports: clamp level, detector offset, two reserved bytes.
const std::vector<uint8_t> ESD_TRIMS{0x1F, 0x07, 0x00, 0x64};

CoreReply refused(uint8_t id, uint16_t code, const std::string &why)
{
    return {frames::failure(id, code), why};
}

CoreReply ddpc(const std::vector<uint8_t> &p)
{
    // Length is checked before content, so a wrong-length request with bad values still reports
    // CODE_INVALID_LENGTH.
    if (p.size() != 3)
        return refused(DDPC, frames::CODE_INVALID_LENGTH, "DDPC measurement: bad length");
    if (p[0] != DDPC_SELECT || p[1] > MAX_AMPLITUDE || p[2] > MAX_AMPLITUDE)
        return refused(DDPC, frames::CODE_INVALID_PARAMETER, "DDPC measurement: bad parameters");
    std::vector<uint8_t> data;
    frames::appendBigEndian16(data, ddpcThreshold(p[1]));
    frames::appendBigEndian16(data, ddpcThreshold(p[2]));
    return {frames::success(DDPC, data), "DDPC measurement: high " + std::to_string(ddpcThreshold(p[1])) +
                                             " reduced " + std::to_string(ddpcThreshold(p[2]))};
}

// The technology in the high nibble of the id (1 A, 2 B, 4 F, 8 V), the bit rate in the low one.
bool knownTechnology(uint8_t id)
{
    const uint8_t rate = id & 0x0F;
    switch (id >> 4) {
    case 0x1:
    case 0x2:
        // Types A and B accept rates 0 to 3, F only 1 and 2, and V 0 to 2; any other high nibble,
        // 0 included, is unknown.
        return rate <= 3;
    case 0x4:
        return rate == 1 || rate == 2;
    case 0x8:
        return rate <= 2;
    default:
        return false;
    }
}

CoreReply signalDetector(const std::vector<uint8_t> &p)
{
    if (p.size() != 2)
        return refused(SIGNAL_DETECTOR, frames::CODE_INVALID_LENGTH, "signal detector: bad length");
    if (!knownTechnology(p[0]))
        return refused(SIGNAL_DETECTOR, frames::CODE_INVALID_PARAMETER,
                       "signal detector: unknown technology " + frames::toHex({p[0]}));
    // Technology nibble times 0x100, plus rate nibble times 0x10, plus the second byte: id 0x12
    // with 0x05 gives 256 + 32 + 5 = 293. The largest known id, 0x82, with 0xFF gives 2335, well
    // inside 16 bits.
    const auto value = static_cast<uint16_t>(0x100 * (p[0] >> 4) + 0x10 * (p[0] & 0x0F) + p[1]);
    std::vector<uint8_t> data;
    frames::appendBigEndian16(data, value);
    return {frames::success(SIGNAL_DETECTOR, data),
            "signal detector " + frames::toHex({p[0]}) + ": " + std::to_string(value)};
}

CoreReply esdCalibration(const std::vector<uint8_t> &p)
{
    if (!p.empty())
        return refused(ESD_CALIBRATION, frames::CODE_INVALID_LENGTH, "ESD calibration: bad length");
    return {frames::success(ESD_CALIBRATION, ESD_TRIMS), "ESD calibration: " + frames::toHex(ESD_TRIMS)};
}

} // namespace

uint16_t ddpcThreshold(uint8_t amplitude)
{
    // Amplitude 50 gives 150 + 1000 = 1150. The 0x85 path allows at most 100, giving 2150; even
    // 255 would give 5250, still within 16 bits.
    return static_cast<uint16_t>(150 + 20 * amplitude);
}

bool isMeasurement(uint8_t commandId)
{
    return commandId == DDPC || commandId == SIGNAL_DETECTOR || commandId == ESD_CALIBRATION;
}

CoreReply measure(uint8_t commandId, const std::vector<uint8_t> &params)
{
    switch (commandId) {
    case DDPC:
        return ddpc(params);
    case SIGNAL_DETECTOR:
        return signalDetector(params);
    case ESD_CALIBRATION:
        return esdCalibration(params);
    default:
        // Reached only when a caller skips isMeasurement; the failure still carries the requested
        // id.
        return refused(commandId, frames::CODE_INVALID_COMMAND, "not a measurement");
    }
}

} // namespace kvo::vboard::measurements

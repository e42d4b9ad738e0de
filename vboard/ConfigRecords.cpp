/*
 * Decodes the configuration-record commands into a Decoded result: whether the record is accepted,
 * a readable text of its fields, and the error code for a refusal. isRecordCommand and decode
 * cover the same seven command ids, and decode refuses any other id as an invalid command. Each
 * record checks its length first, so a record of the wrong size is refused with the invalid-length
 * code before its contents are read. Accepted records list each field as " name=value".
 */
#include "vboard/ConfigRecords.h"

#include "vboard/FelicaCommands.h"
#include "vboard/Frames.h"

#include <array>

namespace kvo::vboard::records {

namespace {

constexpr uint8_t GPIO = 0x87;
constexpr uint8_t SYSTEM = 0x89;
constexpr uint8_t HCE = 0x93;
constexpr uint8_t FELICA = 0x99;
constexpr uint8_t POLLING = 0x9D;
constexpr uint8_t EMVCO = 0x9E;
constexpr uint8_t NDEF_WRITE = 0x9F;

constexpr std::size_t SYSTEM_SIZE = 6;
constexpr std::size_t POLLING_SIZE = 41;
constexpr std::size_t EMVCO_SIZE = 4;
constexpr std::size_t FELICA_HEADER = 11;
constexpr uint8_t FELICA_GENERIC_MARK = 0x0C; // byte 6 of a generic-command list

// The one-byte fields of the polling record from offset 10 on.
constexpr std::array<const char *, 31> POLLING_TAIL{"pollTypeA",
                                                    "pollFreqA",
                                                    "pollTypeADeviceLimit",
                                                    "pollTypeB",
                                                    "pollFreqB",
                                                    "pollTypeBDeviceLimit",
                                                    "pollTypeF212",
                                                    "pollTypeF424",
                                                    "pollFreqF",
                                                    "pollTypeFDeviceLimit",
                                                    "pollTypeV",
                                                    "pollFreqV",
                                                    "pollTypeVDeviceLimit",
                                                    "disableIsoDep",
                                                    "disableNfcDep",
                                                    "pollIsoDepHbrIdx",
                                                    "pollNfcDepHbrIdx",
                                                    "listenMode",
                                                    "listenTypeA",
                                                    "listenTypeB",
                                                    "listenTypeF212",
                                                    "listenTypeF424",
                                                    "listenIsoDepIdx",
                                                    "listenNfcDepIdx",
                                                    "bailOutIdx",
                                                    "wakeUpTimer",
                                                    "wakeUpLpfd",
                                                    "wakeUpHif",
                                                    "wakeUpByGpio",
                                                    "pollAcm",
                                                    "pollAcmBitRate"};

std::string field(const char *name, unsigned long value)
{
    return std::string(" ") + name + '=' + std::to_string(value);
}

// Every length refusal goes through here and names the size received and the one expected, e.g.
// "system configuration refused: 5 bytes, expected 6".
Decoded refused(const char *record, const std::vector<uint8_t> &params, const std::string &expected)
{
    return {false,
            std::string(record) + " refused: " + std::to_string(params.size()) + " bytes, expected " +
                expected,
            frames::CODE_INVALID_LENGTH};
}

Decoded systemRecord(const std::vector<uint8_t> &p)
{
    if (p.size() != SYSTEM_SIZE)
        return refused("system configuration", p, "6");
    // Layout: byte 0, a big-endian 16-bit value at 1, byte 3, and a 16-bit value at 4 that is
    // reported times 200, so 0x00 0x05 shows 1000.
    return {true, "system configuration:" + field("peripheralsEnable", p[0]) +
                      field("dcdcVoltage", frames::readBigEndian16(&p[1])) + field("shutdownTemp", p[3]) +
                      field("spiClockFrequency", frames::readBigEndian16(&p[4]) * 200UL)};
}

Decoded pollingRecord(const std::vector<uint8_t> &p)
{
    if (p.size() != POLLING_SIZE)
        return refused("polling configuration", p, "41");
    // The first ten bytes are six single bytes and a big-endian 32-bit idle time at 6 to 9. The 31
    // tail names then take bytes 10 to 40, which makes up the 41 checked above.
    std::string text = "polling configuration:" + field("appId", p[0]) + field("pollEnabled", p[1]) +
                       field("pollMode", p[2]) + field("enableDdpc", p[3]) + field("pollCycle", p[4]) +
                       field("enableLpcdNotification", p[5]) +
                       field("pollIdleTime", frames::readBigEndian32(&p[6]));
    for (std::size_t i = 0; i < POLLING_TAIL.size(); ++i)
        text += field(POLLING_TAIL[i], p[10 + i]);
    return {true, text};
}

Decoded emvcoRecord(const std::vector<uint8_t> &p)
{
    if (p.size() != EMVCO_SIZE)
        return refused("EMVCo configuration", p, "4");
    return {true, "EMVCo configuration:" + field("interopEnable", p[0]) + field("command", p[1]) +
                      field("action", p[2]) + field("loopWakeUp", p[3])};
}

Decoded gpioRecord(const std::vector<uint8_t> &p)
{
    // Each pin takes three bytes: direction, level and flags. An empty record passes and lists no
    // pins.
    if (p.size() % 3 != 0)
        return refused("GPIO configuration", p, "three per pin");
    std::string text = "GPIO configuration:";
    for (std::size_t pin = 0; pin < p.size() / 3; ++pin) {
        // entry points at the pin's three bytes; pin 1 uses bytes 3 to 5.
        const uint8_t *entry = &p[pin * 3];
        text += " [" + std::to_string(pin) + (entry[0] ? " output " : " input ") +
                (entry[1] ? "high" : "low") + " flags " + std::to_string(entry[2]) + ']';
    }
    return {true, text};
}

Decoded felicaRecord(const std::vector<uint8_t> &p)
{
    if (p.size() < FELICA_HEADER)
        return refused("FeliCa configuration", p, "at least 11");
    // Only a type-1 record whose byte 6 carries the generic mark may run past the 11-byte header.
    // Every other record, including a type-0 one, must be exactly 11 bytes.
    const bool generic = p[0] == 0x01 && p[6] == FELICA_GENERIC_MARK;
    if (!generic && p.size() != FELICA_HEADER)
        return refused("FeliCa configuration", p, "11");
    if (p[0] == 0x00)
        return {true, "FeliCa performance test:" + field("bitrate", p[1] == 2 ? 424 : 212) +
                          field("timeout", frames::readBigEndian16(&p[2])) +
                          field("testCount", frames::readBigEndian16(&p[4]))};
    // This is reached only with exactly 11 bytes, so an unknown test type of another size is
    // refused with the invalid-length code instead.
    if (p[0] != 0x01)
        return {false, "FeliCa configuration refused: unknown test type " + std::to_string(p[0]),
                frames::CODE_INVALID_PARAMETER};
    if (!generic)
        return {true, "FeliCa reader/writer test:" + field("digitalTestType", p[6]) +
                          field("onGuardTime", frames::readBigEndian16(&p[7])) +
                          field("offGuardTime", frames::readBigEndian16(&p[9]))};
    // The commands are cut from the bytes after the header. No result means an entry's length runs
    // past the end of the record.
    const auto commands = felicaGenericCommands(std::vector<uint8_t>(p.begin() + FELICA_HEADER, p.end()));
    if (!commands)
        return {false, "FeliCa generic commands refused: an entry runs past the end",
                frames::CODE_INVALID_LENGTH};
    std::string text = "FeliCa generic commands:";
    for (const auto &command : *commands)
        text += " [" + frames::toHex(command) + ']';
    return {true, text};
}

Decoded messageRecord(const char *record, const std::vector<uint8_t> &p)
{
    // These records are accepted whatever their content; the text gives the byte count and a hex
    // dump.
    if (p.empty())
        return {true, std::string(record) + ": empty"};
    return {true, std::string(record) + ": " + std::to_string(p.size()) + " bytes " + frames::toHex(p)};
}

} // namespace

bool isRecordCommand(uint8_t commandId)
{
    switch (commandId) {
    case GPIO:
    case SYSTEM:
    case HCE:
    case FELICA:
    case POLLING:
    case EMVCO:
    case NDEF_WRITE:
        return true;
    default:
        return false;
    }
}

Decoded decode(uint8_t commandId, const std::vector<uint8_t> &params)
{
    switch (commandId) {
    case SYSTEM:
        return systemRecord(params);
    case POLLING:
        return pollingRecord(params);
    case EMVCO:
        return emvcoRecord(params);
    case GPIO:
        return gpioRecord(params);
    case FELICA:
        return felicaRecord(params);
    case HCE:
        return messageRecord("host card emulation message", params);
    case NDEF_WRITE:
        return messageRecord("NDEF write", params);
    default:
        // Any id other than the seven handled above.
        return {false, "not a configuration record", frames::CODE_INVALID_COMMAND};
    }
}

} // namespace kvo::vboard::records

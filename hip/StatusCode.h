#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace kvo::hip {

// Who raised a status: the tool itself or a kind of board. The wire carries 4 bits, so values
// without a name (6 to 15) occur and are shown as unknown.
enum class StatusCodeSystem : uint8_t {
    NA = 0,
    GUI = 1,
    READER_EB = 2,
    WLC_POLLER_KMB61410_EB = 3,
    WLC_LISTENER_KMB62087_EB = 4,
    WLC_POLLER_KMB61420_EB = 5,
};

// The software component inside a system; 4 bits on the wire like the system.
enum class StatusCodeComponent : uint8_t {
    NA = 0,
    SDK = 1,
    APPL = 2,
    APPL_QMZ = 3,
    FBL = 4,
};

// Codes of the statuses the tool raises itself (always system GUI, component NA).
enum GuiErrorCode : uint16_t {
    SUCCESS = 0,
    MODE_SWITCH_FAILED = 1,
    INCOMPATIBLE_BOARD = 2,
    WRONG_DEVICE_TYPE = 3,
    FW_UPGRADE_FAILED = 4,
    PROTOCOL_ERROR = 5,
    UNSUPPORTED_SILICON = 6,
    BOARD_NOT_CONNECTED = 7,
    GENERAL_ERROR = 8,
};

// The result of a HIP transaction or of a failure the tool detects while talking to a board.
// Code 0 is success in every system.
struct StatusCode
{
    uint16_t code = 0;
    StatusCodeComponent component = StatusCodeComponent::NA;
    StatusCodeSystem system = StatusCodeSystem::NA;

    [[nodiscard]] bool success() const { return code == 0; }
    [[nodiscard]] bool fail() const { return code != 0; }

    // A status of the tool itself.
    [[nodiscard]] static StatusCode gui(uint16_t code);
    // The status in a reply body: byte 2 holds system (high nibble) and component, bytes 3 and 4
    // the code, big-endian. A body of fewer than 5 bytes is a protocol error.
    [[nodiscard]] static StatusCode fromHipMessage(const std::vector<uint8_t> &message);

    // "system / component / message (0xCODE)", or the bare message for a status of the tool.
    operator QString() const;

    friend bool operator==(const StatusCode &, const StatusCode &) = default;
};

using StatusMessageTable = std::map<uint16_t, QString>;

// The fixed message tables, built once on first use and never changed afterwards.
const std::map<StatusCodeSystem, QString> &statusCodeSystemToString();
const std::map<StatusCodeComponent, QString> &statusCodeComponentToString();
const StatusMessageTable &errorMessageGUI();
const StatusMessageTable &errorMessageMoxSdk();
const StatusMessageTable &errorMessageNuQSdk();
const StatusMessageTable &errorMessageApplCommon();
const StatusMessageTable &errorMessageApplQmz6dot1();

} // namespace kvo::hip

/*
 * Turns a status code (a 16-bit value tagged with the system that raised it and the component
 * inside that system) into text for the user. Codes are made either by the GUI itself or from the
 * header bytes of a received message. The QString conversion picks a message table by system and
 * component and looks the code up there. For any system but the GUI it also prefixes the system
 * and component names. The name maps and message tables are function-local statics, built on their
 * first call and returned by reference, so every caller shares one instance.
 */
#include "hip/StatusCode.h"

#include <QCoreApplication>

namespace kvo::hip {

// A GUI code always carries the NA component, because tableFor answers for the GUI only with that
// pairing; any other component would print "Unknown Error Code".
StatusCode StatusCode::gui(uint16_t code)
{
    return StatusCode{code, StatusCodeComponent::NA, StatusCodeSystem::GUI};
}

// Byte 2 packs the system into its high nibble and the component into its low nibble, and bytes 3
// and 4 hold the code, high byte first; bytes 0 and 1 are not read here.
StatusCode StatusCode::fromHipMessage(const std::vector<uint8_t> &message)
{
    // A message too short to reach byte 4 becomes a GUI protocol error instead of indexing past
    // the end, so an empty or truncated message still yields a printable code.
    if (message.size() < 5)
        return gui(PROTOCOL_ERROR);
    // Example: bytes 2..4 of 0x21 0x01 0x0A give code 0x010A, component 1 and system 2. The
    // nibbles are cast without a range check, so a value with no enumerator still becomes a
    // StatusCode, and the conversion below prints it as Unknown System or Unknown Component with
    // its number.
    return StatusCode{static_cast<uint16_t>(message[3] << 8 | message[4]),
                      static_cast<StatusCodeComponent>(message[2] & 0x0F),
                      static_cast<StatusCodeSystem>(message[2] >> 4)};
}

namespace {

// The table that answers for a system and component, or none.
const StatusMessageTable *tableFor(StatusCodeSystem system, StatusCodeComponent component)
{
    // Returns null for every pairing not named here, including the NA system and the FBL
    // component, and the caller then keeps its "Unknown Error Code" text.
    switch (system) {
    case StatusCodeSystem::GUI:
        return component == StatusCodeComponent::NA ? &errorMessageGUI() : nullptr;
    // All four evaluation-board systems share the application tables; only the SDK table differs
    // by board.
    case StatusCodeSystem::READER_EB:
    case StatusCodeSystem::WLC_POLLER_KMB61410_EB:
    case StatusCodeSystem::WLC_POLLER_KMB61420_EB:
    case StatusCodeSystem::WLC_LISTENER_KMB62087_EB:
        switch (component) {
        case StatusCodeComponent::SDK:
            // The listener board reports SDK codes from a different table than the three other
            // boards, so SDK code 0x0003 reads as a not-implemented error on the listener but as a
            // timeout on the others.
            return system == StatusCodeSystem::WLC_LISTENER_KMB62087_EB ? &errorMessageNuQSdk()
                                                                        : &errorMessageMoxSdk();
        case StatusCodeComponent::APPL:
            return &errorMessageApplCommon();
        case StatusCodeComponent::APPL_QMZ:
            return &errorMessageApplQmz6dot1();
        // The FBL and NA components of a board have no table, so their codes have no text of their
        // own.
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

} // namespace

// The text is found in two steps: the message from the table chosen by system and component, then,
// for all systems except the GUI, the names of the system and component around it.
StatusCode::operator QString() const
{
    // This default stays when there is no table for the pairing or when the table lacks the code.
    // Gaps count as well: 0x001D is missing from both the SDK and the APPL_QMZ tables.
    QString message = QStringLiteral("Unknown Error Code");
    if (const StatusMessageTable *table = tableFor(system, component)) {
        if (const auto it = table->find(code); it != table->end())
            message = it->second;
    }
    // GUI codes are shown bare, with no system, component or hex suffix.
    if (system == StatusCodeSystem::GUI)
        return message;

    const auto &systems = statusCodeSystemToString();
    const auto systemIt = systems.find(system);
    // A system value outside the name map still prints, as its number; for example, system 9 gives
    // "Unknown System (9)".
    const QString systemName = systemIt != systems.end()
                                   ? systemIt->second
                                   : QStringLiteral("Unknown System (%1)").arg(static_cast<int>(system));
    const auto &components = statusCodeComponentToString();
    const auto componentIt = components.find(component);
    const QString componentName =
        componentIt != components.end()
            ? componentIt->second
            : QStringLiteral("Unknown Component (%1)").arg(static_cast<int>(component));
    // Example: system READER_EB, component SDK and code 0x010A give "Reader EB / SDK / Critical
    // system error. (0x10A)". The hex has no zero padding, so code 3 prints as "(0x3)". The
    // three-argument arg replaces all three markers in one pass, so a percent marker inside a
    // message text is not substituted again.
    return QStringLiteral("%1 / %2 / %3 (0x%4)")
        .arg(systemName, componentName, message, QString::number(code, 16).toUpper());
}

// Built once, on first use; C++ makes that first initialisation of the local static safe when
// several threads call it together. It names the NA system plus the five systems tableFor knows.
const std::map<StatusCodeSystem, QString> &statusCodeSystemToString()
{
    static const std::map<StatusCodeSystem, QString> names{
        {StatusCodeSystem::NA, QStringLiteral("NA")},
        {StatusCodeSystem::GUI, QStringLiteral("GUI")},
        {StatusCodeSystem::READER_EB, QStringLiteral("Reader EB")},
        {StatusCodeSystem::WLC_POLLER_KMB61410_EB, QStringLiteral("WLC POLLER KMB61410 EB")},
        {StatusCodeSystem::WLC_LISTENER_KMB62087_EB, QStringLiteral("WLC LISTENER KMB62087 EB")},
        {StatusCodeSystem::WLC_POLLER_KMB61420_EB, QStringLiteral("WLC POLLER KMB61420 EB")},
    };
    return names;
}

// Names every component enumerator used in this file; the FBL entry lets such codes name their
// component even though tableFor gives it no table.
const std::map<StatusCodeComponent, QString> &statusCodeComponentToString()
{
    static const std::map<StatusCodeComponent, QString> names{
        {StatusCodeComponent::NA, QStringLiteral("NA")},
        {StatusCodeComponent::SDK, QStringLiteral("SDK")},
        {StatusCodeComponent::APPL, QStringLiteral("APPL")},
        {StatusCodeComponent::APPL_QMZ, QStringLiteral("APPL_QMZ")},
        {StatusCodeComponent::FBL, QStringLiteral("FBL")},
    };
    return names;
}

// Only this table is translated, and the texts are translated once, when the static is first
// built. A translator installed after the first call therefore does not change them until the
// program restarts.
const StatusMessageTable &errorMessageGUI()
{
    // Keys 0x0000 to 0x0008 are the codes StatusCode::gui is given; a GUI code above 0x0008 prints
    // "Unknown Error Code".
    static const StatusMessageTable table{
        {0x0000, QCoreApplication::translate("QObject", "Successful operation")},
        {0x0001, QCoreApplication::translate("QObject", "Switching device mode failed")},
        {0x0002, QCoreApplication::translate("QObject", "Incompatible board connected")},
        {0x0003, QCoreApplication::translate("QObject", "Wrong device type connected")},
        {0x0004, QCoreApplication::translate("QObject", "Device FW upgrade failed")},
        {0x0005, QCoreApplication::translate("QObject", "Host interface protocol error")},
        {0x0006, QCoreApplication::translate("QObject", "Unsupported silicon or design step detected")},
        {0x0007, QCoreApplication::translate("QObject", "IC Board not connected")},
        {0x0008, QCoreApplication::translate("QObject", "General error")},
    };
    return table;
}

// SDK texts for the reader and the two poller boards, kept as untranslated English. The keys are
// sparse and grouped by their high byte, so a code between the groups falls back to the unknown
// text.
const StatusMessageTable &errorMessageMoxSdk()
{
    // An entry spanning two string literals is a single message, because adjacent literals are
    // joined at compile time.
    static const StatusMessageTable table{
        {0x0000, "Successful operation."},
        {0x0001, "Invalid input parameter."},
        {0x0002, "Internal error in the processing."},
        {0x0003, "Action aborted due to timeout."},
        {0x0004, "Invalid state: the action is not allowed in that state."},
        {0x0005, "Interface invalid bitrate."},
        {0x0006, "Interface could not be opened."},
        {0x0007, "Interface could not be closed."},
        {0x0008, "Interface could not tx data."},
        {0x0009, "Interface could not rx data."},
        {0x000A, "Interface could not assert NSS pin."},
        {0x000B, "Interface could not assert external interrupt pin."},
        {0x000C, "Interface could read external interrupt pin."},
        {0x000D, "Interface response took too long."},
        {0x000E, "Interface aborted transfer."},
        {0x000F, "Insufficient Resources to provide for required operation."},
        {0x0010, "System resource such as a file, path or method, not found."},
        {0x0011, "Interface error, IRQ Pin direction (or other configuration) could not be set."},
        {0x0012, "Interface error, IRQ Pin edge could not be set."},
        {0x0013, "Interface error, IRQ Pin could not be read or written."},
        {0x0014, "Not implemented function."},
        {0x0015, "System Feature is disabled."},
        {0x0016, "Access Denied to system resource or configuration parameter."},
        {0x0017, "Operation not permitted."},
        {0x0018, "ADC overdriven (value is within clipping region)."},
        {0x0019, "Unavailable functionality."},
        {0x001A, "Silicon version incompatible with SDK."},
        {0x001B, "Invalid firmware/microcode detected."},
        {0x001C, "A value/measurement exceeds the valid range."},
        {0x0100, "Error at NSC protocol."},
        {0x0101, "Error at NSC. RF ERROR."},
        {0x0102, "No Rf Config Tag available."},
        {0x0103, "Tag does not fit into the buffer."},
        {0x0104, "Tag will never fit into our transfer buffer."},
        {0x0105, "Received message in buffer is too big."},
        {0x0106, "RF Configuration file not supported."},
        {0x0107, "Firmware download is denied"},
        {0x0108, "Exited Standby mode in DISCOVERY state."},
        {0x0109, "Error during data exchange due to collision."},
        {0x010A, "Critical system error."},
        {0x010B, "Invalid data message length."},
        {0x010C, "Residual bits detected during data exchange."},
        {0x010D, "Insufficient Resources to provide for required operation."},
        {0x010E, "Internal error in the processing."},
        {0x0200, "HAL Operation Cancelled."},
        {0x0201, "Timer function not set."},
        {0x0202, "Timer open failed."},
        {0x0203, "Timer close failed."},
        {0x0204, "Timer start failed."},
        {0x0205, "Timer stop failed."},
        {0x0300, "Write command error: Invalid Command"},
        {0x0301, "Write command error: Invalid Length"},
        {0x0302, "Write command error: CRC Error"},
        {0x0303, "Write command error: Invalid Parameter"},
        {0x0304, "Write command error: Write Buffer Full"},
        {0x0305, "Decode frame error: Invalid Length"},
        {0x0306, "Decode frame error: CRC Error"},
        {0x0307, "Decode frame error: Provided RX Buffer is too small for data"},
        {0x0308, "Decode frame error: Sent and received CMD do not match"},
        {0x0400, "Mismatching previous HAL and newly initialised, must deInit first."},
        {0x0401, "Mismatching previous HIP and newly initialised, must deInit first."},
        {0x0402, "A call to a wrapper not included in the build was received."},
        {0x0403, "TFCI Logger is only available when a connected HDLC (communication channel) is available, "
                 "TFCI application is expected for the TFCI Logger to function properly."},
        {0x0404, "TFCI NDEF size is invalid, and would cause buffer overflows."},
        {0x0405, "Mismatching previous LOG and newly initialised, must deInit first."},
        {0x0500, "CMD- or DATA-packet from the DH which shall be ignored by the NFCC"},
        {0x0501, "Wrong RF Interface mapping or Invalid Interface."},
        {0x0502, "Wrong RF Interface Extension mapping or Interface Extension is not started."},
        {0x0503, "Message contains corrupted data."},
        {0x0600, "SWP Activation process failed."},
        {0x0601, "Identity check failed during the SWP activation process."},
        {0x0602, "Error during the SWP de-activation process."},
        {0x0700, "Pipe is not open."},
        {0x0701, "RF parameters are not set.(e.g. MODE is no in enabled state.)"},
        {0x0800, "Unsupported Operation."},
        {0x0801, "No NDEF Messages present on Tag."},
        {0x0802, "Unknown/Wrong Tag TYpe."},
        {0x0803, "Tag Operation Access Denied."},
        {0x0804, "Invalid Tag LC State for requested operation."},
        {0x0805, "Data to be written would overwrite existing TLVs."},
        {0x0806, "No NDEF storage present."},
        {0x0807, "Not enough memory space."},
        {0x0808, "An assertion has failed."},
        {0x0809, "The tag does not support NDEF."},
        {0x080A, "T3T Update Operation has not finished."},
        {0x080B, "Tag responded with a NACK of some kind."},
        {0x0900, "Auth. Failed."},
        {0x0901, "NACK received."},
        {0x0902, "Indicate that something is out of order in MFCC Operations."},
        {0x0903, "Not enough memory space."},
        {0x0A00, "Protocol error."},
        {0x0A01, "Permission denied."},
        {0x0B00, "Missing enable signal."},
        {0xC001, "LLCP error: Invalid parameter."},
        {0xC002, "LLCP error: Version agreement failure."},
        {0xC003, "LLCP error: The MAC layer has been deactivated."},
        {0xC004, "LLCP error: Timeout exceeded."},
        {0xC005, "LLCP error: The remote peer terminated the connection."},
        {0xC006, "LLCP error: The link layer has been deactivated."},
        {0xC007, "LLCP error: The remote peer is currently busy."},
        {0xC008, "LLCP error: The frame was rejected by the remote peer."},
        {0xC009, "LLCP error: The buffer of the remote peer is full."},
        {0xD001, "SNEP error: Invalid parameter."},
        {0xD002, "SNEP error: Invalid state."},
        {0xD003, "SNEP error: LLCP not supported (due to version mismatch)."},
        {0xD004, "SNEP error: Protocol error on LLCP layer."},
        {0xD005, "SNEP error: Unknown error on LLCP layer."},
        {0xD006, "SNEP error: Timeout error on LLCP layer."},
        {0xD007, "SNEP error: Connection loss."},
        {0xD008, "SNEP error: Link has been closed."},
        {0xD009, "SNEP error: Operation failed."},
        {0xE001, "The WLC state machine is in the wrong state."},
        {0xE002, "The available protocols of the listener are not compatible with WLC."},
        {0xE003, "Invalid WLC Protocol Version of the WLC-L device."},
        {0xE004, "Cannot read the WLC Capability Record."},
        {0xE005, "Max number of retires during waiting time for WLC-L in Negotiated mode."},
        {0xE006, "Cannot read the WLC Control Record."},
        {0xE007, "Max Number of retries during wait for valid WLC Control Record."},
        {0xE008, "The listener is in an invalid WLC Mode."},
        {0xE009, "The listener reported a protocol error."},
        {0xE00A, "The hold-off duration contains an invalid value (must be <= 25% of WPT duration)."},
        {0xE00B, "The WPT cycle stopped due to a Impedance Change Detection (ICD)."},
        {0xE00C, "The WPT cycle stopped due to a timeout without a response of the chip."},
        {0xE00D, "The System Status Info check during WLC Poller state machine detected a system error."},
    };
    return table;
}

// SDK texts for the listener board only, chosen in tableFor when the system is
// WLC_LISTENER_KMB62087_EB and the component is SDK.
const StatusMessageTable &errorMessageNuQSdk()
{
    // The keys run without gaps from 0x0000 to 0x0012; any higher code prints the unknown text.
    static const StatusMessageTable table{
        {0x0000, "The operation completed successfully"},
        {0x0001, "Invalid value for function parameter"},
        {0x0002, "There has been internal error in the function processing"},
        {0x0003, "The function/command is not implemented"},
        {0x0004, "The operation has timed out"},
        {0x0005, "The interface is not accessible or an error has occurred"},
        {0x0006, "The operation is not permitted"},
        {0x0007, "Error at NSC protocol"},
        {0x0008, "Insufficient Resources Error"},
        {0x0009, "General protocol error"},
        {0x000A, "Command not supported at this point in time"},
        {0x000B, "Error writing into the NVM"},
        {0x000C, "The maximum amount of erase/write cycles has been reached"},
        {0x000D, "The trimming of the oscillator couldn't be achieved"},
        {0x000E, "The hardware version of the KMB62087 isn't supported by the SDK"},
        {0x000F, "No ACK-Frame received"},
        {0x0010, "The received and calculated CRCs do not match"},
        {0x0011, "The device is in an unrecoverable error state"},
        {0x0012, "The selected current range doesn't match the one from the OEM parameters"},
    };
    return table;
}

// Used for the APPL component of every evaluation-board system, whatever the board.
const StatusMessageTable &errorMessageApplCommon()
{
    // The keys run from 0x0000 to 0x000B; the texts are shown to the user exactly as spelled here.
    static const StatusMessageTable table{
        {0x0000, "The operation completed successfully"},
        {0x0001, "Invalid value for function parameter"},
        {0x0002, "Internal Error"},
        {0x0003, "Timeout"},
        {0x0004, "Insuficient resources"},
        {0x0005, "Resource not abailable"},
        {0x0006, "Resource not found"},
        {0x0007, "HIP NACK raised due to CRC Error"},
        {0x0008, "Not permitted"},
        {0x0009, "Invalid state"},
        {0x000A, "Interface error"},
        {0x000B, "Not implemented"},
    };
    return table;
}

// Used for the APPL_QMZ component of every evaluation-board system.
const StatusMessageTable &errorMessageApplQmz6dot1()
{
    // Key 0x001D is absent, so that code is reported as "Unknown Error Code" even though its
    // neighbours 0x001C and 0x001E have texts.
    static const StatusMessageTable table{
        {0x0000, "Success"},
        {0x0001, "A critical assertion has failed"},
        {0x0002, "Pointer points to invalid memory location"},
        {0x0003, "Invalid input parameter"},
        {0x0004, "Selected channel does not exist"},
        {0x0005, "Unsupported or incorrect mode"},
        {0x0006, "Selected mode not supported by this API"},
        {0x0007, "Requested channel is not configured or API not open"},
        {0x0008, "Channel/peripheral is running/busy"},
        {0x0009, "Allocate more memory in the driver's cfg.h"},
        {0x000A, "Hardware is locked"},
        {0x000B, "IRQ not enabled in BSP"},
        {0x000C, "Hardware overflow"},
        {0x000D, "Hardware underflow"},
        {0x000E, "Requested channel is already open in a different configuration"},
        {0x000F, "Could not set value to exact result"},
        {0x0010, "Value had to be limited for some reason"},
        {0x0011, "Selected rate could not be met"},
        {0x0012, "An operation was aborted"},
        {0x0013, "Requested operation is not enabled"},
        {0x0014, "Timeout error"},
        {0x0015, "Invalid number of blocks supplied"},
        {0x0016, "Invalid address supplied"},
        {0x0017, "Invalid size/length supplied for operation"},
        {0x0018, "Write operation failed"},
        {0x0019, "Erase operation failed"},
        {0x001A, "Invalid function call is made"},
        {0x001B, "Detected hardware is in invalid condition"},
        {0x001C, "Factory flash is not available on this MCU"},
        {0x001E, "API or command not valid in the current state"},
        {0x001F, "Erase verification failed"},
        {0x0020, "Sector release failed"},
        {0x0021, "Required initialization not complete"},
        {0x0022, "The requested item could not be found"},
        {0x0023, "Non-secure callback memory not provided for non-secure callback"},
        {0x0024, "No data available in buffer"},
        {0x0025, "Accuracy of data is not guaranteed"},
    };
    // Returned by reference to the function-local static, so the caller's lookups stay valid for
    // the rest of the program and no copy is made per call.
    return table;
}

} // namespace kvo::hip

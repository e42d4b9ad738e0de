#pragma once

// What the host and the virtual evaluation board agree on, and with hip/SerialLine.h the only code
// they share: the board's USB identifiers and the registry through which virtual boards announce
// their ports. Everything else (frames, checksums, records) is written on each side on its own.

#include <cstdint>

namespace kvo::usb {

// The evaluation board's USB vendor and product identifiers (an open test pair).
inline constexpr uint16_t BOARD_VENDOR_ID = 0x1209;
inline constexpr uint16_t BOARD_PRODUCT_ID = 0x0001;

// Directory of virtual-board entries. The host honours it only when this variable is set.
inline constexpr const char *REGISTRY_ENV = "KVO_VBOARD_REGISTRY";

// One JSON file per plugged virtual board, "<name>.json" in the registry, written atomically
// (written beside, then renamed); removing it is the unplug. Members:
inline constexpr const char *ENTRY_SUFFIX = ".json";
inline constexpr const char *ENTRY_PORT = "port"; // stable path of the board's port (a symlink to its pty)
inline constexpr const char *ENTRY_VENDOR_ID = "vendorId";         // number
inline constexpr const char *ENTRY_PRODUCT_ID = "productId";       // number
inline constexpr const char *ENTRY_SERIAL_NUMBER = "serialNumber"; // text
inline constexpr const char *ENTRY_DESCRIPTION = "description";    // text
// The board's control socket lies beside its entry: "<name>.sock".
inline constexpr const char *CONTROL_SOCKET_SUFFIX = ".sock";

} // namespace kvo::usb

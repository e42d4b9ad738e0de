#pragma once

#include "hip/settingskeys.h"

#include <QString>

// The settings keys and serial device names under the names the main window, the module views
// and the board set-up code use; defined with the transport's key in hip/settingskeys.h.
namespace kvo::config {

inline const QString &ARGS_KEY = hip::ARGS_KEY;
inline const QString &LAST_USED_DIRECTORY_KEY = hip::LAST_USED_DIRECTORY_KEY;
inline const QString &LAST_USED_FILELIST_KEY = hip::LAST_USED_FILELIST_KEY;
inline const QString &MAIN_WINDOW_GEOMETRY_KEY = hip::MAIN_WINDOW_GEOMETRY_KEY;
inline const QString &MAIN_WINDOW_STATE_KEY = hip::MAIN_WINDOW_STATE_KEY;
inline const QString &HBR_SHOW_SETTINGS = hip::HBR_SHOW_SETTINGS;
inline const QString &LOG_SHOW_WINDOW = hip::LOG_SHOW_WINDOW;
inline const QString &LOG_MAX_ROWS = hip::LOG_MAX_ROWS;
inline const QString &SHOW_PROTECTION_WARNING = hip::SHOW_PROTECTION_WARNING;
inline const QString &DEFAULT_RFDAT_FILE = hip::DEFAULT_RFDAT_FILE;
inline const QString &DEVICE_PORT_NODE = hip::DEVICE_PORT_NODE;
inline const QString &DEVICE_NAME_POLLER = hip::DEVICE_NAME_POLLER;
inline const QString &DEVICE_NAME_LISTENER = hip::DEVICE_NAME_LISTENER;
inline const QString &DEVICE_NAME_EVALBOARD = hip::DEVICE_NAME_EVALBOARD;
inline const QString &NO_SERIAL_PORT_SEL = hip::NO_SERIAL_PORT_SEL;
inline const QString &WLC_BATTERY_SWITCH_STATUS = hip::WLC_BATTERY_SWITCH_STATUS;
inline const QString &WLC_LISTENER_SKIPPED = hip::WLC_LISTENER_SKIPPED;
inline const QString &DISCOVERY_LOOP_FOREVER = hip::DISCOVERY_LOOP_FOREVER;
inline const QString &DISCOVERY_LOOPS_TOTAL = hip::DISCOVERY_LOOPS_TOTAL;
inline const QString &UART_USE_FLOWCONTROL = hip::UART_USE_FLOWCONTROL;

} // namespace kvo::config

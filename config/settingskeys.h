#pragma once

#include <QString>

// Keys of the per-user settings store shared by the main window, the module views and the board
// set-up code, and the names of the serial devices whose ports are stored under DEVICE_PORT_NODE.
namespace kvo::config {

inline const QString ARGS_KEY = QStringLiteral("Main/args");
inline const QString LAST_USED_DIRECTORY_KEY = QStringLiteral("Main/lastUsedDir");
inline const QString LAST_USED_FILELIST_KEY = QStringLiteral("Main/lastUsedFiles");
inline const QString MAIN_WINDOW_GEOMETRY_KEY = QStringLiteral("Main/mainWindowGeometry");
inline const QString MAIN_WINDOW_STATE_KEY = QStringLiteral("Main/mainWindowState");
inline const QString HBR_SHOW_SETTINGS = QStringLiteral("Main/hbrSettingsShown");
inline const QString LOG_SHOW_WINDOW = QStringLiteral("Main/logWindowShown");
inline const QString LOG_MAX_ROWS = QStringLiteral("Main/debugLogMaxRows");
inline const QString SHOW_PROTECTION_WARNING = QStringLiteral("Main/showExternalProtectionWarning"); // wireless-charging line only
// Not a key: the DAT file the main window exports and the view base writes before a launch.
inline const QString DEFAULT_RFDAT_FILE = QStringLiteral("NSC_RF_CONFIG.dat");
// Followed by a device name: the serial port stored for that device.
inline const QString DEVICE_PORT_NODE = QStringLiteral("UART/devicePort/");
inline const QString DEVICE_NAME_POLLER = QStringLiteral("Poller");     // wireless-charging line only
inline const QString DEVICE_NAME_LISTENER = QStringLiteral("Listener"); // wireless-charging line only
inline const QString DEVICE_NAME_EVALBOARD = QStringLiteral("Evalboard");
// A stored port value that means "no port selected"; never stored by the wizard.
inline const QString NO_SERIAL_PORT_SEL = QStringLiteral("<none>");
inline const QString WLC_BATTERY_SWITCH_STATUS = QStringLiteral("WLC/batterySwitch"); // wireless-charging line only
inline const QString WLC_LISTENER_SKIPPED = QStringLiteral("Listener/skipped");
inline const QString DISCOVERY_LOOP_FOREVER = QStringLiteral("DISCOVERY/loopForever");
inline const QString DISCOVERY_LOOPS_TOTAL = QStringLiteral("DISCOVERY/loopsTotal");

} // namespace kvo::config

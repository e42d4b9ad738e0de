#pragma once

#include <QString>

// Keys of the per-user settings store, in one place for the whole program: the main window, the
// module views, the board set-up code and the serial transport. Here, below the board set-up
// layer, so that the transport can read its own key; config/settingskeys.h gives the same
// constants their kvo::config names.
namespace kvo::hip {

inline const QString ARGS_KEY = QStringLiteral("Main/args");
inline const QString LAST_USED_DIRECTORY_KEY = QStringLiteral("Main/lastUsedDir");
inline const QString LAST_USED_FILELIST_KEY = QStringLiteral("Main/lastUsedFiles");
inline const QString MAIN_WINDOW_GEOMETRY_KEY = QStringLiteral("Main/mainWindowGeometry");
inline const QString MAIN_WINDOW_STATE_KEY = QStringLiteral("Main/mainWindowState");
inline const QString HBR_SHOW_SETTINGS = QStringLiteral("Main/hbrSettingsShown");
inline const QString LOG_SHOW_WINDOW = QStringLiteral("Main/logWindowShown");
inline const QString LOG_MAX_ROWS = QStringLiteral("Main/debugLogMaxRows");
inline const QString SHOW_PROTECTION_WARNING =
    QStringLiteral("Main/showExternalProtectionWarning"); // wireless-charging line only
// Not a key: the DAT file the main window exports and the view base writes before a launch.
inline const QString DEFAULT_RFDAT_FILE = QStringLiteral("NSC_RF_CONFIG.dat");
// Followed by a device name: the serial port stored for that device.
inline const QString DEVICE_PORT_NODE = QStringLiteral("UART/devicePort/");
inline const QString DEVICE_NAME_POLLER = QStringLiteral("Poller");     // wireless-charging line only
inline const QString DEVICE_NAME_LISTENER = QStringLiteral("Listener"); // wireless-charging line only
inline const QString DEVICE_NAME_EVALBOARD = QStringLiteral("Evalboard");
// A stored port value that means "no port selected"; never stored by the wizard.
inline const QString NO_SERIAL_PORT_SEL = QStringLiteral("<none>");
inline const QString WLC_BATTERY_SWITCH_STATUS =
    QStringLiteral("WLC/batterySwitch"); // wireless-charging line only
inline const QString WLC_LISTENER_SKIPPED = QStringLiteral("Listener/skipped");
inline const QString DISCOVERY_LOOP_FOREVER = QStringLiteral("DISCOVERY/loopForever");
inline const QString DISCOVERY_LOOPS_TOTAL = QStringLiteral("DISCOVERY/loopsTotal");
// Read by every serial port when it opens, default true; the tool never writes it.
inline const QString UART_USE_FLOWCONTROL = QStringLiteral("Comm/useFlowControl");

} // namespace kvo::hip

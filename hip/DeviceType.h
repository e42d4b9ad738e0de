#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kvo::hip {

// The kind of device a serial port is expected to hold.
enum class DeviceType : int32_t {
    None = 0, // no kind; also what a development firmware reports
    Reader = 1,
    Poller230 = 2, // wireless-charging poller with the KMB61410 chip
    Poller240 = 3, // wireless-charging poller with the KMB61420 chip
    Listener = 4,  // wireless-charging listener, second board of a two-board set-up
    Bootloader = 5,
};

// Identification texts of older firmware and of the boot loaders.
inline const QString IDENT_FW_READER_KVO711K_LEGACY = QStringLiteral("KVO711K-MCU-MB");
inline const QString IDENT_FW_POLLER_WLC_LEGACY = QStringLiteral("KMB61410-POLLER_EVB");
inline const QString IDENT_FW_LISTENER_WLC; // the listener board's name: empty in the reader line
inline const QString IDENT_FW_LISTENER_WLC_LEGACY = QStringLiteral("KMB62087-EB");
inline const QString IDENT_BOOT_TQ9 = QStringLiteral("KVO TQ9 BOOT v3");
inline const QString IDENT_BOOT_TQ9_LEGACY = QStringLiteral("KVO WLCN-v1 BOOT");

// The version a firmware reports when its version reply marks it as a development build.
inline const QString DEVEL_FW_VERSION = QStringLiteral("0.0.0");

// The identification texts a board of this kind may answer with, compared exactly and
// case-sensitively. The wireless-charging names are empty in the reader line, so their lists hold
// an empty text. Empty for None and for values outside the enumeration.
[[nodiscard]] QStringList getIdent(DeviceType type);

} // namespace kvo::hip

Q_DECLARE_METATYPE(kvo::hip::DeviceType)

#pragma once

#include <QMetaType>
#include <QString>

namespace kvo::hip {

// A board found on a serial port.
struct ConnectedBoardPortInfo
{
    QString serialNumber; // USB serial number; leading zeros dropped for a board with valid firmware
    QString portName;
    QString fwVersion; // "major.minor.patch", DEVEL_FW_VERSION, or empty when the request failed
    QString ident;     // the board's answer to the identification request

    friend bool operator==(const ConnectedBoardPortInfo &, const ConnectedBoardPortInfo &) = default;
};

} // namespace kvo::hip

Q_DECLARE_METATYPE(kvo::hip::ConnectedBoardPortInfo)

#pragma once

#include <QByteArray>
#include <QString>

namespace kvo::apps {

// One plug-in of a board on a serial port, as far as the system can tell: the port's name and
// the identity of the device node behind it, which the system makes anew each time a board
// arrives (a flashed board restarts, and its port leaves and comes back too). Where the system
// gives no node to look at (a COM port name), no two plug-ins count as the same.
struct BoardPlug
{
    QString port;
    QByteArray node; // the node's identity; empty when there is none to read

    // The plug-in on port as it is now.
    [[nodiscard]] static BoardPlug of(const QString &port);
    // Where the port's device node lies: the name itself when it is a path, else under /dev.
    [[nodiscard]] static QString devicePath(const QString &port);

    // Certainly the same plug-in of the same board.
    [[nodiscard]] bool sameAs(const BoardPlug &other) const
    {
        return !node.isEmpty() && port == other.port && node == other.node;
    }
};

} // namespace kvo::apps

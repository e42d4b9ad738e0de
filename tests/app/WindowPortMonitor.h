#pragma once

#include "app/BoardConnection.h"
#include "hip/SerialPortConnectionMonitor.h"

#include <QString>
#include <QTest>

// How long a port monitor may take to list a port that came or went: it lists every second, on
// the thread pool, which a busy machine may keep waiting.
inline constexpr int PORT_LIST_TIMEOUT_MS = 15000;

// Waits until the windows' port monitor lists the port (listed) or lists it no more, so that the
// change reaches no later window or scan. True at once while no window has watched the ports: a
// monitor made later starts from the ports as they are then.
[[nodiscard]] inline bool windowMonitorLists(const QString &portName, bool listed)
{
    const kvo::hip::SerialPortConnectionMonitor *monitor = kvo::ui::BoardConnection::portMonitor();
    return !monitor ||
           QTest::qWaitFor([&] { return monitor->listsPort(portName) == listed; }, PORT_LIST_TIMEOUT_MS);
}

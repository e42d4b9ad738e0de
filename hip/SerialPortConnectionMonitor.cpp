/*
 * Reports serial ports appearing and disappearing. On Windows, the system's device-change messages
 * reach nativeEventFilter. Elsewhere, a timer runs the port enumeration on a worker thread, and
 * comparePorts diffs the result against m_knownPorts. Arrivals are signalled only for ports the
 * enumerator marks as boards, but removals are signalled for any port. scanPorts runs the same
 * comparison synchronously, and both paths share m_knownPorts.
 */
#include "hip/SerialPortConnectionMonitor.h"

#include <QCoreApplication>
#include <QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace kvo::hip {

namespace {

const QByteArray NATIVE_EVENT_TYPE = QByteArrayLiteral("windows_generic_MSG");

} // namespace

SerialPortConnectionMonitor::SerialPortConnectionMonitor(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Ports already present at construction are taken as known, so they are never reported as
    // arrivals.
    m_knownPorts = SerialPortEnumerator::availablePorts();
    m_scanTimer.setInterval(DEFAULT_SCAN_INTERVAL);
    connect(&m_scanTimer, &QTimer::timeout, this, &SerialPortConnectionMonitor::scanInBackground);
    // The handler runs on this object's thread, so m_knownPorts is only touched there.
    connect(&m_scan, &QFutureWatcher<QList<SerialPortEntry>>::finished, this,
            [this] { comparePorts(m_scan.result()); });
#ifndef Q_OS_WIN
    m_scanTimer.start(); // where the system sends device-change messages they are the source
#endif
}

SerialPortConnectionMonitor::~SerialPortConnectionMonitor()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

std::optional<SerialPortConnectionMonitor::DeviceChange>
SerialPortConnectionMonitor::parseDeviceChange(const QByteArray &eventType, const void *message)
{
    if (eventType != NATIVE_EVENT_TYPE || !message)
        return std::nullopt;
    const auto *msg = static_cast<const NativeMessage *>(message);
    if (msg->message != WM_DEVICECHANGE || msg->lParam == 0)
        return std::nullopt;
    // lParam points to the broadcast header, and for port devices the port name follows it
    // directly.
    const auto *header = reinterpret_cast<const BroadcastHeader *>(msg->lParam);
    if (header->deviceType != DBT_DEVTYP_PORT)
        return std::nullopt;
    const auto *name =
        reinterpret_cast<const char16_t *>(reinterpret_cast<const char *>(header) + sizeof *header);
    // With no length, the name is read up to its terminating zero.
    const QString portName = QString::fromUtf16(name);
    if (msg->wParam == DBT_DEVICEARRIVAL)
        return DeviceChange{DeviceChange::Kind::Arrival, portName};
    if (msg->wParam == DBT_DEVICEREMOVECOMPLETE)
        return DeviceChange{DeviceChange::Kind::Removal, portName};
    // Other device-change events, such as removal queries, are ignored.
    return std::nullopt;
}

bool SerialPortConnectionMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const std::optional<DeviceChange> change = parseDeviceChange(eventType, message);
    if (!change)
        return false;
    if (change->kind == DeviceChange::Kind::Arrival) {
        // A removal cannot be checked against the enumerator, because the port is already gone, so
        // only arrivals are filtered.
        if (isSerialPortValidAndAvailable(change->portName))
            handleConnection(change->portName);
    } else {
        handleDisconnection(change->portName);
    }
    // Returning false leaves the message to Qt's normal handling.
    return false;
}

bool SerialPortConnectionMonitor::isSerialPortValidAndAvailable(const QString &portName)
{
    const std::optional<SerialPortEntry> entry = SerialPortEnumerator::findPort(portName);
    return entry && entry->isBoard();
}

void SerialPortConnectionMonitor::handleConnection(const QString &portName)
{
    emit onConnection(portName);
}

void SerialPortConnectionMonitor::handleDisconnection(const QString &portName)
{
    emit onDisconnection(portName);
}

void SerialPortConnectionMonitor::scanPorts()
{
    comparePorts(SerialPortEnumerator::availablePorts());
}

bool SerialPortConnectionMonitor::listsPort(const QString &portName) const
{
    return SerialPortEnumerator::listsPort(m_knownPorts, portName);
}

void SerialPortConnectionMonitor::scanInBackground()
{
    // The job touches nothing of this object, so it may outlive it; its list is then dropped.
    if (!m_scan.isRunning())
        m_scan.setFuture(QtConcurrent::run(&SerialPortEnumerator::availablePorts));
}

void SerialPortConnectionMonitor::comparePorts(const QList<SerialPortEntry> &ports)
{
    // Non-board ports stay in the known list, so their loss is still reported. For example,
    // previous {COM3 board, COM5} and now {COM5, COM7 board} signal the disconnection of COM3 and
    // the connection of COM7.
    const QList<SerialPortEntry> previous = std::exchange(m_knownPorts, ports);
    for (const SerialPortEntry &entry : previous) {
        if (!SerialPortEnumerator::listsPort(ports, entry.portName))
            handleDisconnection(entry.portName);
    }
    for (const SerialPortEntry &entry : ports) {
        if (entry.isBoard() && !SerialPortEnumerator::listsPort(previous, entry.portName))
            handleConnection(entry.portName);
    }
}

void SerialPortConnectionMonitor::setScanInterval(std::chrono::milliseconds interval)
{
    // A running timer restarts with the new interval; a stopped one, as on Windows, is not
    // started.
    m_scanTimer.setInterval(interval);
}

std::chrono::milliseconds SerialPortConnectionMonitor::scanInterval() const
{
    return m_scanTimer.intervalAsDuration();
}

} // namespace kvo::hip

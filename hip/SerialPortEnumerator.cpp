#include "hip/SerialPortEnumerator.h"

#include "hip/BoardUsbIds.h"
#include "hip/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>
#include <climits>

namespace kvo::hip {

namespace {

// Entry files are tiny; anything larger is not one of ours.
constexpr qint64 MAX_ENTRY_SIZE = 64 * 1024;

// Owned by this user and, when asked, writable by nobody else.
bool ownedByUs(const QString &path, bool privateWrite)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || status.st_uid != ::geteuid())
        return false;
    return !privateWrite || (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<uint16_t> usbId(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 0xFFFF || number != static_cast<double>(static_cast<int>(number)))
        return std::nullopt;
    return static_cast<uint16_t>(number);
}

std::optional<SerialPortEntry> readEntry(const QString &fileName)
{
    QFile file(fileName);
    if (!ownedByUs(fileName, false) || file.size() > MAX_ENTRY_SIZE || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCDebug(lcHip) << "Ignoring unreadable virtual-board entry" << fileName;
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QString port = object.value(QLatin1String(usb::ENTRY_PORT)).toString();
    // Only a pseudo-terminal of our own: an entry must not steer the tool at a real device or at
    // another user's terminal.
    if (port.isEmpty() || !QFileInfo(port).isAbsolute() || !SerialPortEnumerator::isPseudoTerminal(port) ||
        !ownedByUs(QFileInfo(port).canonicalFilePath(), false)) {
        qCDebug(lcHip) << "Ignoring virtual-board entry" << fileName
                       << "whose port is not a pseudo-terminal of ours";
        return std::nullopt;
    }
    SerialPortEntry entry;
    entry.portName = QDir::cleanPath(port);
    entry.systemLocation = QFileInfo(port).canonicalFilePath();
    entry.vendorId = usbId(object.value(QLatin1String(usb::ENTRY_VENDOR_ID)));
    entry.productId = usbId(object.value(QLatin1String(usb::ENTRY_PRODUCT_ID)));
    entry.serialNumber = object.value(QLatin1String(usb::ENTRY_SERIAL_NUMBER)).toString();
    entry.description = object.value(QLatin1String(usb::ENTRY_DESCRIPTION)).toString();
    entry.isVirtual = true;
    return entry;
}

#ifdef Q_OS_LINUX

// The system's list holds the tty devices of udev: a port's name is its device node's name under
// /dev. These rules decide, as the list does, whether one such device is a serial port.

// A value of the device's uevent file, empty when it has none.
QByteArray ueventValue(const QByteArray &deviceDir, const QByteArray &key)
{
    const int file = ::open((deviceDir + "/uevent").constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    char buffer[4096];
    const ssize_t length = ::read(file, buffer, sizeof buffer);
    ::close(file);
    if (length <= 0)
        return {};
    const QByteArray prefix = key + '=';
    for (const QByteArray &line : QByteArray(buffer, int(length)).split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

// A port of the 8250 driver exists for every UART the kernel reserved room for; only one with
// hardware behind it is listed.
bool isValidSerial8250(const QByteArray &node)
{
    const int file = ::open(node.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return false;
    serial_struct serial{};
    const int result = ::ioctl(file, TIOCGSERIAL, &serial);
    ::close(file);
    return result != -1 && serial.type != PORT_UNKNOWN;
}

// Ports without a parent device that the list still holds: Bluetooth RFCOMM, null-modem pairs and
// USB gadget ports. Virtual consoles, pty masters and the console itself are not listed.
bool isListedWithoutParent(const QString &name)
{
    if (name.startsWith(QLatin1String("rfcomm"))) {
        bool isNumber = false;
        const int number = name.mid(6).toInt(&isNumber);
        return isNumber && number >= 0 && number <= 255;
    }
    return name.startsWith(QLatin1String("tnt")) || name.startsWith(QLatin1String("ttyGS"));
}

// The device itself, not a stale node under /dev: what the list would say, from the one device's
// entry under /sys.
bool isSystemPortPresent(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    // The kernel writes a '/' of a device name as '!' under /sys.
    QString sysName = name;
    sysName.replace(QLatin1Char('/'), QLatin1Char('!'));
    const QByteArray deviceDir = QByteArrayLiteral("/sys/class/tty/") + QFile::encodeName(sysName);
    if (QFile::decodeName(ueventValue(deviceDir, "DEVNAME")) != name)
        return false;
    struct stat status
    {
    };
    if (::stat((deviceDir + "/device").constData(), &status) != 0)
        return isListedWithoutParent(name);
    char driver[PATH_MAX];
    const ssize_t length = ::readlink((deviceDir + "/device/driver").constData(), driver, sizeof driver - 1);
    if (length > 0 && QByteArray(driver, int(length)).split('/').last() == "serial8250")
        return isValidSerial8250(QByteArrayLiteral("/dev/") + QFile::encodeName(name));
    return true;
}

#endif

} // namespace

bool SerialPortEntry::isBoard() const
{
    return vendorId == usb::BOARD_VENDOR_ID && productId == usb::BOARD_PRODUCT_ID;
}

QList<SerialPortEntry> SerialPortEnumerator::availablePorts()
{
    QList<SerialPortEntry> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        SerialPortEntry entry;
        entry.portName = info.portName();
        entry.systemLocation = info.systemLocation();
        if (info.hasVendorIdentifier())
            entry.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            entry.productId = info.productIdentifier();
        entry.serialNumber = info.serialNumber();
        entry.description = info.description();
        ports.append(entry);
    }
    if (const QString dir = registryDir(); !dir.isEmpty())
        ports.append(registryPorts(dir));
    return ports;
}

std::optional<SerialPortEntry> SerialPortEnumerator::findPort(const QString &portName)
{
    const QList<SerialPortEntry> ports = availablePorts();
    for (const SerialPortEntry &entry : ports) {
        if (entry.portName == portName)
            return entry;
    }
    return std::nullopt;
}

QList<bool> SerialPortEnumerator::present(const QStringList &portNames)
{
#ifdef Q_OS_LINUX
    // A virtual board's port is an absolute path, a system port's the name of a node under /dev.
    const bool virtualAsked = std::any_of(portNames.begin(), portNames.end(), [](const QString &name) {
        return name.startsWith(QLatin1Char('/'));
    });
    const QString dir = virtualAsked ? registryDir() : QString();
    const QList<SerialPortEntry> virtualPorts = dir.isEmpty() ? QList<SerialPortEntry>() : registryPorts(dir);
    QList<bool> found;
    for (const QString &name : portNames) {
        found.append(listsPort(virtualPorts, name) || isSystemPortPresent(name));
    }
    return found;
#else
    const bool anyAsked =
        std::any_of(portNames.begin(), portNames.end(), [](const QString &name) { return !name.isEmpty(); });
    const QList<SerialPortEntry> ports = anyAsked ? availablePorts() : QList<SerialPortEntry>();
    QList<bool> found;
    for (const QString &name : portNames)
        found.append(listsPort(ports, name));
    return found;
#endif
}

bool SerialPortEnumerator::listsPort(const QList<SerialPortEntry> &ports, const QString &portName)
{
    return std::any_of(ports.begin(), ports.end(),
                       [&portName](const SerialPortEntry &entry) { return entry.portName == portName; });
}

bool SerialPortEnumerator::isPresent(const QString &portName)
{
    return present({portName}).first();
}

QList<SerialPortEntry> SerialPortEnumerator::registryPorts(const QString &registryDir)
{
    QList<SerialPortEntry> ports;
    // Anyone who can write the folder could announce ports to us.
    if (!ownedByUs(registryDir, true)) {
        qCWarning(lcHip) << "Ignoring the virtual-board registry" << registryDir
                         << "- it must belong to this user and be writable by no one else";
        return ports;
    }
    const QDir dir(registryDir);
    const QStringList names = dir.entryList({QStringLiteral("*") + QLatin1String(usb::ENTRY_SUFFIX)},
                                            QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : names) {
        if (auto entry = readEntry(dir.filePath(name)))
            ports.append(*entry);
    }
    return ports;
}

QString SerialPortEnumerator::registryDir()
{
    return qEnvironmentVariable(usb::REGISTRY_ENV);
}

bool SerialPortEnumerator::isPseudoTerminal(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (!target.startsWith(QLatin1String("/dev/pts/")) || target == QLatin1String("/dev/pts/ptmx"))
        return false;
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(target).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

} // namespace kvo::hip

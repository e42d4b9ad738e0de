#include "hip/SerialPortEnumerator.h"

#include "hip/BoardUsbIds.h"
#include "hip/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>

#include <sys/stat.h>
#include <unistd.h>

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

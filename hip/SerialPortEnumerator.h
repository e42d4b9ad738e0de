#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kvo::hip {

// One serial port as the host sees it: a system port or a virtual board's pseudo-terminal.
struct SerialPortEntry
{
    QString portName;       // what QSerialPort opens; a virtual board's stable port path
    QString systemLocation; // the device node (a virtual board's pty after its link is resolved)
    std::optional<uint16_t> vendorId;
    std::optional<uint16_t> productId;
    QString serialNumber;
    QString description;
    bool isVirtual = false;

    // Both USB identifiers present and equal to the evaluation board's.
    [[nodiscard]] bool isBoard() const;

    friend bool operator==(const SerialPortEntry &, const SerialPortEntry &) = default;
};

// The serial ports of this machine: the system's list merged with the virtual-board registry.
// The registry counts only while its environment variable names it, only when the folder and its
// entries are this user's and writable by no one else, and only for entries whose port resolves
// to a pseudo-terminal of this user. Every place that lists ports or checks USB identifiers asks here.
class SerialPortEnumerator
{
public:
    [[nodiscard]] static QList<SerialPortEntry> availablePorts();
    [[nodiscard]] static std::optional<SerialPortEntry> findPort(const QString &portName);

    // Whether each port is in availablePorts() now, found without listing the system's ports
    // where the system allows it: on Linux only each port's own entry under /sys is read, and the
    // registry once for all of them. Any thread.
    [[nodiscard]] static QList<bool> present(const QStringList &portNames);
    [[nodiscard]] static bool isPresent(const QString &portName);
    // Whether ports holds one named portName.
    [[nodiscard]] static bool listsPort(const QList<SerialPortEntry> &ports, const QString &portName);

    // The accepted entries of one registry folder, whatever the environment says.
    [[nodiscard]] static QList<SerialPortEntry> registryPorts(const QString &registryDir);
    // The folder the environment names, or empty when the registry is not in use.
    [[nodiscard]] static QString registryDir();

    // True when the path (after symbolic links) is a pseudo-terminal's slave.
    [[nodiscard]] static bool isPseudoTerminal(const QString &path);
};

} // namespace kvo::hip

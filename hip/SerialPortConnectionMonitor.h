#pragma once

#include "hip/SerialPortEnumerator.h"

#include <QAbstractNativeEventFilter>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>

namespace kvo::hip {

// Tells when a serial port arrives or is removed: an arrival only for an evaluation board, a
// removal for any port. Fed by the system's device-change messages where it sends them, and by
// a periodic comparison of the port list everywhere. Lives on the GUI thread and signals there;
// the periodic list is taken on the global thread pool, since listing the ports takes a while.
class SerialPortConnectionMonitor : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit SerialPortConnectionMonitor(QObject *parent = nullptr);
    ~SerialPortConnectionMonitor() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    [[nodiscard]] bool isSerialPortValidAndAvailable(const QString &portName);
    void handleConnection(const QString &portName);
    void handleDisconnection(const QString &portName);

    // Takes the port list now, compares it with the previous one and reports the difference.
    void scanPorts();
    // Whether the port list last compared holds the port: a change of it up to that list has
    // been reported.
    [[nodiscard]] bool listsPort(const QString &portName) const;
    void setScanInterval(std::chrono::milliseconds interval);
    [[nodiscard]] std::chrono::milliseconds scanInterval() const;
    static constexpr std::chrono::milliseconds DEFAULT_SCAN_INTERVAL{1000};

public: // the device-change message, decoded without any system header
    struct DeviceChange
    {
        enum class Kind { Arrival, Removal };
        Kind kind;
        QString portName;
        friend bool operator==(const DeviceChange &, const DeviceChange &) = default;
    };
    // The port arrival or removal a native message announces, or nothing for any other message.
    [[nodiscard]] static std::optional<DeviceChange> parseDeviceChange(const QByteArray &eventType,
                                                                       const void *message);

    // The layouts that message points to (64-bit): the message record, and the port broadcast
    // record whose header is three 32-bit words followed by the UTF-16 port name.
    struct NativeMessage
    {
        void *window;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        uint32_t time;
        int32_t pointX;
        int32_t pointY;
    };
    struct BroadcastHeader
    {
        uint32_t size;
        uint32_t deviceType;
        uint32_t reserved;
    };
    static constexpr uint32_t WM_DEVICECHANGE = 0x0219;
    static constexpr uintptr_t DBT_DEVICEARRIVAL = 0x8000;
    static constexpr uintptr_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
    static constexpr uint32_t DBT_DEVTYP_PORT = 3;

signals:
    void onConnection(const QString &portName);
    void onDisconnection(const QString &portName);

private:
    void scanInBackground();
    void comparePorts(const QList<SerialPortEntry> &ports);

    QTimer m_scanTimer;
    QFutureWatcher<QList<SerialPortEntry>> m_scan; // the list being taken on the pool, one at a time
    QList<SerialPortEntry> m_knownPorts;
};

} // namespace kvo::hip

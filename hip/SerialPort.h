#pragma once

#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QThread;

namespace kvo::hip {

// One open serial port. The object and its device live on a thread the object owns; other
// threads hand it bytes with write() and take received bytes with read(). It moves bytes only
// and knows nothing of HIP.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    // Opens and configures the device, then starts the port's thread. Throws CommException.
    SerialPort(const QString &portName, bool logTraffic, bool reportErrorsToNotifier);
    // Must not run on the port's own thread.
    ~SerialPort() override;

public: // any thread
    // Queues the bytes and returns at once; they go out on the port's thread.
    void write(const std::vector<uint8_t> &data);
    // Waits until *length bytes are buffered, the time-out has passed or the device is lost, then
    // moves up to *length bytes into buffer and sets *length to the number moved (0 is possible).
    // The time-out counts from when the bytes written since the last answer can have crossed the
    // line to the far end, and bytes that reached this end within it are taken even when the port's
    // thread is late to move them: the time is the far end's, not this process's scheduling. A
    // close() ends the wait at once. On the port's own thread it only takes what is buffered.
    void read(uint8_t *buffer, size_t *length, int timeoutMs);
    [[nodiscard]] bool hasData() const;
    [[nodiscard]] QString portName() const;
    [[nodiscard]] bool isOpen() const;
    // Clears the device's input and output queues; false when the device is gone.
    bool cancel();
    // Ends every read's wait at once and stops the port's thread; the device is closed on it as it ends.
    void close();

    // Most bytes the receive buffer holds; the rest wait in the device until room is made.
    static constexpr size_t RX_BUFFER_LIMIT = 4000;

signals:
    void write();
    void dataAvailable();
    void resourceError();

private slots: // port's thread
    void closeLater();
    void errorOccurred(QSerialPort::SerialPortError error);
    void handleWrite();
    void handleReadyRead();

private:
    void collectReceived(quint64 request);
    bool openAndWaitIfBusy();
    [[nodiscard]] bool deviceHoldsBytes() const;
    [[nodiscard]] bool deviceReadable() const; // port's thread
    void debugPrint(const QString &direction, const uint8_t *data, size_t size) const;

    QSerialPort *m_port = nullptr; // child of this object; called on the port's thread only
    QString m_portName;
    const bool m_reportErrorsToNotifier;
    const bool m_logTraffic;
    std::unique_ptr<QThread> m_thread;

    mutable QMutex m_mutex; // guards the buffers, the counters and the line time below
    QWaitCondition m_rxArrived;
    std::deque<uint8_t> m_rxBuffer;
    std::vector<uint8_t> m_txBuffer;
    bool m_rxHeldBack = false; // the device still holds bytes the full buffer could not take
    quint64 m_txQueued = 0;    // write() calls with bytes so far
    quint64 m_txSent = 0;      // of those, how many the device has been given
    // When the last byte given to the device since the last answer is through the line at its baud rate.
    std::chrono::steady_clock::time_point m_txLineFree;
    bool m_answered = false;                // a read has taken bytes since the last block went to the device
    quint64 m_collectRequests = 0;          // reads that asked the port's thread for what it holds
    quint64 m_collectsDone = 0;             // of those, how many it has answered
    bool m_collectFoundDeviceBytes = false; // the last answer found bytes in the device
    int m_handle = -1;                      // the device's descriptor, for a look at its input queue

    std::atomic<bool> m_open{false};
    std::atomic<bool> m_lost{false}; // a read or resource error closed the device
};

} // namespace kvo::hip

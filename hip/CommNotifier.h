#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTime>

namespace kvo::hip {

// The transport's single notifier: one log line per block sent or read, and the port errors of
// ports built to report here. Both signals are emitted on the notifier's own thread (the
// application's main thread) from its event loop, so GUI receivers may connect directly.
class CommNotifier : public QObject
{
    Q_OBJECT
public:
    // Created without parent on the first call and kept until process exit. Safe from any thread.
    static CommNotifier *getNotifier();

    void reportSerialPortError(QSerialPort::SerialPortError error);
    void logMessage(const QTime &time, const QString &source, const QString &data, qulonglong count);

signals:
    void serialPortErrorDetected(QSerialPort::SerialPortError error);
    void logDataReceived(const QTime &time, const QString &source, const QString &data, size_t count);

private:
    CommNotifier() = default;
};

} // namespace kvo::hip

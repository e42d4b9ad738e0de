#pragma once

#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTime>

#include <cstddef>
#include <deque>
#include <limits>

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
    // Any thread. The line waits for the notifier's thread with the others, in the order of the calls.
    void logMessage(const QTime &time, const QString &source, const QString &data, qulonglong count);
    // Any thread. The most log lines that wait for the notifier's thread (at least one): when a
    // burst outruns it, the oldest waiting line gives way. Unbounded until set.
    void setBacklogLimit(std::size_t lines);
    [[nodiscard]] std::size_t backlogLimit() const;

signals:
    void serialPortErrorDetected(QSerialPort::SerialPortError error);
    void logDataReceived(const QTime &time, const QString &source, const QString &data, size_t count);

private:
    struct LogLine
    {
        QTime time;
        QString source;
        QString data;
        qulonglong count;
    };

    CommNotifier() = default;
    // On the notifier's thread: emits the lines waiting now; later ones come with the next call.
    void deliverLog();

    mutable QMutex m_logMutex; // guards the three below
    std::deque<LogLine> m_logBacklog;
    std::size_t m_backlogLimit = std::numeric_limits<std::size_t>::max();
    bool m_deliveryPosted = false; // a deliverLog() is queued
};

} // namespace kvo::hip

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
// ports built to report here. Its signals are emitted on the notifier's own thread (the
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
    // Any thread. The most log lines that wait for logDataReceived (at least one): when a burst
    // outruns the notifier's thread, the oldest waiting line gives way. It then goes, in its place
    // in the order, to logDataOverflowed, or nowhere when nothing is connected to that. Unbounded
    // until set.
    void setBacklogLimit(std::size_t lines);
    [[nodiscard]] std::size_t backlogLimit() const;

signals:
    void serialPortErrorDetected(QSerialPort::SerialPortError error);
    void logDataReceived(const QTime &time, const QString &source, const QString &data, size_t count);
    // A line that gave way to the backlog limit, for a receiver that must see every line.
    void logDataOverflowed(const QTime &time, const QString &source, const QString &data, size_t count);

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
    // Whether lines beyond the backlog limit have a receiver; any thread.
    [[nodiscard]] bool overflowWanted() const;
    // With m_logMutex held: drops the oldest lines beyond the limit unless they are wanted.
    void trimBacklog();

    mutable QMutex m_logMutex;        // guards the three below
    std::deque<LogLine> m_logBacklog; // lines beyond the limit are kept only while they are wanted
    std::size_t m_backlogLimit = std::numeric_limits<std::size_t>::max();
    bool m_deliveryPosted = false; // a deliverLog() is queued
};

} // namespace kvo::hip

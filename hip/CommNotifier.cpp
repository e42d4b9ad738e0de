#include "hip/CommNotifier.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <memory>
#include <utility>

namespace kvo::hip {

CommNotifier *CommNotifier::getNotifier()
{
    static const std::unique_ptr<CommNotifier> notifier = [] {
        std::unique_ptr<CommNotifier> created(new CommNotifier);
        // A port thread may be the first to ask; the notifier must outlive it and deliver on the
        // thread the GUI runs on.
        if (QCoreApplication *app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return notifier.get();
}

void CommNotifier::reportSerialPortError(QSerialPort::SerialPortError error)
{
    if (QThread::currentThread() == thread()) {
        emit serialPortErrorDetected(error);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, error] { emit serialPortErrorDetected(error); }, Qt::QueuedConnection);
}

void CommNotifier::logMessage(const QTime &time, const QString &source, const QString &data, qulonglong count)
{
    // Always through the queue, also on the notifier's own thread, so lines keep the order in
    // which the port threads and the reading threads built them.
    QMutexLocker lock(&m_logMutex);
    m_logBacklog.push_back({time, source, data, count});
    trimBacklog();
    if (std::exchange(m_deliveryPosted, true))
        return;
    lock.unlock();
    QMetaObject::invokeMethod(this, &CommNotifier::deliverLog, Qt::QueuedConnection);
}

void CommNotifier::setBacklogLimit(std::size_t lines)
{
    const QMutexLocker lock(&m_logMutex);
    m_backlogLimit = std::max<std::size_t>(lines, 1);
    trimBacklog();
}

std::size_t CommNotifier::backlogLimit() const
{
    const QMutexLocker lock(&m_logMutex);
    return m_backlogLimit;
}

bool CommNotifier::overflowWanted() const
{
    // Reads the connection list as every emit from any thread does.
    return isSignalConnected(QMetaMethod::fromSignal(&CommNotifier::logDataOverflowed));
}

void CommNotifier::trimBacklog()
{
    if (m_logBacklog.size() <= m_backlogLimit || overflowWanted())
        return;
    const auto kept = static_cast<std::ptrdiff_t>(m_backlogLimit);
    m_logBacklog.erase(m_logBacklog.begin(), m_logBacklog.end() - kept);
}

void CommNotifier::deliverLog()
{
    std::deque<LogLine> lines;
    std::size_t overflowed = 0;
    {
        const QMutexLocker lock(&m_logMutex);
        lines.swap(m_logBacklog);
        m_deliveryPosted = false;
        overflowed = lines.size() - std::min(lines.size(), m_backlogLimit);
    }
    // A receiver may hold up this thread; lines that come meanwhile wait for the next delivery,
    // so the event loop gets its turn between two.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LogLine &line = lines[i];
        if (i < overflowed)
            emit logDataOverflowed(line.time, line.source, line.data, line.count);
        else
            emit logDataReceived(line.time, line.source, line.data, line.count);
    }
}

} // namespace kvo::hip

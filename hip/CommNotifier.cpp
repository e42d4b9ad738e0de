#include "hip/CommNotifier.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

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
    // Always through the event queue, also on the notifier's own thread, so lines keep the order
    // in which the port threads and the reading threads built them.
    QMetaObject::invokeMethod(
        this, [this, time, source, data, count] { emit logDataReceived(time, source, data, count); },
        Qt::QueuedConnection);
}

} // namespace kvo::hip

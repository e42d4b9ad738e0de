#include "hip/SerialPort.h"

#include "hip/CommException.h"
#include "hip/CommNotifier.h"
#include "hip/SerialLine.h"
#include "hip/SerialPortEnumerator.h"
#include "hip/logging.h"
#include "hip/settingskeys.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSettings>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <future>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>

namespace kvo::hip {

namespace {

constexpr int OPEN_ATTEMPTS = 4;
constexpr std::chrono::seconds OPEN_RETRY_PAUSE{1};
constexpr std::chrono::seconds CANCEL_TIMEOUT{1};
// How long a read waits for the port's thread to send what was written before it, or to take
// what the device holds: a thread that has not done so by then is stopped, not merely late.
constexpr std::chrono::seconds LATE_THREAD_LIMIT{2};
// A USB full-speed bulk packet. A transfer of whole packets would need a zero-length packet to
// end it, which the board's USB stack does not wait for, so such a block goes out in two parts.
constexpr size_t USB_PACKET_SIZE = 64;

// QSerialPort names a device under /dev by its relative path, any other by its full path.
QString systemLocation(const QString &portName)
{
    return portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
}

void throwIfRefused(bool accepted, const QSerialPort &port)
{
    if (!accepted)
        throw CommException(port.errorString().toStdString());
}

} // namespace

SerialPort::SerialPort(const QString &portName, bool logTraffic, bool reportErrorsToNotifier)
    : m_reportErrorsToNotifier(reportErrorsToNotifier)
    , m_logTraffic(logTraffic)
{
    qRegisterMetaType<QSerialPort::SerialPortError>();

    m_port = new QSerialPort(portName, this);
    m_portName = m_port->portName();
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialPort::errorOccurred);
    connect(m_port, &QSerialPort::readyRead, this, &SerialPort::handleReadyRead);
    connect(this, qOverload<>(&SerialPort::write), this, &SerialPort::handleWrite);

    if (!openAndWaitIfBusy())
        throw CommException(m_port->errorString().toStdString());

    const bool useFlowControl = QSettings().value(UART_USE_FLOWCONTROL, true).toBool();
    // A virtual board's pseudo-terminal has no modem lines and refuses DTR.
    const bool hasModemLines = !SerialPortEnumerator::isPseudoTerminal(systemLocation(m_portName));
    throwIfRefused(m_port->setParity(QSerialPort::NoParity), *m_port);
    throwIfRefused(m_port->setBaudRate(kvo::serial::BAUD_RATE, QSerialPort::AllDirections), *m_port);
    if (useFlowControl && hasModemLines)
        throwIfRefused(m_port->setDataTerminalReady(true), *m_port);
    throwIfRefused(m_port->setDataBits(QSerialPort::Data8), *m_port);
    throwIfRefused(m_port->setStopBits(QSerialPort::OneStop), *m_port);
    throwIfRefused(
        m_port->setFlowControl(useFlowControl ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl),
        *m_port);
    m_open = true;
    m_handle = m_port->handle();

    m_thread = std::make_unique<QThread>();
    connect(m_thread.get(), &QThread::finished, this, &SerialPort::closeLater);
    moveToThread(m_thread.get());
    m_thread->start(QThread::InheritPriority);
}

SerialPort::~SerialPort()
{
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

void SerialPort::write(const std::vector<uint8_t> &data)
{
    {
        QMutexLocker lock(&m_mutex);
        m_txBuffer.insert(m_txBuffer.end(), data.begin(), data.end());
        if (!data.empty())
            ++m_txQueued;
    }
    emit write();
}

void SerialPort::read(uint8_t *buffer, size_t *length, int timeoutMs)
{
    const size_t wanted = *length;
    size_t moved = 0;
    bool resume = false;
    {
        QMutexLocker lock(&m_mutex);
        // The port's own thread fills the buffer, so it must not wait for it.
        if (QThread::currentThread() != thread()) {
            const int timeout = std::max(timeoutMs, 0);
            // An answer cannot come before the question has gone out.
            const QDeadlineTimer sendLimit(LATE_THREAD_LIMIT);
            while (m_txSent < m_txQueued && m_rxBuffer.size() < wanted && m_open && !m_lost &&
                   !sendLimit.hasExpired())
                m_rxArrived.wait(&m_mutex, sendLimit);
            // Nor before it has crossed the line: the far end's time starts there.
            auto start = std::chrono::steady_clock::now();
            if (timeout > 0)
                start = std::max(start, m_txLineFree);
            const QDeadlineTimer deadline(start + std::chrono::milliseconds(timeout), Qt::PreciseTimer);
            while (m_rxBuffer.size() < wanted && !m_lost && m_open && !deadline.hasExpired())
                m_rxArrived.wait(&m_mutex, deadline);
            // Bytes the port's thread has taken from the device but not yet handed over came in
            // time too. It answers this request only after what it is in the middle of.
            bool deviceHeldBytes = false;
            if (timeout > 0 && m_rxBuffer.size() < wanted && !m_lost && m_open) {
                const quint64 request = ++m_collectRequests;
                QMetaObject::invokeMethod(
                    this, [this, request] { collectReceived(request); }, Qt::QueuedConnection);
                const QDeadlineTimer answerLimit(LATE_THREAD_LIMIT);
                while (m_collectsDone < request && !m_lost && m_open && !answerLimit.hasExpired())
                    m_rxArrived.wait(&m_mutex, answerLimit);
                deviceHeldBytes = m_collectsDone >= request && m_collectFoundDeviceBytes;
            }
            // What the device itself still holds came in time as well.
            if (m_rxBuffer.size() < wanted && !m_lost && (deviceHeldBytes || deviceHoldsBytes())) {
                const size_t before = m_rxBuffer.size();
                const QDeadlineTimer grace(LATE_THREAD_LIMIT);
                while (m_rxBuffer.size() == before && !m_lost && m_open && !grace.hasExpired())
                    m_rxArrived.wait(&m_mutex, grace);
            }
        }
        moved = std::min(wanted, m_rxBuffer.size());
        std::copy_n(m_rxBuffer.begin(), moved, buffer);
        m_rxBuffer.erase(m_rxBuffer.begin(), m_rxBuffer.begin() + static_cast<std::ptrdiff_t>(moved));
        resume = m_rxHeldBack && moved > 0;
        if (moved > 0)
            m_answered = true;
    }
    *length = moved;
    debugPrint(QStringLiteral("RX"), buffer, moved);
    // The device does not signal again for bytes it already holds.
    if (resume)
        QMetaObject::invokeMethod(this, &SerialPort::handleReadyRead, Qt::QueuedConnection);
}

bool SerialPort::hasData() const
{
    QMutexLocker lock(&m_mutex);
    return !m_rxBuffer.empty();
}

QString SerialPort::portName() const
{
    return m_portName;
}

bool SerialPort::isOpen() const
{
    return m_open;
}

bool SerialPort::cancel()
{
    if (!m_open)
        return false;
    if (QThread::currentThread() == thread())
        return m_port->clear(QSerialPort::AllDirections);
    if (!m_thread || !m_thread->isRunning())
        return false;
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    QMetaObject::invokeMethod(
        this,
        [this, done] { done->set_value(m_port->isOpen() && m_port->clear(QSerialPort::AllDirections)); },
        Qt::QueuedConnection);
    // The thread may be stopping; never wait on it without a limit.
    if (result.wait_for(CANCEL_TIMEOUT) != std::future_status::ready)
        return false;
    return result.get();
}

void SerialPort::close()
{
    {
        // Here and not only as the thread ends: that thread may be busy, and no wait may outlast a close.
        QMutexLocker lock(&m_mutex);
        m_open = false;
        m_rxArrived.wakeAll();
    }
    if (m_thread)
        m_thread->quit();
}

void SerialPort::closeLater()
{
    if (m_port->isOpen())
        m_port->close();
    QMutexLocker lock(&m_mutex);
    m_open = false;
    m_rxArrived.wakeAll(); // nothing more goes out
}

void SerialPort::errorOccurred(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (m_port->isOpen()) {
        handleReadyRead(); // keep what arrived before the loss
        m_port->close();
    }
    m_open = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_lost)
            return;
        m_lost = true;
        m_rxArrived.wakeAll();
    }
    // errorString() can carry a stale system text here, so the loss is told in our own words.
    qCWarning(lcHip).noquote() << "Serial port" << m_portName
                               << (error == QSerialPort::ReadError ? "read error" : "resource error")
                               << "- the device is closed";
    if (m_reportErrorsToNotifier)
        CommNotifier::getNotifier()->reportSerialPortError(error);
    else
        emit resourceError();
}

void SerialPort::handleWrite()
{
    std::vector<uint8_t> block;
    quint64 taken = 0;
    {
        QMutexLocker lock(&m_mutex);
        block.swap(m_txBuffer);
        taken = m_txQueued;
    }
    size_t written = 0;
    // Readers waiting for these bytes to go out start their time-outs once they are through the line.
    const auto sent = qScopeGuard([this, taken, &written] {
        QMutexLocker lock(&m_mutex);
        m_txSent = taken;
        if (written > 0) {
            // An answer taken since the last block proves that the far end had all bytes before
            // it, so only this block is on the line now. Otherwise the earlier ones may still be.
            const auto now = std::chrono::steady_clock::now();
            m_txLineFree = (m_answered ? now : std::max(now, m_txLineFree)) + kvo::serial::lineTime(written);
            m_answered = false;
        }
        m_rxArrived.wakeAll();
    });
    if (block.empty())
        return;
    if (!m_port->isOpen()) {
        qCDebug(lcHip) << "Dropping" << block.size() << "bytes for the closed port" << m_portName;
        return;
    }
    // Logged before it goes out, so that the line is never behind the answer's.
    debugPrint(QStringLiteral("TX"), block.data(), block.size());
    const auto *bytes = reinterpret_cast<const char *>(block.data());
    const auto size = static_cast<qint64>(block.size());
    if (block.size() % USB_PACKET_SIZE == 0) {
        m_port->write(bytes, 1);
        m_port->flush();
        m_port->write(bytes + 1, size - 1);
    } else {
        m_port->write(bytes, size);
    }
    m_port->flush();
    written = block.size();
}

void SerialPort::collectReceived(quint64 request)
{
    handleReadyRead();
    // What reached this machine in time but is not yet where handleReadyRead looks: bytes in the
    // device, and bytes the system's terminal layer has still to hand to it (a poll has it do that
    // first). Looked at on this thread, the only one that takes bytes from the device, so none lie
    // between the device and the buffer while it looks. They are left to the port's read
    // notification, which comes next: read here, they would leave that notification to find
    // nothing, which QSerialPort reports as a read error.
    const bool deviceBytes = m_port->isOpen() && deviceReadable();
    QMutexLocker lock(&m_mutex);
    m_collectFoundDeviceBytes = deviceBytes;
    m_collectsDone = std::max(m_collectsDone, request);
    m_rxArrived.wakeAll();
}

void SerialPort::handleReadyRead()
{
    if (!m_port->isOpen())
        return;
    bool added = false;
    {
        QMutexLocker lock(&m_mutex);
        const size_t room = RX_BUFFER_LIMIT - std::min(RX_BUFFER_LIMIT, m_rxBuffer.size());
        if (room > 0) {
            const QByteArray bytes = m_port->read(static_cast<qint64>(room));
            m_rxBuffer.insert(m_rxBuffer.end(), bytes.begin(), bytes.end());
            added = !bytes.isEmpty();
        }
        m_rxHeldBack = m_port->bytesAvailable() > 0;
        if (added)
            m_rxArrived.wakeAll();
    }
    if (added)
        emit dataAvailable();
}

bool SerialPort::deviceReadable() const
{
    pollfd probe{m_handle, POLLIN, 0};
    return m_handle >= 0 && ::poll(&probe, 1, 0) == 1 && (probe.revents & POLLIN);
}

bool SerialPort::deviceHoldsBytes() const
{
    int count = 0;
    return m_open && m_handle >= 0 && ::ioctl(m_handle, FIONREAD, &count) == 0 && count > 0;
}

bool SerialPort::openAndWaitIfBusy()
{
    for (int attempt = 1; attempt <= OPEN_ATTEMPTS; ++attempt) {
        if (m_port->open(QIODevice::ReadWrite))
            return true;
        if (m_port->error() == QSerialPort::DeviceNotFoundError)
            return false;
        qCDebug(lcHip) << "Opening" << m_port->portName() << "failed, attempt" << attempt << ":"
                       << m_port->errorString();
        if (attempt < OPEN_ATTEMPTS)
            std::this_thread::sleep_for(OPEN_RETRY_PAUSE);
    }
    return false;
}

void SerialPort::debugPrint(const QString &direction, const uint8_t *data, size_t size) const
{
    if (!m_logTraffic)
        return;
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    QString text = QStringLiteral("0x ");
    text.reserve(3 + 3 * static_cast<qsizetype>(size));
    for (size_t i = 0; i < size; ++i) {
        text += QLatin1Char(DIGITS[data[i] >> 4]);
        text += QLatin1Char(DIGITS[data[i] & 0x0F]);
        text += QLatin1Char(' ');
    }
    CommNotifier::getNotifier()->logMessage(QTime::currentTime(), m_portName + QLatin1Char('-') + direction,
                                            text, size);
}

} // namespace kvo::hip

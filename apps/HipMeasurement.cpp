/*
 * Runs a board session on its own QThread. run() switches the main port, and the optional second
 * port, into the wanted mode. It then hands over to the subclass's customRunner, which may use
 * runOnMainConnection to open the connection, configure the board, send start commands and enter
 * runMeasurementLoop, and finally calls stopMeasurement. The loop sleeps in waitForWork until a
 * port has data, dataAvailable is called or the wake period ends. It then reads frames, clears the
 * pending acknowledgement on good replies, dispatches events to the registered handlers and lets
 * the subclass send pending updates, all under m_mutex. Abort texts gathered on the worker are
 * reported once by finishRun, unless abort(), called from another thread, gave up waiting and
 * reported the run itself.
 */
#include "apps/HipMeasurement.h"

#include "apps/BoardPlug.h"
#include "apps/HipAbortException.h"
#include "apps/logging.h"
#include "hip/CommException.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "model/BoardIdent.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <exception>

namespace kvo::apps {

namespace {

using Comms = std::vector<std::reference_wrapper<kvo::hip::HipComm>>;

kvo::hip::StatusCode guiSuccess()
{
    return kvo::hip::StatusCode::gui(kvo::hip::SUCCESS);
}

QString abortText(HipAbortStatus status, kvo::hip::StatusCode code, const QString &detail)
{
    // Builds the text through the exception's constructor, so thrown and directly reported aborts
    // share one format.
    return QString::fromUtf8(HipAbortException(status, code, detail).what());
}

// A reply the event loop reads is good when its status code is 0, whatever system its status byte
// names; a short acknowledgement carries only the status byte.
bool replySucceeded(const std::vector<uint8_t> &body)
{
    // A body of five or more bytes is a full reply checked by commandSucceeded. A shorter one
    // succeeds only when byte 2 is 0, so a three-byte body with byte 2 equal to 2 fails, and one
    // under three bytes always fails.
    if (body.size() >= 5)
        return kvo::hip::commandSucceeded(body, nullptr);
    return body.size() >= 3 && body[2] == 0;
}

// Whether the serial port's device is still there: it goes with the board's cable.
bool devicePresent(const QString &port)
{
    return QFileInfo::exists(BoardPlug::devicePath(port));
}

bool isMainDevice(kvo::hip::DeviceType type)
{
    // These types use the first port and its loss flag; any other type, such as Listener, uses the
    // second.
    return type == kvo::hip::DeviceType::Reader || type == kvo::hip::DeviceType::Poller230 ||
           type == kvo::hip::DeviceType::Poller240;
}

} // namespace

HipMeasurement::HipMeasurement(const std::pair<QString, QString> &ports, kvo::hip::Mode mode,
                               Handlers &&handlers)
    : m_ports(ports)
    , m_handlers(std::move(handlers))
    , m_mode(mode)
{}

HipMeasurement::~HipMeasurement()
{
    abort();
    // A worker left to end on its own still uses this object; each of its waits has a limit.
    wait();
    // Their port threads call into this object, so they end before its members go.
    m_secondComm.reset();
    m_mainComm.reset();
}

void HipMeasurement::abort()
{
    // Without a running worker there is nothing to interrupt or wait for, so a call after the run
    // ended does nothing.
    if (!isRunning())
        return;
    // The loop and processDataForDevice check this flag; wake() gets the worker out of waitForWork
    // at once instead of after WAKE_PERIOD.
    requestInterruption();
    wake();
    cancelFWUpgradeQuestion();
    if (QThread::currentThread() == this)
        return; // it cannot wait for itself; the loop ends at its next check
    // Bounded wait; on timeout the run is reported here instead of by finishRun.
    if (wait(QDeadlineTimer(ABORT_TIMEOUT)))
        return;
    {
        // m_runReported, under m_reportMutex, lets only one of abort() and finishRun() emit
        // aborted and measurementFinished for a run.
        const QMutexLocker lock(&m_reportMutex);
        if (m_runReported)
            return;
        m_runReported = true;
    }
    qCWarning(lcApps) << "The board application did not stop within" << ABORT_TIMEOUT.count()
                      << "ms; it is left to end on its own";
    emit aborted(abortText(HipAbortStatus::DisconnectTimeout, guiSuccess(), QString()));
    emit measurementFinished();
    // Nothing more of this run may reach a view.
    disconnect(this, nullptr, nullptr, nullptr);
}

void HipMeasurement::dataAvailable()
{
    const QMutexLocker lock(&m_wakeMutex);
    // The flag keeps the wake-up when the worker is not waiting yet, since waitForWork checks it
    // before sleeping.
    m_dataReady = true;
    m_waitCondition.wakeAll();
}

void HipMeasurement::wake()
{
    const QMutexLocker lock(&m_wakeMutex);
    // Sets no flag: the woken loop re-checks interruption and, finding no data, reports no work.
    m_waitCondition.wakeAll();
}

bool HipMeasurement::handleUpdateRequests(bool & /*ackPending*/)
{
    // Default for applications with nothing to send: every pass succeeds.
    return true;
}

void HipMeasurement::run()
{
    {
        // Reset so a new run on the same object can report again after an earlier abort() gave up.
        const QMutexLocker lock(&m_reportMutex);
        m_runReported = false;
    }
    // Clears what a previous run on this object left behind.
    m_abortTexts.clear();
    m_mainLost = false;
    m_secondLost = false;

    // The first member is an error text, empty on success; a failure here ends the run before any
    // connection is opened.
    const auto mainResult = switchModeWithFWUpgradeCheck(m_ports.first, m_mode, kvo::hip::DeviceType::Reader);
    if (!mainResult.first.isEmpty()) {
        reportAbort(HipAbortStatus::InitializationFailed, guiSuccess(), mainResult.first);
        finishRun();
        return;
    }
    bool secondReady = false;
    // The second port is optional; its failure does not stop the run, and customRunner only learns
    // of it through secondReady.
    if (!m_ports.second.isEmpty()) {
        secondReady = switchModeWithFWUpgradeCheck(m_ports.second, kvo::hip::Mode::Default,
                                                   kvo::hip::DeviceType::Listener)
                          .first.isEmpty();
    }

    try {
        try {
            // The inner try separates aborts thrown while running, which still get a stop through
            // stopAfterAbort, from aborts thrown by stopMeasurement itself, which the outer
            // handler only reports.
            customRunner(mainResult, secondReady);
        } catch (const HipAbortException &e) {
            stopAfterAbort();
            reportAbort(QString::fromUtf8(e.what()));
            finishRun();
            return;
        }
        stopMeasurement();
    } catch (const HipAbortException &e) {
        reportAbort(QString::fromUtf8(e.what()));
    } catch (const kvo::hip::HipCmdException &e) {
        // After a command or port failure no stop is sent: the ports are closed and the shown
        // board ident is cleared.
        closePorts();
        reportAbort(HipAbortStatus::CriticalError, guiSuccess(), QString::fromUtf8(e.what()));
    } catch (const kvo::hip::CommException &e) {
        closePorts();
        reportAbort(HipAbortStatus::CriticalError, guiSuccess(), QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        // A fault of the application itself; the thread must still end in order.
        qCWarning(lcApps) << "Board application failed:" << e.what();
        closePorts();
        reportAbort(HipAbortStatus::CriticalError, guiSuccess(), QString::fromUtf8(e.what()));
    }
    finishRun();
}

void HipMeasurement::stopAfterAbort()
{
    try {
        // An abort thrown by the stop is added to the report; command and port failures are only
        // logged, so the text stays with the abort that caused the stop.
        stopMeasurement();
    } catch (const HipAbortException &e) {
        reportAbort(QString::fromUtf8(e.what()));
    } catch (const kvo::hip::HipCmdException &e) {
        qCWarning(lcApps) << "Stop after an abort failed:" << e.what();
    } catch (const kvo::hip::CommException &e) {
        qCWarning(lcApps) << "Stop after an abort failed:" << e.what();
    }
}

void HipMeasurement::finishRun()
{
    // Whatever failed after the board went away failed because it went away, in its check, its
    // configuration or its run alike: the user is told that alone.
    if (!m_abortTexts.isEmpty() && (m_mainLost || !devicePresent(m_ports.first)))
        m_abortTexts = {abortText(HipAbortStatus::ConnectionLost, guiSuccess(), QString())};
    const QMutexLocker lock(&m_reportMutex);
    if (m_runReported)
        return; // abort() gave up on this run and reported it
    m_runReported = true;
    if (!m_abortTexts.isEmpty())
        emit aborted(m_abortTexts.join(QStringLiteral("\n\n")));
    emit measurementFinished();
}

void HipMeasurement::reportAbort(const QString &text)
{
    // Off the worker the text is emitted at once; on it, it is collected for finishRun, which may
    // replace everything with the connection-loss text.
    if (QThread::currentThread() != this) {
        emit aborted(text);
        return;
    }
    m_abortTexts.append(text);
}

void HipMeasurement::reportAbort(HipAbortStatus status, kvo::hip::StatusCode code, const QString &detail)
{
    reportAbort(abortText(status, code, detail));
}

void HipMeasurement::initializeDevice(kvo::hip::DeviceType type)
{
    const bool main = isMainDevice(type);
    std::unique_ptr<kvo::hip::HipComm> &comm = main ? m_mainComm : m_secondComm;
    std::atomic<bool> &lost = main ? m_mainLost : m_secondLost;
    lost = false;
    // The old connection is destroyed before the new one is created on the same port.
    comm.reset();
    comm = std::make_unique<kvo::hip::HipComm>(main ? m_ports.first : m_ports.second);
    watchConnection(*comm, lost);
}

void HipMeasurement::watchConnection(kvo::hip::HipComm &comm, std::atomic<bool> &lost)
{
    // Runs in the thread that emits resourceError: it flags the loss, interrupts the worker and
    // wakes it, so the loop ends without waiting for the wake period.
    const auto onLoss = [this, &lost] {
        lost = true;
        requestInterruption();
        wake();
    };
    // Direct connections run the slot in the emitting thread, so the wake-up does not depend on
    // any event loop.
    connect(&comm, &kvo::hip::SerialPort::dataAvailable, this, &HipMeasurement::dataAvailable,
            Qt::DirectConnection);
    connect(&comm, &kvo::hip::SerialPort::resourceError, this, onLoss, Qt::DirectConnection);
    if (!comm.isOpen())
        onLoss(); // lost before the signal was connected
}

void HipMeasurement::updateBoardIdent(const std::vector<kvo::hip::BoardData> &mainBoards,
                                      const std::vector<kvo::hip::BoardData> &secondBoards)
{
    QStringList mainIdents;
    QStringList infos;
    for (const kvo::hip::BoardData &board : mainBoards) {
        mainIdents.append(board.ident());
        infos.append(board.info());
    }
    // Example: main boards A and B with second board C give "A+B / C", and their info blocks are
    // separated by " --- " lines.
    QString ident = mainIdents.join(QLatin1Char('+'));
    QString detail = infos.join(QStringLiteral("\n --- \n"));
    QStringList secondIdents;
    for (const kvo::hip::BoardData &board : secondBoards) {
        secondIdents.append(board.ident());
        detail += QStringLiteral("\n --- \n") + board.info();
    }
    if (!secondIdents.isEmpty())
        ident += QStringLiteral(" / ") + secondIdents.join(QLatin1Char('+'));
    kvo::model::BoardIdent::instance()->setBoardIdent(ident, detail);
}

bool HipMeasurement::waitForWork(const Comms &comms)
{
    const auto dataWaiting = [&comms] {
        return std::any_of(
            comms.begin(), comms.end(),
            [](const std::reference_wrapper<kvo::hip::HipComm> &comm) { return comm.get().hasData(); });
    };
    QMutexLocker lock(&m_wakeMutex);
    const QDeadlineTimer deadline(WAKE_PERIOD);
    // Data that came before its wake-up was tied to the worker is waiting all the same.
    while (!m_dataReady && !isInterruptionRequested() && !dataWaiting()) {
        // The deadline is fixed before the loop, so repeated wake-ups never extend the wait past
        // WAKE_PERIOD; a timeout just ends the wait.
        if (!m_waitCondition.wait(&m_wakeMutex, deadline))
            break;
    }
    // The flag is cleared either way, so one dataAvailable call leads to one pass.
    const bool work = m_dataReady || dataWaiting();
    m_dataReady = false;
    return work;
}

bool HipMeasurement::noteLostConnections(const Comms &comms)
{
    bool lostAny = false;
    for (kvo::hip::HipComm &comm : comms) {
        // A closed port counts as lost and sets the flag of its connection, which finishRun and
        // stopOnMainConnection read.
        if (comm.isOpen())
            continue;
        lostAny = true;
        if (&comm == m_mainComm.get())
            m_mainLost = true;
        else if (&comm == m_secondComm.get())
            m_secondLost = true;
    }
    return lostAny;
}

void HipMeasurement::runMeasurementLoop(const Comms &comms)
{
    // Each loop starts with no acknowledgement outstanding.
    m_ackPending = false;
    HipAbortStatus result = HipAbortStatus::NoAbort;
    bool stopping = false;
    // A stop seen before a pass begins makes that pass the last: its requests still go out, so
    // what a view handed over just before Stop reaches the board before the stop command.
    while (!stopping && result == HipAbortStatus::NoAbort && !noteLostConnections(comms)) {
        stopping = isInterruptionRequested();
        const bool work = waitForWork(comms);
        // The whole pass, frame reading and update requests alike, runs under m_mutex.
        const QMutexLocker pass(&m_mutex);
        if (work) {
            for (kvo::hip::HipComm &comm : comms) {
                // An interruption also stops reading between devices.
                if (isInterruptionRequested())
                    break;
                result = processDataForDevice(comm);
                if (result != HipAbortStatus::NoAbort)
                    break;
            }
        }
        // Updates are sent each pass, with or without data, but not after a failed frame or a lost
        // port; false from the subclass ends the run as a communication error.
        if (result == HipAbortStatus::NoAbort && !noteLostConnections(comms) &&
            !handleUpdateRequests(m_ackPending)) {
            qCDebug(lcApps) << "Update request was not acknowledged in time";
            result = HipAbortStatus::CommunicationError;
        }
    }
    // What failed because a device went away is the loss, which stopMeasurement() reports.
    if (result != HipAbortStatus::NoAbort && !noteLostConnections(comms))
        reportAbort(result);
}

HipAbortStatus HipMeasurement::processDataForDevice(kvo::hip::HipComm &comm)
{
    HipAbortStatus result = HipAbortStatus::NoAbort;
    std::vector<uint8_t> frame;
    // Reads until the port is empty, a frame ends the run, or an interruption is requested.
    while (result == HipAbortStatus::NoAbort && comm.hasData() && !isInterruptionRequested()) {
        switch (comm.readFrame(frame, static_cast<int>(FRAME_PART_TIMEOUT.count()))) {
        case kvo::hip::HipComm::FrameRead::None:
            return result;
        case kvo::hip::HipComm::FrameRead::Incomplete:
            // Never processed padded: the missing bytes would read as data.
            qCDebug(lcApps) << "Incomplete frame received during ongoing measurement:" << frame.size()
                            << "bytes of its body came";
            return HipAbortStatus::CommunicationError;
        case kvo::hip::HipComm::FrameRead::Complete:
            break;
        }
        // A frame must be longer than the header; byte 1 tells a reply from an event. A reply that
        // failed falls into the error branch.
        if (frame.size() > m_headerSize && frame[1] == kvo::hip::HipComm::REPLY_MARKER &&
            replySucceeded(frame)) {
            // A good reply only clears the pending acknowledgement; its content is not used.
            m_ackPending = false;
        } else if (frame.size() > m_headerSize && frame[1] == kvo::hip::HipComm::EVENT_MARKER) {
            result = processEvent(frame);
        } else {
            qCDebug(lcApps) << "Unexpected command/response received during ongoing measurement";
            result = HipAbortStatus::CommunicationError;
        }
    }
    return result;
}

HipAbortStatus HipMeasurement::processEvent(std::vector<uint8_t> &frame)
{
    if (frame.size() <= m_headerSize) {
        qCDebug(lcApps) << "Event received but data cannot be interpreted";
        return HipAbortStatus::CommunicationError;
    }
    const uint8_t code = frame[0];
    // The payload is every byte after the first m_headerSize bytes; byte 0 of the frame is the
    // event code.
    const std::vector<uint8_t> payload(frame.begin() + static_cast<std::ptrdiff_t>(m_headerSize),
                                       frame.end());
    // A registered handler takes precedence, even over the system status event; codes with neither
    // a handler nor that meaning are ignored.
    if (const auto handler = m_handlers.find(code); handler != m_handlers.end())
        return handler->second(payload);
    if (code == SYSTEM_STATUS_EVENT)
        return processSystemStatusEvent(payload);
    return HipAbortStatus::NoAbort;
}

HipAbortStatus HipMeasurement::processSystemStatusEvent(const std::vector<uint8_t> &payload)
{
    // An empty status event is treated as corrupt and ends the run.
    if (payload.empty())
        return HipAbortStatus::CommunicationError;
    return systemStatusAbortReason(payload[0]);
}

void HipMeasurement::closePorts()
{
    m_mainComm.reset();
    m_secondComm.reset();
    // Clears the shown ident, since no board is connected any more.
    kvo::model::BoardIdent::instance()->setBoardIdent(QString(), QString());
}

void HipMeasurement::startOnMainConnection(const std::vector<kvo::hip::BoardData> &mainBoards,
                                           RequiredConfiguration required, const StartCommands &start)
{
    // Order matters: the connection must exist before configureBoard, and the ident and
    // measurementStarted follow only once the start commands passed, as any step may throw.
    initializeDevice(kvo::hip::DeviceType::Reader);
    configureBoard(required);
    if (start)
        start(*m_mainComm);
    updateBoardIdent(mainBoards, {});
    emit measurementStarted();
}

void HipMeasurement::runOnMainConnection(const std::vector<kvo::hip::BoardData> &mainBoards,
                                         RequiredConfiguration required, const StartCommands &start)
{
    startOnMainConnection(mainBoards, required, start);
    // initializeDevice() has tied the connection's data to the worker's wake-up.
    runMeasurementLoop({*m_mainComm});
}

void HipMeasurement::checkStartCommand(kvo::hip::StatusCode status, const char *refusalText)
{
    if (status.success())
        return;
    // A null refusalText skips the log; the abort is thrown either way. Example: code 0x12 is
    // logged as 0x0012 followed by the status text.
    if (refusalText) {
        qCDebug(lcApps).noquote()
            << refusalText
            << QStringLiteral("0x%1 %2").arg(status.code, 4, 16, QLatin1Char('0')).arg(QString(status));
    }
    throw HipAbortException(HipAbortStatus::InitializationFailed, status, QString());
}

void HipMeasurement::stopOnMainConnection(const StopCommand &stop, StopCondition condition)
{
    // A command that failed on the loss can come back before the loss is announced.
    if (m_mainLost || (m_mainComm && !m_mainComm->isOpen())) {
        // A lost main connection is reported as such instead of trying a stop that cannot reach
        // the board.
        reportAbort(HipAbortStatus::ConnectionLost);
    } else if (m_mainComm && stop &&
               (condition == StopCondition::Connected || kvo::model::BoardIdent::instance()->isSet())) {
        // With BoardIdentified the stop is sent only while a board ident is shown; Connected sends
        // it whenever a connection exists.
        const kvo::hip::StatusCode status = stop(*m_mainComm);
        if (status.fail())
            reportAbort(HipAbortStatus::CriticalError, status);
    }
    // The connection is closed in every case, so a later run opens it afresh.
    m_mainComm.reset();
}

bool HipMeasurement::eventFits(const std::vector<uint8_t> &payload, std::size_t minSize, std::size_t maxSize,
                               const char *corruptText)
{
    // Inclusive bounds: GPIO allows exactly 8 bytes and HCE exactly 1.
    if (payload.size() >= minSize && payload.size() <= maxSize)
        return true;
    // The warning ends with the size that arrived.
    qCWarning(lcApps).noquote() << corruptText << payload.size();
    return false;
}

} // namespace kvo::apps

#pragma once

#include "apps/HipAbortStatus.h"
#include "apps/HipUpgradable.h"
#include "apps/RequiredConfiguration.h"
#include "hip/BoardData.h"
#include "hip/DeviceType.h"
#include "hip/Mode.h"
#include "hip/StatusCode.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kvo::hip {
class HipComm;
}

namespace kvo::apps {

// One run of a board application on its worker thread: board check and mode switch, the
// application's own run (customRunner) with its event loop, its stop sequence, and one report of
// how the run ended. Every run ends with exactly one measurementFinished(), an abnormal one with
// exactly one aborted(text) before it.
//
// An application plugs in with
// - its mode and its handlers map (event code -> handler of the event's payload, returning NoAbort
//   to go on or the reason to stop); events without a handler are ignored, except 0xEE, which
//   goes to processSystemStatusEvent();
// - customRunner(): usually runOnMainConnection() with its own start commands, each checked with
//   checkStartCommand();
// - stopMeasurement(): usually stopOnMainConnection() with its stop command;
// - handleUpdateRequests() when its view hands it requests while it runs. The request waits in a
//   PendingRequest under the application's own update lock; the view's setter (GUI thread) sets
//   it and calls dataAvailable() to wake the worker, which takes a copy in its next pass and sends
//   it outside the lock. On the worker that lock is taken only inside m_mutex.
// Stop reasons are never emitted by an application: it throws HipAbortException, returns a reason
// from a handler, or calls reportAbort(); the frame joins them into the run's one aborted().
class HipMeasurement : public HipUpgradable
{
    Q_OBJECT
public:
    using Handler = std::function<HipAbortStatus(const std::vector<uint8_t> &payload)>;
    using Handlers = std::map<uint8_t, Handler>;

    // ports: the main board's serial port, and the second board's (empty for one board).
    HipMeasurement(const std::pair<QString, QString> &ports, kvo::hip::Mode mode, Handlers &&handlers);
    // Aborts a running worker and waits for it to end.
    ~HipMeasurement() override;

public: // GUI thread
    // Asks the worker to stop and waits for it at most ABORT_TIMEOUT; returns at once when it does
    // not run. A worker still running then is reported with the disconnect time-out, and nothing
    // more of its run reaches any receiver; it runs to its end on its own, and destroying the
    // object waits for that.
    void abort();

    static constexpr std::chrono::milliseconds ABORT_TIMEOUT{6000};
    // The longest the worker sleeps without a pass of its event loop.
    static constexpr std::chrono::milliseconds WAKE_PERIOD{6000};
    // For each part of a frame that the event loop reads.
    static constexpr std::chrono::milliseconds FRAME_PART_TIMEOUT{50};
    static constexpr uint8_t SYSTEM_STATUS_EVENT = 0xEE;

signals: // emitted on the worker, except as abort() says
    void measurementStarted();
    void measurementFinished();
    void aborted(const QString &msg);

public slots:
    // Any thread: data or a request waits for the worker; wakes it.
    void dataAvailable();

protected: // the application's part; worker thread
    virtual void stopMeasurement() = 0;
    // mainResult: the main board's check (an empty text and the boards reported); secondReady:
    // the second board passed its check.
    virtual void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                              bool secondReady) = 0;
    // frame: one event without its length byte. Dispatches its payload by event code.
    virtual HipAbortStatus processEvent(std::vector<uint8_t> &frame);
    // Sends the requests the view handed over; may set ackPending for a sent request. False when
    // a request was not delivered, which ends the run with CommunicationError.
    virtual bool handleUpdateRequests(bool &ackPending);
    virtual void configureBoard(RequiredConfiguration required) = 0;

protected: // worker thread, unless said otherwise
    void run() override;

    // Opens the connection for that kind of device (the main one for readers and pollers, else the
    // second one) and watches it: its data wakes the worker, its loss stops the run. Throws
    // CommException.
    void initializeDevice(kvo::hip::DeviceType type);
    // Publishes "A+B / C" with the boards' descriptions.
    void updateBoardIdent(const std::vector<kvo::hip::BoardData> &mainBoards,
                          const std::vector<kvo::hip::BoardData> &secondBoards);
    // Reads and dispatches what the boards send and lets the application send its requests, until
    // a stop request, a lost connection or a reason to stop, which it reports. The pass that begins
    // after a stop request is the last, so a request handed over before it still goes out.
    void runMeasurementLoop(const std::vector<std::reference_wrapper<kvo::hip::HipComm>> &comms);
    // Reads every frame already waiting on the connection.
    HipAbortStatus processDataForDevice(kvo::hip::HipComm &comm);
    HipAbortStatus processSystemStatusEvent(const std::vector<uint8_t> &payload);
    // Closes both connections and clears the board identity.
    void closePorts();

    // A reason the user must see; reported with the run's end. Off the worker (a measurement
    // run on the caller's own thread) it is emitted at once.
    void reportAbort(const QString &text);
    void reportAbort(HipAbortStatus status,
                     kvo::hip::StatusCode code = kvo::hip::StatusCode::gui(kvo::hip::SUCCESS),
                     const QString &detail = QString());
    using StartCommands = std::function<void(kvo::hip::HipComm &)>;
    using StopCommand = std::function<kvo::hip::StatusCode(kvo::hip::HipComm &)>;
    // When stopOnMainConnection() sends the stop command: whenever the main connection is open, or
    // only while a board identity is published (BoardIdent), so not after a start refused before
    // any board was identified.
    enum class StopCondition { Connected, BoardIdentified };

    // The start most applications share, on the main board: opens its connection, sends the
    // required records, runs start (the application's own start commands, when it has any),
    // publishes the boards' identity and announces measurementStarted().
    void startOnMainConnection(const std::vector<kvo::hip::BoardData> &mainBoards,
                               RequiredConfiguration required, const StartCommands &start);
    // startOnMainConnection(), then the event loop over the main connection until the run ends.
    void runOnMainConnection(const std::vector<kvo::hip::BoardData> &mainBoards,
                             RequiredConfiguration required, const StartCommands &start);
    // For start commands: a refused one ends the start with InitializationFailed and the board's
    // status, after the debug line "<refusalText> 0x<code> <status>" when a text is given.
    static void checkStartCommand(kvo::hip::StatusCode status, const char *refusalText = nullptr);
    // The stop sequence the applications share: after a lost main connection it reports
    // ConnectionLost and sends nothing; otherwise it sends stop, if there is one and the condition
    // holds, on the main connection and reports CriticalError with the status when the board
    // refuses. The main connection is closed after.
    void stopOnMainConnection(const StopCommand &stop, StopCondition condition = StopCondition::Connected);
    // For event handlers: whether a payload has the size its layout needs, minSize to maxSize
    // bytes. When not, warns "<corruptText> <size>"; the handler then returns CommunicationError.
    [[nodiscard]] static bool eventFits(const std::vector<uint8_t> &payload, std::size_t minSize,
                                        std::size_t maxSize, const char *corruptText);

    const std::size_t m_headerSize = 2; // event code or command id, then the frame marker
    std::unique_ptr<kvo::hip::HipComm> m_mainComm;
    std::unique_ptr<kvo::hip::HipComm> m_secondComm;
    const std::pair<QString, QString> m_ports;
    const Handlers m_handlers;
    bool m_ackPending = false; // a request sent by handleUpdateRequests waits for its reply
    // Held by the worker for each pass of the event loop (not while it sleeps); an application's
    // update lock is taken only inside it. The GUI thread never takes it.
    QMutex m_mutex;
    const kvo::hip::Mode m_mode;
    std::atomic<bool> m_mainLost{false}; // the main connection's device went away
    std::atomic<bool> m_secondLost{false};

private:
    // Sleeps until data, a request or a stop request comes, at most WAKE_PERIOD. True when data or
    // a request is waiting.
    bool waitForWork(const std::vector<std::reference_wrapper<kvo::hip::HipComm>> &comms);
    // Records which connections of the list have lost their device; true when one has.
    bool noteLostConnections(const std::vector<std::reference_wrapper<kvo::hip::HipComm>> &comms);
    // Ties the connection's data and the loss of its device to the worker, straight from the
    // port's thread: the worker must not depend on the GUI thread to wake.
    void watchConnection(kvo::hip::HipComm &comm, std::atomic<bool> &lost);
    // Wakes the worker without data: a stop request or a lost device.
    void wake();
    // Runs stopMeasurement() after an abort; its own stop reasons are reported, transport failures dropped.
    void stopAfterAbort();
    void finishRun();

    QMutex m_wakeMutex; // guards m_dataReady; m_waitCondition sleeps on it
    QWaitCondition m_waitCondition;
    bool m_dataReady = false;

    QStringList m_abortTexts;   // worker: the reasons of this run, in the order they came
    QMutex m_reportMutex;       // guards m_runReported
    bool m_runReported = false; // the run's end went out, from the worker or from abort()
};

} // namespace kvo::apps

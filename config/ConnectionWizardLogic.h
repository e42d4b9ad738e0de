#pragma once

#include "hip/BoardData.h"
#include "hip/ConnectedBoardPortInfo.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QTimer;

namespace Ui {
class ConnectionDialog;
}

namespace kvo::ui {

class IWizard;

enum class ScanState : int {
    InitMachine = 0,
    Busy = 1, // a job runs on the thread pool; steps do nothing
    EnumeratePoller = 2,
    ConnectPoller = 3,
    UpgradePoller = 4,
    UpgradePollerError = 5,
    Done = 6,
};

// The state machine behind the connection wizard: finds the reader boards, lets the user pick one,
// records its port and brings its firmware to the expected version. A 100 ms timer on the GUI
// thread steps a table of handlers; handlers that need the board start one job on the global
// thread pool and wait in Busy until the job sets the next state. Drives the dialog's form
// directly and the dialog itself through IWizard.
class ConnectionWizardLogic : public QObject
{
    Q_OBJECT
public:
    // The product line's variant; form, device list and window must outlive it.
    static std::unique_ptr<ConnectionWizardLogic> create(Ui::ConnectionDialog *ui, const QStringList &devices,
                                                         IWizard *wizard);
    // Stops stepping and waits for a running job, so no job outlives the logic.
    ~ConnectionWizardLogic() override;

    [[nodiscard]] ScanState state() const { return m_state; }
    // The port recorded for the device, or an empty text.
    [[nodiscard]] QString port(const QString &device) const;
    // The board records reported by the firmware check; the logic's list is left empty.
    [[nodiscard]] kvo::hip::BoardTypeList removeBoards();

    // Under the mutex, so each waits for a running job.
    virtual void clearPorts();
    virtual void forceDone();
    // Ends the steps for good and waits for a running job (cutting its pause short); nothing is
    // recorded afterwards. For a window that has closed.
    void stop();
    // stop() without the wait, for a window that must stay responsive: a job not yet begun does
    // nothing, a job at work goes on to its end. False while a job is still at work; jobFinished()
    // tells when it has ended.
    [[nodiscard]] bool halt();

    // A job is queued or at work on the thread pool.
    [[nodiscard]] bool jobRunning() const { return m_job.isRunning(); }
    // No step is taken from holdSteps() to resumeSteps(), so the state a job ends in is left as
    // it is; a halted logic stays halted.
    void holdSteps();
    void resumeSteps();

signals:
    // A job has ended; delivered on the GUI thread.
    void jobFinished();

public slots:
    // Back to the start with the rows reset and no port recorded.
    virtual void restart();
    void processBoardReport(kvo::hip::BoardTypeList boards);

protected:
    ConnectionWizardLogic(Ui::ConnectionDialog *ui, const QStringList &devices, IWizard *wizard);

    virtual void resetControls();
    virtual void stateEnumeratePoller();

    void stateInitMachine();
    void stateConnectPoller();
    void stateUpgradePoller();
    void stateUpgradePollerError();
    void wizardFinished();

    using StateHandler = std::function<void()>;

    // Fields shared with the variant. The jobs write m_ports and m_state and read m_portMap, all
    // under m_mutex; the handlers touch m_ports and m_portMap only while no job runs (state not Busy).
    Ui::ConnectionDialog *m_ui;                            // not owned
    QMutex m_mutex;                                        // held by every job for its whole run
    const QStringList &m_devices;                          // the dialog's; first and last entries are used
    std::vector<kvo::hip::ConnectedBoardPortInfo> m_ports; // found by the last enumeration
    std::map<QString, kvo::hip::ConnectedBoardPortInfo> m_portMap; // the board chosen per device
    std::atomic<ScanState> m_state{ScanState::InitMachine};
    IWizard *m_wizard;                                 // not owned
    std::map<ScanState, StateHandler> m_stateHandlers; // filled by the variant
    kvo::hip::BoardTypeList m_boards;                  // GUI thread only

private:
    void step();
    void startJob(void (ConnectionWizardLogic::*job)());
    void enumeratePoller();
    void connectPoller();
    void upgradePoller();
    void checkFailed(const std::exception &failure);
    [[nodiscard]] bool stopped();
    // Sleeps on the job's thread; false when stop() cut it short.
    bool pause(std::chrono::milliseconds duration);

    QTimer *m_timer;
    QFuture<void> m_job;
    QFutureWatcher<void> *m_jobWatcher;
    bool m_selectionDialogOpen = false; // the board choice's own event loop keeps stepping

    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_stopping = false;  // guarded by m_stopMutex
    bool m_jobAtWork = false; // guarded by m_stopMutex: a job has begun its work and not ended it
};

} // namespace kvo::ui

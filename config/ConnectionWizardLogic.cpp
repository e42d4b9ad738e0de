#include "config/ConnectionWizardLogic.h"

#include "config/ConnectionWizardLogicMox.h"
#include "config/IWizard.h"
#include "config/KvoStatusIcon.h"
#include "config/logging.h"
#include "config/wizardtexts.h"
#include "hip/CommException.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/HipFirmware.h"

#include "ui_ConnectionDialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

#include <tuple>

namespace kvo::ui {

namespace {

constexpr std::chrono::milliseconds STEP_PERIOD{100};
// Long enough for the user to read the board's firmware version before the check starts.
constexpr std::chrono::milliseconds VERSION_SHOWN{500};

// Set by the program's entry point: the chip the wizard names until a board reports its own name.
constexpr const char *CHIP_NAME_PROPERTY = "TARSOLA_POLLER_NAMEPROP";

} // namespace

std::unique_ptr<ConnectionWizardLogic>
ConnectionWizardLogic::create(Ui::ConnectionDialog *ui, const QStringList &devices, IWizard *wizard)
{
    return std::make_unique<ConnectionWizardLogicMox>(ui, devices, wizard);
}

ConnectionWizardLogic::ConnectionWizardLogic(Ui::ConnectionDialog *ui, const QStringList &devices,
                                             IWizard *wizard)
    : m_ui(ui)
    , m_devices(devices)
    , m_wizard(wizard)
    , m_timer(new QTimer(this))
    , m_jobWatcher(new QFutureWatcher<void>(this))
{
    qRegisterMetaType<kvo::hip::BoardTypeList>();
    const QString chip = qApp ? qApp->property(CHIP_NAME_PROPERTY).toString() : QString();
    m_ui->labelConnectPoller->setText(tr(boardConnectTemplate).arg(chip));
    m_ui->labelPollerFW->setText(tr(boardVerifyTemplate).arg(chip));
    connect(m_timer, &QTimer::timeout, this, &ConnectionWizardLogic::step);
    connect(m_jobWatcher, &QFutureWatcher<void>::finished, this, &ConnectionWizardLogic::jobFinished);
    m_timer->start(STEP_PERIOD);
}

ConnectionWizardLogic::~ConnectionWizardLogic()
{
    stop();
}

QString ConnectionWizardLogic::port(const QString &device) const
{
    const auto found = m_portMap.find(device);
    return found == m_portMap.end() ? QString() : found->second.portName;
}

kvo::hip::BoardTypeList ConnectionWizardLogic::removeBoards()
{
    return std::exchange(m_boards, {});
}

void ConnectionWizardLogic::clearPorts()
{
    QMutexLocker lock(&m_mutex);
    m_portMap.clear();
}

void ConnectionWizardLogic::forceDone()
{
    QMutexLocker lock(&m_mutex);
    m_state = ScanState::Done;
}

void ConnectionWizardLogic::stop()
{
    std::ignore = halt();
    m_job.waitForFinished();
}

bool ConnectionWizardLogic::halt()
{
    m_timer->stop();
    bool atWork = false;
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
        atWork = m_jobAtWork;
    }
    m_stopWake.notify_all();
    if (atWork)
        return false;
    // Queued or returning: waiting for it runs nothing of its work, so it takes no time.
    m_job.waitForFinished();
    return true;
}

void ConnectionWizardLogic::holdSteps()
{
    m_timer->stop();
}

void ConnectionWizardLogic::resumeSteps()
{
    if (!stopped())
        m_timer->start(STEP_PERIOD);
}

void ConnectionWizardLogic::restart()
{
    QMutexLocker lock(&m_mutex);
    resetControls();
    m_portMap.clear();
    m_state = ScanState::InitMachine;
}

void ConnectionWizardLogic::resetControls()
{
    for (QLabel *label : {m_ui->labelConnectPoller, m_ui->labelPollerFW, m_ui->labelConnectListener,
                          m_ui->labelListenerFW, m_ui->labelConnectBattery, m_ui->labelSampleVerify})
        label->setStyleSheet(QString());
    for (KvoStatusIcon *icon :
         {m_ui->progressConnectPoller, m_ui->progressPollerFW, m_ui->progressConnectListener,
          m_ui->progressListenerFW, m_ui->progressConnectBattery, m_ui->progressSampleVerify})
        icon->setStatus(KvoStatusIcon::Default);
    for (QPushButton *skip : {m_ui->btnSkipListener, m_ui->btnSkipBattery, m_ui->btnSkipSampleVerify})
        skip->setEnabled(false);
    m_wizard->showStatusMessage(QString());
}

void ConnectionWizardLogic::processBoardReport(kvo::hip::BoardTypeList boards)
{
    if (!boards.empty()) {
        const QString &name = boards.front().boardName;
        m_ui->labelConnectPoller->setText(tr(boardConnectTemplate).arg(name));
        m_ui->labelPollerFW->setText(tr(boardVerifyTemplate).arg(name));
    }
    m_boards = std::move(boards);
}

void ConnectionWizardLogic::wizardFinished()
{
    m_wizard->detectionDone();
}

void ConnectionWizardLogic::step()
{
    const auto handler = m_stateHandlers.find(m_state);
    if (handler != m_stateHandlers.end())
        handler->second();
}

void ConnectionWizardLogic::startJob(void (ConnectionWizardLogic::*job)())
{
    // The previous job has set its state and is returning; let it end before the next begins.
    m_job.waitForFinished();
    if (stopped())
        return;
    // A job still queued when stop() waits for it is run by the waiting thread: there it does nothing.
    m_job = QtConcurrent::run([this, job] {
        {
            std::lock_guard lock(m_stopMutex);
            if (m_stopping)
                return;
            m_jobAtWork = true;
        }
        const auto ended = qScopeGuard([this] {
            std::lock_guard lock(m_stopMutex);
            m_jobAtWork = false;
        });
        (this->*job)();
    });
    m_jobWatcher->setFuture(m_job);
}

bool ConnectionWizardLogic::stopped()
{
    std::lock_guard lock(m_stopMutex);
    return m_stopping;
}

bool ConnectionWizardLogic::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_stopMutex);
    return !m_stopWake.wait_for(lock, duration, [this] { return m_stopping; });
}

// ---- state handlers (GUI thread) ----------------------------------------------------------------

void ConnectionWizardLogic::stateInitMachine()
{
    m_ui->labelConnectPoller->setStyleSheet(styleBoldText);
    m_ui->progressConnectPoller->setStatus(KvoStatusIcon::Progress);
    m_state = ScanState::EnumeratePoller;
}

void ConnectionWizardLogic::stateEnumeratePoller()
{
    m_state = ScanState::Busy;
    startJob(&ConnectionWizardLogic::enumeratePoller);
}

void ConnectionWizardLogic::stateConnectPoller()
{
    if (m_ports.empty()) {
        m_state = ScanState::Done;
        return;
    }
    kvo::hip::ConnectedBoardPortInfo chosen = m_ports.front();
    if (m_ports.size() > 1) {
        if (m_selectionDialogOpen)
            return; // asked already: this step comes from inside the choice's own event loop
        m_selectionDialogOpen = true;
        const QPointer<ConnectionWizardLogic> alive(this);
        const bool picked = m_wizard->requestUserSelectBoard(m_ports, chosen);
        if (!alive || stopped())
            return; // the window went away or closed while the choice was open
        m_selectionDialogOpen = false;
        if (!picked) {
            m_state = ScanState::Done;
            return;
        }
    }
    m_portMap[m_devices.first()] = chosen;
    m_state = ScanState::Busy;
    startJob(&ConnectionWizardLogic::connectPoller);
}

void ConnectionWizardLogic::stateUpgradePoller()
{
    m_ui->labelConnectPoller->setStyleSheet(QString());
    m_ui->labelPollerFW->setStyleSheet(styleBoldText);
    m_ui->progressConnectPoller->setStatus(KvoStatusIcon::Succeeded);
    m_ui->progressPollerFW->setStatus(KvoStatusIcon::Progress);
    m_state = ScanState::Busy;
    startJob(&ConnectionWizardLogic::upgradePoller);
}

void ConnectionWizardLogic::stateUpgradePollerError()
{
    m_ui->labelPollerFW->setStyleSheet(styleErrorText);
    m_ui->progressPollerFW->setStatus(KvoStatusIcon::Error);
    m_ui->buttonBox->button(QDialogButtonBox::Retry)->setEnabled(true);
}

// A refusal of the board or a lost port: the text is shown and the row waits for Retry or Abort.
void ConnectionWizardLogic::checkFailed(const std::exception &failure)
{
    m_wizard->showStatusMessage(QString::fromUtf8(failure.what()));
    m_state = ScanState::UpgradePollerError;
}

// ---- jobs (global thread pool, one at a time, each under m_mutex) --------------------------------

void ConnectionWizardLogic::enumeratePoller()
{
    QMutexLocker lock(&m_mutex);
    try {
        const bool found =
            kvo::hip::HipFirmware::detectDevice(m_ports, kvo::hip::DeviceType::Reader, QString());
        m_state = found ? ScanState::ConnectPoller : ScanState::EnumeratePoller;
    } catch (const kvo::hip::CommException &e) {
        // Not shown: the search simply goes on.
        qCDebug(config::lcConfig) << "Board enumeration:" << e.what();
        m_state = ScanState::EnumeratePoller;
    } catch (const std::exception &e) {
        qCWarning(config::lcConfig) << "Board enumeration failed:" << e.what();
    }
}

void ConnectionWizardLogic::connectPoller()
{
    QMutexLocker lock(&m_mutex);
    const auto record = m_portMap.find(m_devices.first());
    if (record == m_portMap.end()) {
        m_state = ScanState::EnumeratePoller;
        return;
    }
    m_wizard->showStatusMessage(tr("MCU FW version %2").arg(record->second.fwVersion));
    if (pause(VERSION_SHOWN))
        m_state = ScanState::UpgradePoller;
}

void ConnectionWizardLogic::upgradePoller()
{
    QMutexLocker lock(&m_mutex);
    const auto record = m_portMap.find(m_devices.first());
    if (record == m_portMap.end()) {
        m_state = ScanState::EnumeratePoller;
        return;
    }
    try {
        auto firmware = std::make_unique<kvo::hip::HipFirmware>(
            std::make_unique<kvo::hip::HipComm>(record->second.portName));
        // The firmware object lives on this pool thread, so the reports arrive queued.
        connect(firmware.get(), &kvo::hip::HipFirmware::boardTypesReported, this,
                &ConnectionWizardLogic::processBoardReport);
        // The wizard flashes without asking: it is run to bring the board up to date.
        const auto askUpgrade = [this](bool &upgrade) {
            m_wizard->showStatusMessage(tr("Upgrading MCU FW..."));
            upgrade = true;
        };
        std::ignore =
            firmware->initHipDevice(kvo::hip::Mode::Idle, kvo::hip::DeviceType::Reader, askUpgrade, false);
        firmware.reset(); // the port is closed before the window may close
        m_wizard->showStatusMessage(QString());
        m_state = ScanState::Done;
    } catch (const kvo::hip::HipCmdException &e) {
        checkFailed(e);
    } catch (const kvo::hip::CommException &e) {
        checkFailed(e);
    } catch (const std::exception &e) {
        qCWarning(config::lcConfig) << "Firmware check failed:" << e.what();
    }
}

} // namespace kvo::ui

#include "ui/KvoWidget.h"

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "apps/HipMeasurement.h"
#include "config/portsettings.h"
#include "config/settingskeys.h"
#include "hip/RfConfiguration.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoRfDatWriter.h"
#include "model/pathutils.h"
#include "ui/console/ConsoleView.h"
#include "ui/fields/focusedentry.h"
#include "ui/logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <typeinfo>
#include <utility>

namespace kvo::ui {

using kvo::model::commands::KvoCommand;

namespace {

constexpr std::chrono::milliseconds STARTED_MESSAGE_TIME{2000};
constexpr std::chrono::milliseconds STOPPED_MESSAGE_TIME{2000};
constexpr std::chrono::milliseconds FW_UPGRADE_MESSAGE_TIME{5000};
constexpr int MAX_CONSOLE_ROWS = 100000;

QString externalDatFile; // written once at start-up, only read afterwards

QStatusBar *findStatusBar(QWidget *parent)
{
    for (QWidget *widget = parent; widget; widget = widget->parentWidget()) {
        if (auto *bar = widget->findChild<QStatusBar *>(QStringLiteral("statusBar")))
            return bar;
    }
    return nullptr;
}

// The folder of the DAT file handed to the board: this process's own (mode 0700, removed at
// exit), so no other user or running tool can read, replace or delete the file. Made again when
// something removed it meanwhile. Empty, with errorText, when it cannot be made. GUI thread.
QString privateTemporaryFolder(QString &errorText)
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid() || !QFileInfo(folder->path()).isDir())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kvo-XXXXXX"));
    if (!folder->isValid()) {
        errorText = QCoreApplication::translate("kvo::ui::KvoWidget", "Cannot create a temporary folder (%1)")
                        .arg(folder->errorString());
        return {};
    }
    return kvo::model::makePathAccessible(folder->path());
}

// "kvo::model::commands::ndef::TagRemoved" rather than the mangled name.
QString typeName(const std::type_info &type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

} // namespace

KvoWidget::KvoWidget(QWidget *parent, const QString &name)
    : QWidget(parent)
    , m_statusBar(findStatusBar(parent))
    , m_name(name)
{}

KvoWidget::~KvoWidget()
{
    endRunNow();
    // Only the file this view wrote: never a forced one, nor another process's.
    if (!m_temporaryDatFile.isEmpty() && QFileInfo(m_temporaryDatFile).isFile())
        QFile::remove(m_temporaryDatFile);
    const std::lock_guard lock(m_commandMutex);
    m_commands.clear();
}

QStatusBar *KvoWidget::statusBar() const
{
    return m_statusBar;
}

void KvoWidget::setConfig(kvo::model::KvoConfig *config)
{
    m_config = config;
    if (config)
        onSetConfig(config);
}

kvo::model::KvoConfig *KvoWidget::config() const
{
    return m_config;
}

QString KvoWidget::forcedExternalDatFile()
{
    return externalDatFile;
}

void KvoWidget::setForcedExternalDatFile(const QString &file)
{
    externalDatFile = file;
}

bool KvoWidget::prepareAppLaunch()
{
    // The run gets the configuration as the pages show it, a value still being typed included.
    commitFocusedEntry();
    const QString port = kvo::config::getConfiguredSerialPort(this, QString(), true);
    if (port.isEmpty())
        return false;

    // The forced file is sent as it is, without checking it: the board's answer tells.
    QString datFile = externalDatFile;
    if (datFile.isEmpty()) {
        const QString folder = exportDatFileFromConfig();
        if (folder.isEmpty())
            return false;
        datFile = folder + QLatin1Char('/') + kvo::config::DEFAULT_RFDAT_FILE;
    }

    auto *cache = kvo::apps::Cache::instance();
    cache->set(kvo::hip::RfConfiguration{datFile});
    cache->set(std::pair<QString, QString>(port, QString()));
    setWaitCursor(true);
    return true;
}

QString KvoWidget::exportDatFileFromConfig()
{
    QString errorText;
    if (config()) {
        const QString folder = privateTemporaryFolder(errorText);
        const QString target = folder + QLatin1Char('/') + kvo::config::DEFAULT_RFDAT_FILE;
        if (!folder.isEmpty() && kvo::model::writers::writeRFDatFile(*config(), target, errorText, {})) {
            m_temporaryDatFile = target;
            return folder;
        }
    } else {
        errorText = tr("No configuration");
    }
    QMessageBox::critical(this, tr("Dat file export error"),
                          tr("Generating the .dat file failed!\nError: %1").arg(errorText), QMessageBox::Ok);
    return {};
}

void KvoWidget::showMeasurementsRunning(bool running)
{
    if (running) {
        if (m_statusBar)
            m_statusBar->showMessage(tr("Starting %1 application...").arg(m_name));
        setWaitCursor(true);
        kvo::model::AppModel::instance()->setMeasurementRunning(this);
        return;
    }
    if (m_statusBar)
        m_statusBar->showMessage(tr("Application %1 stopped").arg(m_name), int(STOPPED_MESSAGE_TIME.count()));
    setWaitCursor(false);
    const QPointer<KvoWidget> alive(this);
    QCoreApplication::processEvents();
    // The window may have been closed meanwhile; the view's destructor has cleared the running view.
    if (alive && kvo::model::AppModel::instance()->measurementRunning() == this)
        kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
}

void KvoWidget::launch(std::unique_ptr<kvo::apps::HipMeasurement> app)
{
    using kvo::apps::HipMeasurement;
    releaseApplication();
    qRegisterMetaType<kvo::apps::HipAbortException>("kvo::apps::HipAbortException");
    m_app = std::move(app);
    m_run = Run::Starting;
    const quint64 run = ++m_runId;
    // Queued also for what abort() reports on this thread when it gives up on a worker: the
    // application must not be released inside its own abort(), nor a box shown from there.
    connect(
        m_app.get(), &HipMeasurement::measurementStarted, this,
        [this, run] {
            if (run == m_runId)
                appStarted();
        },
        Qt::QueuedConnection);
    connect(
        m_app.get(), &HipMeasurement::aborted, this,
        [this, run](const QString &text) {
            if (run == m_runId)
                appAborted(text);
        },
        Qt::QueuedConnection);
    connect(
        m_app.get(), &HipMeasurement::measurementFinished, this,
        [this, run] {
            if (run == m_runId && m_app)
                appDone();
        },
        Qt::QueuedConnection);
    // Direct: the worker waits for the answer, which the user gives on this thread.
    connect(m_app.get(), &kvo::apps::HipUpgradable::checkUserFWUpgrade, this, &KvoWidget::checkUserFWUpgrade,
            Qt::DirectConnection);
    showMeasurementsRunning(true);
    m_app->start(QThread::InheritPriority);
}

bool KvoWidget::measureHere(kvo::apps::HipMeasurement &measurement, const std::function<void()> &measure)
{
    // Direct both: the measurement runs on this thread.
    connect(&measurement, &kvo::apps::HipMeasurement::aborted, this, &KvoWidget::appAborted);
    connect(&measurement, &kvo::apps::HipUpgradable::checkUserFWUpgrade, this, &KvoWidget::checkUserFWUpgrade,
            Qt::DirectConnection);
    const QPointer<KvoWidget> alive(this);
    measure();
    if (!alive)
        return false;
    disconnect(&measurement, nullptr, this, nullptr);
    setWaitCursor(false);
    return true;
}

void KvoWidget::refuseApplication(const std::exception &reason)
{
    appAborted(QString::fromUtf8(reason.what()));
}

void KvoWidget::stopApp()
{
    if (m_run != Run::Starting && m_run != Run::Running)
        return; // no run, or its stop is under way
    m_run = Run::Stopping;
    const quint64 run = m_runId;
    setWaitCursor(true);
    const QPointer<KvoWidget> alive(this);
    // Once, so that the cursor shows while abort() blocks. The run's end may come in here, or a
    // second Stop, which finds the stop under way.
    QCoreApplication::processEvents();
    if (!alive || run != m_runId || m_run != Run::Stopping || !m_app)
        return;
    // What it reports when it gives up on the worker comes queued, after this returns.
    m_app->abort();
}

void KvoWidget::appStarted()
{
    if (m_run == Run::Stopping)
        return; // the stop's wait cursor stays until the end
    if (m_run == Run::Starting)
        m_run = Run::Running;
    onRunStarted();
}

void KvoWidget::appDone()
{
    releaseApplication();
    m_run = Run::Idle;
    const QPointer<KvoWidget> alive(this);
    showMeasurementsRunning(false);
    if (alive)
        onRunEnded();
}

void KvoWidget::onRunStarted()
{
    if (m_statusBar)
        m_statusBar->showMessage(tr("%1 started").arg(m_name), int(STARTED_MESSAGE_TIME.count()));
    setWaitCursor(false);
}

void KvoWidget::onRunEnded() {}

void KvoWidget::releaseApplication()
{
    std::unique_ptr<kvo::apps::HipMeasurement> app = std::move(m_app);
    if (!app)
        return;
    disconnect(app.get(), nullptr, this, nullptr);
    kvo::apps::HipMeasurement *ended = app.release();
    // A worker abort() gave up on still uses the object; it goes when that worker ends.
    connect(ended, &QThread::finished, ended, &QObject::deleteLater);
    if (ended->isFinished() || !ended->isRunning())
        ended->deleteLater();
    m_retired.removeAll(nullptr);
    m_retired.append(ended);
}

void KvoWidget::endRunNow()
{
    if (m_app) {
        disconnect(m_app.get(), nullptr, this, nullptr);
        // Aborts the run and waits for its worker, which an open firmware question no longer
        // holds: abort() answers it with no, and the box's late answer reaches nothing of the run.
        m_app.reset();
    }
    // Workers abort() gave up on end by themselves; each of their waits has a limit.
    for (const QPointer<kvo::apps::HipMeasurement> &app : std::as_const(m_retired))
        delete app.data();
    m_retired.clear();
    m_run = Run::Idle;
    setWaitCursor(false);
    if (kvo::model::AppModel::instance()->measurementRunning() == this)
        kvo::model::AppModel::instance()->setMeasurementRunning(nullptr);
}

void KvoWidget::setWaitCursor(bool on)
{
    if (on == m_waitCursor)
        return;
    m_waitCursor = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void KvoWidget::appAborted(const QString &msg)
{
    setWaitCursor(false);
    QMessageBox::critical(this, m_name, msg, QMessageBox::Ok);
}

void KvoWidget::checkUserFWUpgrade(bool &doUpgrade)
{
    setWaitCursor(false);
    QMessageBox question(QMessageBox::Question, tr("Firmware upgrade required"),
                         tr("Mismatching eval-board MCU FW version!\n"
                            "Do you want to upgrade the FW (this may take a while)?"));
    question.addButton(QMessageBox::No);
    const QPushButton *yes = question.addButton(QMessageBox::Yes);
    question.setDefaultButton(QMessageBox::No);
    question.setEscapeButton(QMessageBox::No);
    const QPointer<KvoWidget> alive(this);
    question.exec();
    // A Yes given after the window went is no: the run was the window's.
    doUpgrade = alive && question.clickedButton() == yes;
    if (!alive)
        return;
    if (doUpgrade) {
        if (m_statusBar) {
            m_statusBar->showMessage(tr("Initiating FW upgrade, this may take a while..."),
                                     int(FW_UPGRADE_MESSAGE_TIME.count()));
        }
        // Stays until the run has started.
        setWaitCursor(true);
    }
}

std::future<unsigned short> KvoWidget::execute(std::unique_ptr<KvoCommand> command)
{
    std::future<unsigned short> result = command->result();
    {
        const std::lock_guard lock(m_commandMutex);
        m_commands.push_back(std::move(command));
    }
    // Queued also on the GUI thread, so a caller there never runs a handler inside execute.
    QMetaObject::invokeMethod(this, &KvoWidget::processCommand, Qt::QueuedConnection);
    return result;
}

std::unique_ptr<KvoCommand> KvoWidget::takeCommand()
{
    const std::lock_guard lock(m_commandMutex);
    if (m_commands.empty())
        return nullptr;
    std::unique_ptr<KvoCommand> command = std::move(m_commands.front());
    m_commands.pop_front();
    return command;
}

void KvoWidget::processCommand()
{
    // Handlers run without the queue lock, so workers keep queueing while a handler shows a box.
    // That box's event loop may run this again: the outer call goes on with what is left, which
    // keeps the order of arrival.
    if (m_handlingCommands)
        return;
    const QScopedValueRollback handling(m_handlingCommands, true);
    while (const std::unique_ptr<KvoCommand> command = takeCommand())
        onCommand(command.get());
}

void KvoWidget::onCommand(const KvoCommand *command)
{
    qCWarning(lcUi).noquote() << "Command not handled" << typeName(typeid(*command));
}

void KvoWidget::setConsoleText(const std::string &text, bool append)
{
    m_console.setText(text, append);
}

void KvoWidget::appendToConsoleMessage(const QString &message, unsigned int maxRows)
{
    m_console.appendLine(message.toStdString(), maxRows);
}

unsigned int KvoWidget::consoleRowLimit(int maxLines)
{
    return unsigned(std::clamp(maxLines, 1, MAX_CONSOLE_ROWS));
}

void KvoWidget::updateTextOutput(QScrollBar *scrollBar, ConsoleView *console, bool scrollToEnd)
{
    // The widgets belong to the GUI thread; from any other one this runs queued there.
    QMetaObject::invokeMethod(
        console,
        [this, scrollBar = QPointer<QScrollBar>(scrollBar), console, scrollToEnd] {
            console->refresh(m_console, scrollBar, scrollToEnd);
        },
        Qt::AutoConnection);
}

QString KvoWidget::consoleHeader()
{
    const auto *cache = kvo::apps::Cache::instance();
    const QString port = cache->has<std::pair<QString, QString>>()
                             ? cache->get<std::pair<QString, QString>>().first
                             : QString();
    const QString datPath = cache->has<kvo::hip::RfConfiguration>()
                                ? cache->get<kvo::hip::RfConfiguration>().datFilePath
                                : QString();
    return tr("Started at %3 using Port: %1\nPath: %2")
        .arg(port, datPath, QDateTime::currentDateTime().toString(Qt::TextDate));
}

void KvoWidget::setHbrVisibility(bool) {}

void KvoWidget::onSetConfig(kvo::model::KvoConfig *) {}

} // namespace kvo::ui

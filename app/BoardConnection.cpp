#include "app/BoardConnection.h"

#include "app/LoadDefaultDialog.h"
#include "app/ModulesModel.h"
#include "apps/Cache.h"
#include "config/boardsetups.h"
#include "config/portsettings.h"
#include "config/settingskeys.h"
#include "hip/SerialPortConnectionMonitor.h"
#include "hip/SerialPortEnumerator.h"
#include "model/AppModel.h"
#include "model/version.h"
#include "ui/KvoWidget.h"
#include "ui/editors/SysConfigWidget.h"
#include "ui/logging.h"

#include <QAction>
#include <QFutureWatcher>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTreeView>
#include <QtConcurrentRun>

#include <algorithm>

namespace kvo::ui {

namespace {

using kvo::model::AppModel;
using kvo::model::BoardData;

// How long the status bar tells that the port was lost.
constexpr int PORT_ERROR_MESSAGE_MS = 3000;
// How long the status bar tells which default project was loaded.
constexpr int DEFAULTS_LOADED_MESSAGE_MS = 10000;

// One flag for the process: a scan's dialog may outlive the window that started it.
bool s_scanRunning = false;

// One monitor for the process, made by the first window that watches the ports: it has no owner
// and lives until the process ends.
kvo::hip::SerialPortConnectionMonitor *s_portMonitor = nullptr;

// Shows a message for timeoutMs that is read whole: the bar draws a message only left of its
// permanent labels (the board and its ports), which a long message reaches in a narrow window,
// so they give way until the message goes or another replaces it.
void showBeforeLabels(QStatusBar &bar, const QString &text, int timeoutMs)
{
    bar.showMessage(text, timeoutMs);
    // The bar has hidden its other widgets for the message itself.
    QList<QPointer<QWidget>> labels;
    for (QWidget *child : bar.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !qobject_cast<QSizeGrip *>(child)) {
            child->hide();
            labels.append(child);
        }
    }
    if (labels.isEmpty())
        return;
    QObject::connect(
        &bar, &QStatusBar::messageChanged, &bar,
        [labels] {
            for (const QPointer<QWidget> &label : labels) {
                if (label)
                    label->show();
            }
        },
        Qt::SingleShotConnection);
}

// Marks a board scan as under way for its lifetime.
class Scan
{
public:
    Scan() { s_scanRunning = true; }
    ~Scan() { s_scanRunning = false; }
    Scan(const Scan &) = delete;
    Scan &operator=(const Scan &) = delete;
};

// What a set-up asks of the module tree and the system page.
struct SetupRules
{
    bool dcDcConfigEnabled;    // the system page's argument: true disables the DC-DC control
    bool startsAtDiscovery;    // the tree moves to the Discovery module
    bool gpioEnabled;          // the GPIO module
    bool emvcoLoopbackEnabled; // the EMVCo Loopback module
};

SetupRules rulesFor(const BoardData &setup)
{
    const bool iotBoard = setup.board == version::TARSOLA_SUPPORTED_EB_KVO716IOT ||
                          setup.board == version::TARSOLA_SUPPORTED_EB_KVO716IOT_LEGACY;
    const bool discoveryBoard = iotBoard || setup.board == version::TARSOLA_SUPPORTED_EB_KVO7XXKEB;
    return {
        .dcDcConfigEnabled = !discoveryBoard,
        .startsAtDiscovery = discoveryBoard,
        .gpioEnabled = !iotBoard,
        .emvcoLoopbackEnabled = setup.chip != QLatin1String("KVO716K"),
    };
}

void enableModule(ModulesModel &modules, QAction *action, bool enabled)
{
    const QModelIndex index = modules.index(action, QModelIndex());
    if (enabled)
        modules.enableRow(index);
    else
        modules.disableRow(index);
}

} // namespace

BoardConnection::BoardConnection(Window &window, Widgets widgets)
    : m_window(window)
    , m_widgets(std::move(widgets))
{
    QObject::connect(m_widgets.wizardButton, &QPushButton::pressed, m_widgets.wizardButton,
                     [this] { runConnectionWizard(true); });
}

const kvo::hip::SerialPortConnectionMonitor *BoardConnection::portMonitor()
{
    return s_portMonitor;
}

void BoardConnection::watchSerialPorts()
{
    if (!s_portMonitor)
        s_portMonitor = new kvo::hip::SerialPortConnectionMonitor();
    QMainWindow *window = &m_window.mainWindow();
    QObject::connect(s_portMonitor, &kvo::hip::SerialPortConnectionMonitor::onConnection, window, [this] {
        // The labels follow the port also while a run holds the button (a firmware upgrade
        // restarts the board), and while a set-up is known, which holds back the scan. Looked up
        // first: a scan that follows shows a newer status at its end, which supersedes it.
        refreshComPortStatus();
        if (m_widgets.wizardButton->isEnabled())
            runConnectionWizard(false);
    });
    QObject::connect(s_portMonitor, &kvo::hip::SerialPortConnectionMonitor::onDisconnection, window,
                     [this] { updateComPortStatus(); });
}

void BoardConnection::addSetupEntries(QMenu &menu)
{
    for (const auto &[text, setup] : kvo::config::supportedSetups()) {
        QAction *action = menu.addAction(text);
        action->setParent(&m_window.mainWindow());
        QObject::connect(action, &QAction::triggered, action, [this, setup = setup] { chooseSetup(setup); });
    }
}

void BoardConnection::updateComPortStatus()
{
    if (m_stopped)
        return;
    ++m_portStatusRequest;
    const QStringList ports = storedPorts();
    showPortStatus(ports, kvo::hip::SerialPortEnumerator::present(ports));
}

void BoardConnection::refreshComPortStatus()
{
    if (m_stopped)
        return;
    const quint64 request = ++m_portStatusRequest;
    const QStringList ports = storedPorts();
    // A child of the window: the result is shown only while the window, and with it this
    // connection, is there. Queued, so that a scan the status starts runs outside the watcher's signal.
    QMainWindow *window = &m_window.mainWindow();
    auto *lookup = new QFutureWatcher<QList<bool>>(window);
    QObject::connect(
        lookup, &QFutureWatcherBase::finished, window,
        [this, lookup, request, ports] {
            const QList<bool> present = lookup->result();
            lookup->deleteLater();
            if (request == m_portStatusRequest && !m_stopped)
                showPortStatus(ports, present);
        },
        Qt::QueuedConnection);
    lookup->setFuture(QtConcurrent::run([ports] { return kvo::hip::SerialPortEnumerator::present(ports); }));
}

QStringList BoardConnection::storedPorts() const
{
    const QStringList devices = kvo::config::getSerialDeviceNames();
    qsizetype count = std::min(devices.size(), m_widgets.portLabels.size());
    if (QSettings().value(kvo::config::WLC_LISTENER_SKIPPED, false).toBool())
        --count;
    QStringList ports;
    for (qsizetype i = 0; i < count; ++i)
        ports.append(kvo::config::storedSerialPort(devices.at(i)));
    return ports;
}

void BoardConnection::showPortStatus(const QStringList &ports, const QList<bool> &present)
{
    const QPointer<QMainWindow> alive(&m_window.mainWindow());
    for (qsizetype i = 0; i < ports.size(); ++i) {
        QLabel &label = *m_widgets.portLabels.at(i);
        label.setAutoFillBackground(true);
        if (ports.at(i).isEmpty() || !present.at(i)) {
            label.setToolTip(
                tr("Use Connection Wizard to configure serial port before starting any operation "
                   "that requires HW"));
            label.setText(tr("Please configure!"));
            m_widgets.boardLabel->setText(tr("<unknown>"));
            m_window.setBoardData(BoardData());
            continue;
        }
        label.setText(ports.at(i));
        // A scan opens the port, which a running application holds.
        const bool inUse = AppModel::instance()->measurementRunning() != nullptr;
        if (!inUse) {
            const quint64 shown = m_portStatusRequest;
            runConnectionWizard(false);
            if (!alive)
                return; // closed during the scan's dialog
            if (m_portStatusRequest != shown)
                return; // the scan's end has shown the status as it is now
        }
        label.setToolTip(inUse ? tr("Serial port in use by application") : tr("Serial port available"));
    }
}

void BoardConnection::runConnectionWizard(bool force)
{
    if (s_scanRunning)
        return;
    if (!force && m_window.boardData())
        return;
    const Scan scan;
    const QPointer<QMainWindow> alive(&m_window.mainWindow());
    const std::optional<BoardData> found = kvo::config::scanForBoards(alive);
    if (!alive)
        return;
    if (found && *found) {
        if (const std::optional<BoardData> known = settledFor(*found)) {
            // A board seen before in this session, plugged in again: the user has answered for
            // it already, and the window stays on the module it shows.
            const BoardData setup = *known;
            if (setup != m_window.boardData()) {
                settle(*found, setup);
                applySetupToModules(setup, false);
            }
        } else {
            BoardData setup = *found;
            // On the heap: a window that goes away during the modal loop takes the offer with it.
            const QPointer<LoadDefaultDialog> offer = new LoadDefaultDialog(setup, alive);
            const bool accepted = offer->exec() == QDialog::Accepted;
            if (!alive)
                return;
            delete offer.data();
            if (accepted && m_window.loadDefault(QString(setup)))
                m_window.updateStatusBar(setup);
            // Also when declined: the board is known now, so only the button scans again.
            settle(*found, setup);
            applySetupToModules(setup, true);
        }
        // Also for the set-up a "Load Defaults" entry chose, which shows no board until one is found.
        m_widgets.boardLabel->setText(found->board);
    }
    kvo::apps::Cache::instance()->attachCacheUpdaters(AppModel::instance()->configuration());
    updateComPortStatus();
}

void BoardConnection::stop()
{
    m_stopped = true;
}

void BoardConnection::chooseSetup(const BoardData &setup)
{
    settle(setup, setup);
    BoardData current = m_window.boardData();
    if (m_window.loadDefault(QString(current)))
        m_window.updateStatusBar(current);
}

void BoardConnection::showIdent(const QString &ident, const QString &details)
{
    m_widgets.boardLabel->setText(ident);
    m_widgets.boardLabel->setToolTip(details);
}

void BoardConnection::showDefaultsLoaded(const BoardData &setup)
{
    if (setup.board.isNull())
        return;
    showBeforeLabels(*m_window.mainWindow().statusBar(),
                     tr("Default values have been loaded for %1 chip using %2 board with %3 antenna.")
                         .arg(setup.chip, setup.board, setup.antenna),
                     DEFAULTS_LOADED_MESSAGE_MS);
}

void BoardConnection::reportPortError(QSerialPort::SerialPortError error)
{
    qCWarning(lcUi) << "Serial port error" << error;
    if (auto *view = qobject_cast<KvoWidget *>(AppModel::instance()->measurementRunning()))
        view->stopApp();
    QMainWindow &window = m_window.mainWindow();
    QMessageBox::critical(
        &window, tr("Serial port error!"),
        tr("Critical serial port error occured!\n\nPlease, reset and reconnect the device!"));
    window.statusBar()->showMessage(tr("Port error. Please, reset and reconnect the device!"),
                                    PORT_ERROR_MESSAGE_MS);
}

void BoardConnection::setSystemView(SysConfigWidget &view)
{
    m_systemView = &view;
    if (m_dcDcConfigEnabled)
        view.setDcDcConfigEnabled(*m_dcDcConfigEnabled);
}

void BoardConnection::settle(const BoardData &found, const BoardData &setup)
{
    m_window.setBoardData(setup);
    const auto known = std::find_if(m_knownSetups.begin(), m_knownSetups.end(),
                                    [&found](const auto &entry) { return entry.first == found; });
    if (known != m_knownSetups.end())
        known->second = setup;
    else
        m_knownSetups.append({found, setup});
}

std::optional<BoardData> BoardConnection::settledFor(const BoardData &found) const
{
    const auto known = std::find_if(m_knownSetups.cbegin(), m_knownSetups.cend(),
                                    [&found](const auto &entry) { return entry.first == found; });
    if (known == m_knownSetups.cend())
        return std::nullopt;
    return known->second;
}

void BoardConnection::applySetupToModules(const BoardData &setup, bool showStartModule)
{
    const SetupRules rules = rulesFor(setup);
    m_dcDcConfigEnabled = rules.dcDcConfigEnabled;
    if (m_systemView)
        m_systemView->setDcDcConfigEnabled(rules.dcDcConfigEnabled);
    if (showStartModule && rules.startsAtDiscovery) {
        const QModelIndex discovery = m_widgets.modules->index(m_widgets.discovery, QModelIndex());
        QItemSelectionModel *selection = m_widgets.tree->selectionModel();
        selection->select(discovery, QItemSelectionModel::ClearAndSelect);
        selection->setCurrentIndex(discovery, QItemSelectionModel::ClearAndSelect);
    }
    enableModule(*m_widgets.modules, m_widgets.gpio, rules.gpioEnabled);
    enableModule(*m_widgets.modules, m_widgets.emvcoLoopback, rules.emvcoLoopbackEnabled);
}

} // namespace kvo::ui

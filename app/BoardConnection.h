#pragma once

#include "model/BoardData.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QTreeView;

namespace kvo::hip {
class SerialPortConnectionMonitor;
}

namespace kvo::ui {

class ModulesModel;
class SysConfigWidget;

// The main window's side of the evaluation board: the port and board labels, the board scan with
// the offer of the found set-up's default project, the set-ups met in this session, what a set-up
// asks of the module tree and the system page, and the report of a lost port. It reaches the
// window through Window only. GUI thread only.
class BoardConnection
{
    Q_DECLARE_TR_FUNCTIONS(kvo::ui::MainWindow)
public:
    // What the board connection needs of the window; a test may stand in for it.
    class Window
    {
    public:
        // The parent of the scan's dialog, the offer and the boxes; its status bar reports.
        virtual QMainWindow &mainWindow() = 0;
        // The current set-up; empty while no board is known.
        virtual const kvo::model::BoardData &boardData() const = 0;
        virtual void setBoardData(const kvo::model::BoardData &setup) = 0;
        // Loads the default project of a set-up after the unsaved-data question; true when it
        // was loaded.
        [[nodiscard]] virtual bool loadDefault(const QString &setupName) = 0;
        // Reports a loaded default project.
        virtual void updateStatusBar(kvo::model::BoardData &setup) = 0;

    protected:
        ~Window() = default;
    };

    // The window's widgets that show the board, and the module tree that a set-up changes.
    struct Widgets
    {
        QPushButton *wizardButton = nullptr; // scans when pressed; while disabled no arrival scans
        QLabel *boardLabel = nullptr;
        QList<QLabel *> portLabels; // one per serial device, in device order
        QTreeView *tree = nullptr;
        ModulesModel *modules = nullptr;
        QAction *discovery = nullptr; // the module a set-up may start at
        QAction *gpio = nullptr;      // modules a set-up may disable
        QAction *emvcoLoopback = nullptr;
    };

    BoardConnection(Window &window, Widgets widgets);

    // A serial port that arrives or leaves refreshes the port labels; one that arrives while the
    // wizard button is enabled also starts the scan.
    void watchSerialPorts();
    // The one port monitor of the process, which every window watches; null until a window
    // first watches the ports.
    [[nodiscard]] static const kvo::hip::SerialPortConnectionMonitor *portMonitor();
    // One entry per supported set-up in the "Load Defaults" menu, which chooseSetup() runs.
    void addSetupEntries(QMenu &menu);
    // Shows the serial ports of the devices; for a present port it may run the board scan.
    void updateComPortStatus();
    // The same, with the ports looked up on the thread pool, where the port watch lists them: a
    // run's start and end do not wait for the look-up. A later refresh or update supersedes it.
    void refreshComPortStatus();
    // Scans for boards with the connection wizard; without force only while no complete set-up
    // is known. Never nested: the scan's dialog holds a nested event loop, in which port
    // arrivals, port-status refreshes and the wizard button must not start a second scan.
    void runConnectionWizard(bool force);
    // The window only waits to close: refreshes and scans do nothing from now on.
    void stop();
    // A "Load Defaults" entry: makes the set-up current and loads its default project.
    void chooseSetup(const kvo::model::BoardData &setup);
    // What an application reported of the board.
    void showIdent(const QString &ident, const QString &details);
    // Reports a loaded default project in the status bar.
    void showDefaultsLoaded(const kvo::model::BoardData &setup);
    // A lost serial port: stops the running application and tells the user.
    void reportPortError(QSerialPort::SerialPortError error);
    // The system page, built when first shown: it gets the DC-DC rule of the set-up known then,
    // and of each set-up applied later.
    void setSystemView(SysConfigWidget &view);

private:
    // The port stored for each device the labels show, in their order; empty where none is.
    QStringList storedPorts() const;
    // The labels for the ports stored and whether each is present; may run the board scan.
    void showPortStatus(const QStringList &ports, const QList<bool> &present);
    // Makes the set-up current and remembers it as the one the user settled on for found. The
    // board label is left alone: it shows only a board that was found or reported.
    void settle(const kvo::model::BoardData &found, const kvo::model::BoardData &setup);
    // The set-up the user settled on for found when found was met before in this session: a
    // board that comes back is not offered again.
    std::optional<kvo::model::BoardData> settledFor(const kvo::model::BoardData &found) const;
    // The set-up's rules for the module tree and the DC-DC control; with showStartModule the
    // tree also moves to the set-up's first module, where it has one.
    void applySetupToModules(const kvo::model::BoardData &setup, bool showStartModule);

    Window &m_window;
    Widgets m_widgets;
    bool m_stopped = false;
    // Counts the port-status updates asked for; a look-up shows its result only while it is the newest.
    quint64 m_portStatusRequest = 0;
    // Each set-up found or chosen, with the set-up the user settled on for it (the offer's antenna).
    QList<std::pair<kvo::model::BoardData, kvo::model::BoardData>> m_knownSetups;
    // The DC-DC control as the board of the current set-up needs it, for a system page built
    // after the board was found. Empty while no board set-up was applied.
    std::optional<bool> m_dcDcConfigEnabled;
    QPointer<SysConfigWidget> m_systemView; // null until built
};

} // namespace kvo::ui

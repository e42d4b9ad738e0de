#pragma once

#include "app/BoardConnection.h"
#include "app/HostLog.h"
#include "app/ModuleViews.h"
#include "app/ProjectFiles.h"
#include "conv/DatModel.h"
#include "model/BoardData.h"

#include <QList>
#include <QMainWindow>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

class QAction;
class QFile;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QSettings;
class QTime;

namespace kvo::model {
class KvoConfig;
}

namespace kvo::ui {

class KvoWidget;
class MenuShortcutFilter;
class ModulesModel;
class PlatformUtils;
class QMeasurementWidget;
class ReceiverWidget;
class SigDetMeasurementWidget;
class SysConfigWidget;
class TxLpcdWidget;
class ViewScrollArea;
class Ui_MainWindow;

// The program's one top-level window: the module tree, the stack of module views, the board-link
// log, the tool bar and the status bar. Its project files, its board connection and its module
// views each have a class of their own, which the window's slots forward to. The product line's
// variant creates its own views, fills the tree and names the first view shown. GUI thread only.
class MainWindow : public QMainWindow, public ProjectFiles::Window, public BoardConnection::Window
{
    Q_OBJECT
    Q_PROPERTY(QString currentFile READ currentFile WRITE setCurrentFile NOTIFY currentFileChanged)
public:
    // Registers the resource bundles, parses the command line, starts reading the fonts and the
    // default project on a thread of their own, and builds the form, status bar and tool bar. No
    // view exists until loadView().
    explicit MainWindow(QWidget *parent);
    ~MainWindow() override;

    // The one window of the process, set by the entry point; null again once it is destroyed.
    static MainWindow *m_instance;
    // The resource path of the application and window icon.
    static QString iconPath();
    // Writes every message as one whole line to the debug file; installed for "output-file".
    // Any thread.
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // Registers the views, builds the one shown at start and the tree, makes the default project
    // current, then loads the files named on the command line; the serial-port status follows the
    // window's first paint. Every other view is built when it is first shown. Called once, after
    // construction. Without a default project the window reports it and closes itself from the
    // event loop.
    void loadView();
    // Hands the current configuration to the views; after every load of a configuration.
    void updateUiModel() override;
    // Shows the view registered for a module action; with select also makes its tree item current.
    void showApp(QAction *action, bool select);
    void addStackedWidget(QWidget *view);
    // Shows or hides the tree's first row ("System Configuration").
    void showTreeViewConfiguration(bool show) const;
    void setupHbrOption();
    void hbrVisibilityChanged(int state);
    // Installs ":/style.css" as the application's style sheet; a missing sheet leaves the style.
    void applyStyle();

public: // project files
    // As ProjectFiles does them.
    void loadFile(const QString &path) { m_projectFiles.loadFile(path); }
    [[nodiscard]] bool checkForUnsaved() { return m_projectFiles.checkForUnsaved(); }
    QString currentFile() const override { return m_currentFile; }
    void setCurrentFile(const QString &file) override;
    [[nodiscard]] bool saveCurrentFile() { return m_projectFiles.saveCurrentFile(); }
    void rememberDirOfFilename(const QString &path) { ProjectFiles::rememberDirOfFilename(path); }
    QStringList getFileList() const { return ProjectFiles::fileList(); }
    void setFileListMenuEntries() { m_projectFiles.setFileListMenuEntries(); }
    void addToFileList(const QString &path) { m_projectFiles.addToFileList(path); }

public: // what tests put in place of the file dialogs and the clock
    using DialogRunner = ProjectFiles::DialogRunner;
    void setDialogRunner(DialogRunner runner) { m_projectFiles.setDialogRunner(std::move(runner)); }
    using Clock = ProjectFiles::Clock;
    void setClock(Clock clock) { m_projectFiles.setClock(std::move(clock)); }

public: // board connection
    // The current set-up: the one the wizard found or a "Load Defaults" entry chose; empty while
    // no board is known.
    const kvo::model::BoardData &boardData() const override { return m_boardData; }
    void setBoardData(const kvo::model::BoardData &setup) override { m_boardData = setup; }
    // As ProjectFiles and BoardConnection do them; loadDefault() loads the current set-up's.
    [[nodiscard]] bool loadDefault(const QString &setupName) override
    {
        return m_projectFiles.loadDefault(setupName);
    }
    void loadDefault() { std::ignore = loadDefault(QString(m_boardData)); }
    void updateStatusBar(kvo::model::BoardData &setup) override
    {
        m_boardConnection->showDefaultsLoaded(setup);
    }
    void updateComPortStatus() { m_boardConnection->updateComPortStatus(); }
    void runConnectionWizard(bool force) { m_boardConnection->runConnectionWizard(force); }
    void serialPortError(QSerialPort::SerialPortError error) { m_boardConnection->reportPortError(error); }

public: // exports
    // As ProjectFiles does it.
    void writeDatFile(const QString &folder) { m_projectFiles.writeDatFile(folder); }
    // Writes the C files into the folder; true when the export failed, with the reason in errorText.
    [[nodiscard]] bool exportCFiles(const QString &folder, QString &errorText) override = 0;
    // What the C files name as their origin: tool version, time of the export, project file.
    kvo::conv::MetaData getMetaData() const { return m_projectFiles.metaData(); }

signals:
    void currentFileChanged(const QString &file);

public slots:
    void load() { m_projectFiles.open(); }
    void save() { m_projectFiles.save(); }
    void saveAs() { std::ignore = m_projectFiles.saveAs(); }
    void generateDatFile() { m_projectFiles.exportDat(); }
    void generateCFile() { m_projectFiles.exportC(); }
    void quitApp();
    void showHelp();
    void showAbout();
    void updateWindowTitle() override { setWindowTitle(ProjectFiles::windowTitle(m_currentFile)); }
    void moduleSelected(const QModelIndex &index, const QModelIndex &previousIndex);
    void logDataReceived(const QTime &time, const QString &source, const QString &data,
                         unsigned long long count)
    {
        m_hostLog->add(time, source, data, count, true);
    }
    void copyLogToClipboard() { m_hostLog->copyToClipboard(); }
    void clearLog() { m_hostLog->clear(this); }
    // Blinks the tree row of the module whose action is now named text. A view asks for it with
    // a signal of its own, which the line variant connects here.
    void blinkTreeViewItem(const QString &text);
    void updateBoardIdent(const QString &ident, const QString &details)
    {
        m_boardConnection->showIdent(ident, details);
    }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // One dropped project file is opened as Open does.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // The line registers its modules in the tree.
    virtual void setupModules() = 0;
    // Shows the line's first application view.
    virtual void showApp() = 0;

protected: // for the line variant
    // The views both lines have. The line places each in its table (moduleViews()) where its
    // tree shows it; loadView() adds those it did not place, outside the tree.
    enum class CommonView { SystemConfiguration, Lpcd, QMeasurement, ReceiverAB, SignalDetector };
    [[nodiscard]] ModuleViews::Row commonView(CommonView view, ModuleViews::TreePlace place);
    // The table of the module views.
    ModuleViews &moduleViews() { return *m_moduleViews; }
    // Builds every view not yet shown, as if each had been opened.
    void buildPendingViews() { m_moduleViews->buildAll(); }

    std::unique_ptr<Ui_MainWindow> m_ui;
    ModuleViews::ActionViews m_actionViews; // the view each module action shows
    std::vector<KvoWidget *> m_hbrViews;    // views with high-bit-rate rows, in order
    ModulesModel *m_modulesModel = nullptr; // the module tree's model; a child of the window

protected: // for ProjectFiles and BoardConnection
    QMenu &recentFilesMenu() override;
    QMainWindow &mainWindow() override { return *this; }

protected: // platform services
    // Those the online help asks; a variant may supply its own.
    virtual std::unique_ptr<PlatformUtils> platformUtils() const;

private:
    void parseCmdLineArgs();
    void setupActions();
    void onMeasurementRunningChanged(QObject *running);
    // A line of a burst that the log would push out at once: only the debug output takes it.
    void logDataOverflowed(const QTime &time, const QString &source, const QString &data,
                           unsigned long long count)
    {
        m_hostLog->add(time, source, data, count, false);
    }

    QPushButton *m_connectionWizardButton = nullptr;
    ViewScrollArea *m_viewScrollArea = nullptr; // holds the view stack
    // The common views; null until built.
    SysConfigWidget *m_sysConfigWidget = nullptr;
    TxLpcdWidget *m_txLpcdWidget = nullptr;
    ReceiverWidget *m_receiverWidget = nullptr;
    QMeasurementWidget *m_qMeasurementWidget = nullptr;
    SigDetMeasurementWidget *m_sigDetMeasurementWidget = nullptr;
    QString m_currentFile;
    kvo::model::BoardData m_boardData; // the current set-up; empty until a board is found
    QList<QLabel *> m_comPortLabels;   // one per serial device, in device order
    QLabel *m_boardTypeLabel = nullptr;
    bool m_hipLogEnabled = false;
    std::unique_ptr<HostLog> m_hostLog; // the log dock's list and buttons
    bool m_fullScreenRequested = false;
    bool m_layoutRestored = false;            // the docks as the user left them at the last close
    bool m_shownBefore = false;               // the first show fits the window to its screen
    QStringList m_filesToLoad;                // named on the command line; loaded once the views exist
    bool m_portStatusAfterFirstPaint = false; // loadView() has run; the window is not yet painted
    ProjectFiles m_projectFiles;
    std::unique_ptr<BoardConnection> m_boardConnection;  // made with the status bar
    std::unique_ptr<ModuleViews> m_moduleViews;          // builds and binds the views of the stack
    std::unique_ptr<MenuShortcutFilter> m_fileShortcuts; // made with the form
    // Reaches the disk from the event loop, so that no write holds up the start; the other
    // settings stores of the process see its values at once.
    QSettings *m_settings = nullptr;
    // The start's default project, read with the fonts during construction; taken by loadView().
    std::future<std::unique_ptr<kvo::model::KvoConfig>> m_startDefaults;

    static std::unique_ptr<QFile> m_logFile; // the debug file; guarded by DebugFile's mutex
};

} // namespace kvo::ui

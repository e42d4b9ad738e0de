#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/CommandLine.h"
#include "app/DebugFile.h"
#include "app/MenuShortcutFilter.h"
#include "app/ModulesModel.h"
#include "app/PlatformUtils.h"
#include "app/TreeViewWithBlinking.h"
#include "app/ViewScrollArea.h"
#include "app/onlinehelp.h"
#include "app/windowfit.h"
#include "apps/Cache.h"
#include "config/assetsbundle.h"
#include "config/boardsetups.h"
#include "config/settingskeys.h"
#include "hip/CommNotifier.h"
#include "model/AppModel.h"
#include "model/BoardIdent.h"
#include "model/KvoConfig.h"
#include "model/databundle.h"
#include "model/version.h"
#include "ui/KvoWidget.h"
#include "ui/editors/ReceiverWidget.h"
#include "ui/editors/SysConfigWidget.h"
#include "ui/editors/TxLpcdWidget.h"
#include "ui/logging.h"
#include "ui/views/QMeasurementWidget.h"
#include "ui/views/SigDetMeasurementWidget.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include <cstddef>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

// Q_INIT_RESOURCE declares the bundle's registration function, which lives in the global
// namespace, so the macro must be used outside any namespace.
static void registerStyleBundle()
{
    Q_INIT_RESOURCE(style);
}

namespace kvo::ui {

namespace {

using kvo::model::AppModel;

constexpr bool HBR_SHOWN_BY_DEFAULT = true;

} // namespace

MainWindow *MainWindow::m_instance = nullptr;
std::unique_ptr<QFile> MainWindow::m_logFile;

QString MainWindow::iconPath()
{
    return QStringLiteral(":%1/icon_%2.png")
        .arg(version::TARSOLA_COMPANY_SHORTNAME.toLower(), version::DiversityNames.value(version::MOX));
}

void MainWindow::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    DebugFile::append(m_logFile, qFormatLogMessage(type, context, message));
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui_MainWindow>())
    , m_modulesModel(new ModulesModel(this))
    , m_projectFiles(*this)
    , m_settings(new QSettings(this))
{
    kvo::config::initAssetsBundle();
    kvo::model::initDataBundle();
    static const bool styleRegistered = (registerStyleBundle(), true);
    Q_UNUSED(styleRegistered);
    // First: an unknown option ends the process here, before a thread of the start runs.
    parseCmdLineArgs();
    // Work the start needs later is done meanwhile on a thread of its own: reading the system's
    // font configuration, which the form's first text waits for, then the default project of the
    // start (no board set-up is known yet), which loadView() makes current.
    m_startDefaults = std::async(std::launch::async, [owner = thread()] {
        std::ignore = QFontDatabase::families();
        return AppModel::readDefaultConfiguration(QString(), owner);
    });
    applyStyle();
    m_ui->setupUi(this);
    // A view taller or wider than the window scrolls in it, and only that view.
    m_viewScrollArea = new ViewScrollArea(m_ui->centralwidget);
    delete m_ui->gridLayout->replaceWidget(m_ui->stackedWidget, m_viewScrollArea);
    m_viewScrollArea->setStack(*m_ui->stackedWidget);
    m_moduleViews = std::make_unique<ModuleViews>(*m_ui->stackedWidget, m_actionViews, m_hbrViews);
    setAcceptDrops(true);
    m_hostLog = std::make_unique<HostLog>(*m_ui->dockWidgetLog, *m_ui->listViewLog, *m_ui->statusBar,
                                          m_hipLogEnabled);

    QStatusBar *bar = m_ui->statusBar;
    bar->addPermanentWidget(new QLabel(QStringLiteral("Evalboard type:"), this));
    m_boardTypeLabel = new QLabel(tr("<unknown>"), this);
    bar->addPermanentWidget(m_boardTypeLabel);
    connect(kvo::model::BoardIdent::instance(), &kvo::model::BoardIdent::updateBoardIdent, this,
            &MainWindow::updateBoardIdent);
    bar->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; };"));
    bar->setMaximumHeight(34);
    bar->addPermanentWidget(new QLabel(tr("COM port:"), this));
    for (qsizetype i = 0; i < kvo::config::getSerialDeviceNames().size(); ++i) {
        auto *label = new QLabel(this);
        bar->addPermanentWidget(label);
        m_comPortLabels.append(label);
    }
    m_connectionWizardButton = new QPushButton(this);
    m_boardConnection = std::make_unique<BoardConnection>(
        *this, BoardConnection::Widgets{.wizardButton = m_connectionWizardButton,
                                        .boardLabel = m_boardTypeLabel,
                                        .portLabels = m_comPortLabels,
                                        .tree = m_ui->modulesTreeView,
                                        .modules = m_modulesModel,
                                        .discovery = m_ui->actionDiscovery,
                                        .gpio = m_ui->actionGpio,
                                        .emvcoLoopback = m_ui->actionEMVCo_Loopback});

    AppModel *model = AppModel::instance();
    // A run's start and end are the user's Start and Stop: the port look-up does not hold them up.
    connect(model, &AppModel::measurementRunningChanged, this,
            [this] { m_boardConnection->refreshComPortStatus(); });
    // The start has set it for the application, which the window then shows; decoding it again
    // would only lengthen the start.
    if (QApplication::windowIcon().isNull())
        setWindowIcon(QIcon(iconPath()));
    updateWindowTitle();

    m_ui->actionLoad->setShortcut(QKeySequence::Open);
    m_ui->actionSave->setShortcut(QKeySequence::Save);
    m_ui->actionQuit->setShortcut(QKeySequence::Quit);
    // The File menu's shortcuts win over the keys a text field of this window claims for itself.
    m_fileShortcuts = std::make_unique<MenuShortcutFilter>(*m_ui->menuFile, *this);
    connect(m_ui->actionQuit, &QAction::triggered, this, &MainWindow::quitApp);
    connect(this, &MainWindow::currentFileChanged, this, &MainWindow::updateWindowTitle);
    connect(model, &AppModel::measurementRunningChanged, this, &MainWindow::onMeasurementRunningChanged);
    // Lines a burst pushes past what the log keeps are no rows here, but the debug output takes
    // every line; without it they never need to wait for this thread.
    kvo::hip::CommNotifier::getNotifier()->setBacklogLimit(std::size_t(m_hostLog->capacity()));
    connect(kvo::hip::CommNotifier::getNotifier(), &kvo::hip::CommNotifier::logDataReceived, this,
            &MainWindow::logDataReceived);
    if (m_hipLogEnabled) {
        connect(kvo::hip::CommNotifier::getNotifier(), &kvo::hip::CommNotifier::logDataOverflowed, this,
                &MainWindow::logDataOverflowed);
    }
    connect(kvo::hip::CommNotifier::getNotifier(), &kvo::hip::CommNotifier::serialPortErrorDetected, this,
            &MainWindow::serialPortError);

    // Docked already as the form builds them; docking again would lay the window out for nothing.
    for (QDockWidget *dock : {m_ui->modulesDockWidget, m_ui->dockWidgetLog}) {
        if (dock->isFloating())
            dock->setFloating(false);
    }
    QSettings settings;
    connect(m_ui->pushButtonCopyLog, &QPushButton::pressed, this, &MainWindow::copyLogToClipboard);
    connect(m_ui->pushButtonClearLog, &QPushButton::pressed, this, &MainWindow::clearLog);
    setFileListMenuEntries();

    m_connectionWizardButton->setStyleSheet(QStringLiteral("QPushButton { background: palette(light); }"));
    m_connectionWizardButton->setIcon(QIcon(QStringLiteral(":/cable_24px.svg")));
    m_connectionWizardButton->setToolTip(tr("Press to open connection wizard dialog"));
    m_ui->toolBar->addWidget(m_connectionWizardButton);

    const QString extension = version::TARSOLA_CFGFILE_EXT;
    m_ui->actionLoad->setToolTip(tr("Load .%1 configuration file").arg(extension));
    m_ui->actionSave->setToolTip(tr("Save .%1 configuration file").arg(extension));
    m_ui->actionSaveAs->setToolTip(tr("Save as .%1 configuration file").arg(extension));

    auto *fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), this);
    fullScreen->setContext(Qt::ApplicationShortcut);
    connect(fullScreen, &QShortcut::activated, this,
            [this] { isFullScreen() ? showNormal() : showFullScreen(); });

    if (settings.contains(kvo::config::MAIN_WINDOW_GEOMETRY_KEY))
        std::ignore = restoreGeometry(settings.value(kvo::config::MAIN_WINDOW_GEOMETRY_KEY).toByteArray());
    if (settings.contains(kvo::config::MAIN_WINDOW_STATE_KEY))
        m_layoutRestored = restoreState(settings.value(kvo::config::MAIN_WINDOW_STATE_KEY).toByteArray(), 0);
    // Whether the log is shown is the Logging check's, stored when the user switches it (not when
    // the dock goes with the closing window). It is applied after the stored window state, which
    // holds the dock's visibility too, so that the two cannot disagree.
    const bool logShown = settings.value(kvo::config::LOG_SHOW_WINDOW, false).toBool();
    m_ui->actionToggleLogging->setChecked(logShown);
    m_ui->dockWidgetLog->setVisible(logShown);
    connect(m_ui->actionToggleLogging, &QAction::toggled, this,
            [](bool shown) { QSettings().setValue(kvo::config::LOG_SHOW_WINDOW, shown); });
    // After the stored geometry, which would otherwise undo it; show() then shows it.
    if (m_fullScreenRequested)
        setWindowState(windowState() | Qt::WindowFullScreen);

    // The monitor's first scan of the system's ports need not hold up the window.
    QTimer::singleShot(0, this, [this] { m_boardConnection->watchSerialPorts(); });
}

MainWindow::~MainWindow()
{
    // The views go after this body, with the form: a view that ends its run then clears the
    // running view and may report the board, which must not reach this half-destroyed window.
    disconnect(AppModel::instance(), nullptr, this, nullptr);
    // Likewise a field that commits its typed value as it goes, which marks the project unsaved.
    if (kvo::model::KvoConfig *config = AppModel::instance()->configuration())
        disconnect(config, nullptr, this, nullptr);
    disconnect(kvo::model::BoardIdent::instance(), nullptr, this, nullptr);
    disconnect(kvo::hip::CommNotifier::getNotifier(), nullptr, this, nullptr);
    kvo::hip::CommNotifier::getNotifier()->setBacklogLimit(std::numeric_limits<std::size_t>::max());
    QSettings().sync();
    if (m_instance == this)
        m_instance = nullptr;
}

void MainWindow::parseCmdLineArgs()
{
    const CommandLine commandLine(QCoreApplication::arguments(),
                                  QSettings().value(kvo::config::ARGS_KEY).toStringList());
    m_filesToLoad = commandLine.files();
    m_hipLogEnabled = commandLine.hipLogEnabled();
    m_fullScreenRequested = commandLine.fullScreen();
    if (const std::optional<QString> &name = commandLine.outputFile()) {
        if (DebugFile::open(m_logFile, *name))
            qInstallMessageHandler(&MainWindow::messageHandler);
    } else if (!commandLine.withDebug()) {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    }
    if (const std::optional<QString> &datFile = commandLine.forcedDatFile())
        KvoWidget::setForcedExternalDatFile(*datFile);
    commandLine.reportStoredArguments();
}

void MainWindow::loadView()
{
    // The line has placed in its table the common views its tree shows.
    for (const CommonView view : {CommonView::SystemConfiguration, CommonView::Lpcd, CommonView::QMeasurement,
                                  CommonView::ReceiverAB, CommonView::SignalDetector}) {
        ModuleViews::Row row = commonView(view, ModuleViews::TreePlace::None);
        if (!m_moduleViews->has(row.action))
            m_moduleViews->add(std::move(row));
    }

    setupModules();
    setupActions();

    QTreeView *tree = m_ui->modulesTreeView;
    tree->setModel(m_modulesModel);
    tree->expandAll();
    tree->setItemsExpandable(false);
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::moduleSelected);
    // The Type A/B action starts checked (form), and showApp() below shows the line's first view
    // in its place, so the receiver page is not built for it.
    tree->selectionModel()->select(m_modulesModel->index(m_ui->actionReceiver, QModelIndex()),
                                   QItemSelectionModel::Select);

    // Read during construction: no board set-up is known before the scan at the end of this.
    std::unique_ptr<kvo::model::KvoConfig> defaults = m_startDefaults.get();
    if (!defaults) {
        // No board scan for a window that is about to close, also not for a port arriving now.
        m_connectionWizardButton->setEnabled(false);
        m_boardConnection->stop();
        QMessageBox::warning(this, tr("No default configuration"),
                             tr("Unable to load the default configuration."), QMessageBox::Ok);
        QTimer::singleShot(0, this, [this] { close(); });
        showTreeViewConfiguration(true);
        setupHbrOption();
        return;
    }
    AppModel::instance()->setConfiguration(std::move(defaults));
    updateUiModel();
    showApp();
    showTreeViewConfiguration(true);
    // A stored layout keeps the width the user gave the dock.
    if (!m_layoutRestored) {
        fitDockToTree(*this, *m_ui->modulesDockWidget, *m_ui->modulesTreeView);
        // The views first: the log opens at its smallest height, which the user may change.
        resizeDocks({m_ui->dockWidgetLog}, {m_ui->dockWidgetLog->minimumSizeHint().height()}, Qt::Vertical);
    }
    setupHbrOption();
    // Only now: the default project no longer replaces them, and the views exist to show them.
    for (const QString &file : std::exchange(m_filesToLoad, {}))
        loadFile(file);
    // The port status may scan for boards, which the window's first paint does not wait for.
    m_portStatusAfterFirstPaint = true;
}

ModuleViews::Row MainWindow::commonView(CommonView view, ModuleViews::TreePlace place)
{
    using Row = ModuleViews::Row;
    switch (view) {
    case CommonView::SystemConfiguration:
        return Row{.action = m_ui->actionSysConfig,
                   .place = place,
                   .build =
                       [this](QWidget *stack) {
                           m_sysConfigWidget = new SysConfigWidget(stack);
                           m_boardConnection->setSystemView(*m_sysConfigWidget);
                           return m_sysConfigWidget;
                       },
                   .bind = [this](kvo::model::KvoConfig &config) { m_sysConfigWidget->setConfig(&config); }};
    case CommonView::Lpcd:
        return Row{.action = m_ui->actionLPCDSettings,
                   .place = place,
                   .build = [this](QWidget *stack) { return m_txLpcdWidget = new TxLpcdWidget(stack); },
                   .bind =
                       [this](kvo::model::KvoConfig &config) {
                           m_txLpcdWidget->setSetting(config.txLpcd(), config.waveAmplitudes());
                       }};
    case CommonView::QMeasurement:
        return Row{.action = m_ui->actionQMeasurement, .place = place, .build = [this](QWidget *stack) {
                       return m_qMeasurementWidget = new QMeasurementWidget(stack);
                   }};
    case CommonView::ReceiverAB:
        return Row{.action = m_ui->actionReceiver,
                   .place = place,
                   .build = [this](QWidget *stack) { return m_receiverWidget = new ReceiverWidget(stack); },
                   .highBitRate = true};
    case CommonView::SignalDetector:
        return Row{.action = m_ui->actionSigDet,
                   .place = place,
                   .build =
                       [this](QWidget *stack) {
                           return m_sigDetMeasurementWidget = new SigDetMeasurementWidget(stack);
                       },
                   .highBitRate = true};
    }
    return {};
}

void MainWindow::setupActions()
{
    m_ui->actionGenerate->setVisible(false);
    // The common views are in the action map since loadView() added them to the table.

    connect(m_ui->actionLoad, &QAction::triggered, this, &MainWindow::load);
    connect(m_ui->actionSave, &QAction::triggered, this, &MainWindow::save);
    connect(m_ui->actionSaveAs, &QAction::triggered, this, &MainWindow::saveAs);
    connect(m_ui->actionGenerate_C, &QAction::triggered, this, &MainWindow::generateCFile);
    connect(m_ui->actionGenerate, &QAction::triggered, this, &MainWindow::generateDatFile);
    connect(m_ui->actionHelp, &QAction::triggered, this, &MainWindow::showHelp);
    connect(m_ui->actionAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(m_ui->actionAbout_Qt, &QAction::triggered, this, [this] { QMessageBox::aboutQt(this); });
    connect(m_ui->actionReceiver, &QAction::triggered, this,
            [this] { showApp(m_ui->actionReceiver, false); });

    const std::vector<kvo::config::SetupEntry> &setups = kvo::config::supportedSetups();
    if (setups.size() <= 1) {
        connect(m_ui->actionLoadDefault, &QAction::triggered, this, qOverload<>(&MainWindow::loadDefault));
        m_ui->menuFile->removeAction(m_ui->menuLoad_Defaults->menuAction());
    } else {
        m_boardConnection->addSetupEntries(*m_ui->menuLoad_Defaults);
        m_ui->menuFile->removeAction(m_ui->actionLoadDefault);
    }

    for (const auto &[action, view] : m_actionViews) {
        connect(action, &QAction::triggered, this, [this, action = action] { showApp(action, false); });
    }
}

void MainWindow::updateUiModel()
{
    kvo::model::KvoConfig *config = AppModel::instance()->configuration();
    // A view still pending is bound when it is built. Binding leaves the unsaved mark as the load
    // set it: a project that reading changed stays marked, so that the user is asked to save it.
    m_moduleViews->bind(*config);
    kvo::apps::Cache::instance()->attachCacheUpdaters(config);
    connect(config, &kvo::model::KvoConfig::updatedChanged, this, &MainWindow::updateWindowTitle,
            Qt::UniqueConnection);
    // The new configuration's flag may equal the old one's, so no change signal tells the title.
    updateWindowTitle();
}

void MainWindow::showApp(QAction *action, bool select)
{
    if (select) {
        m_ui->modulesTreeView->selectionModel()->setCurrentIndex(m_modulesModel->index(action, QModelIndex()),
                                                                 QItemSelectionModel::ClearAndSelect);
    }
    const auto view = m_actionViews.find(action);
    if (view == m_actionViews.end()) {
        qCWarning(lcUi) << "No view is registered for the module" << (action ? action->text() : QString());
        return;
    }
    m_ui->stackedWidget->setCurrentWidget(m_moduleViews->built(view->second));
    action->setChecked(true);
}

bool MainWindow::event(QEvent *event)
{
    // Only now is the screen known that the window is shown on. A stored size and place are the
    // user's as far as the screen still holds them: a screen smaller than the one they were stored
    // on would hide the status bar.
    if (event->type() == QEvent::Show && !std::exchange(m_shownBefore, true))
        fitToScreen(*this);
    // The window's first paint is its appearance; the port status follows from the event loop.
    if (event->type() == QEvent::Paint && std::exchange(m_portStatusAfterFirstPaint, false))
        QTimer::singleShot(0, this, &MainWindow::updateComPortStatus);
    return QMainWindow::event(event);
}

void MainWindow::moduleSelected(const QModelIndex &index, const QModelIndex &)
{
    if (!index.isValid())
        return;
    // A group stands for its first leaf.
    QModelIndex leaf = index;
    while (m_modulesModel->hasChildren(leaf))
        leaf = m_modulesModel->index(0, 0, leaf);
    if (QAction *action = m_modulesModel->action(leaf))
        action->trigger();
}

void MainWindow::addStackedWidget(QWidget *view)
{
    m_ui->stackedWidget->addWidget(view);
}

void MainWindow::showTreeViewConfiguration(bool show) const
{
    m_ui->modulesTreeView->setRowHidden(0, QModelIndex(), !show);
}

void MainWindow::setupHbrOption()
{
    // The signal-detector and Type A/B views register themselves when they are built.
    m_ui->toolBar->addSeparator();
    auto *showHbr = new QCheckBox(QStringLiteral("Show High Baudrates"), this);
    m_ui->toolBar->addWidget(showHbr);
    showHbr->setChecked(m_settings->value(kvo::config::HBR_SHOW_SETTINGS, HBR_SHOWN_BY_DEFAULT).toBool());
    connect(showHbr, &QCheckBox::stateChanged, this, &MainWindow::hbrVisibilityChanged);
    hbrVisibilityChanged(showHbr->checkState());
}

void MainWindow::hbrVisibilityChanged(int state)
{
    const bool visible = state == Qt::Checked;
    // Only a change is stored: at start the stored choice is applied, and writing it back would
    // put a settings-file write in front of the window's first appearance.
    if (m_settings->value(kvo::config::HBR_SHOW_SETTINGS, HBR_SHOWN_BY_DEFAULT).toBool() != visible)
        m_settings->setValue(kvo::config::HBR_SHOW_SETTINGS, visible);
    m_moduleViews->setHighBitRatesVisible(visible);
}

void MainWindow::applyStyle()
{
    QFile style(QStringLiteral(":/style.css"));
    if (!style.open(QIODevice::ReadOnly)) {
        qCWarning(lcUi) << Q_FUNC_INFO << "Can't load style file" << style.fileName();
        return;
    }
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    qApp->style()->polish(qApp);
}

void MainWindow::quitApp()
{
    // Closing asks the unsaved-data question once, stores the geometry and deletes the window,
    // which stops running applications; the last window closed ends the event loop.
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!checkForUnsaved()) {
        event->ignore();
        return;
    }
    QSettings settings;
    settings.setValue(kvo::config::MAIN_WINDOW_GEOMETRY_KEY, saveGeometry());
    settings.setValue(kvo::config::MAIN_WINDOW_STATE_KEY, saveState(0));
    QMainWindow::closeEvent(event);
}

void MainWindow::onMeasurementRunningChanged(QObject *running)
{
    const bool idle = running == nullptr;
    m_ui->modulesTreeView->setEnabled(idle);
    m_ui->toolBar->setEnabled(idle);
    m_ui->menubar->setEnabled(idle);
    m_connectionWizardButton->setEnabled(idle);
}

void MainWindow::setCurrentFile(const QString &file)
{
    if (file == m_currentFile)
        return;
    m_currentFile = file;
    emit currentFileChanged(file);
}

void MainWindow::blinkTreeViewItem(const QString &text)
{
    m_ui->modulesTreeView->blink(m_modulesModel->index(text, QModelIndex()));
}

QMenu &MainWindow::recentFilesMenu()
{
    return *m_ui->menuRecent_Files;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (ProjectFiles::acceptsDrop(*event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    m_projectFiles.drop(*event->mimeData());
}

std::unique_ptr<PlatformUtils> MainWindow::platformUtils() const
{
    return createPlatformUtils();
}

void MainWindow::showHelp()
{
    showManual(this, *platformUtils());
}

void MainWindow::showAbout()
{
    AboutDialog about(windowTitle(), this);
    about.exec();
}

} // namespace kvo::ui

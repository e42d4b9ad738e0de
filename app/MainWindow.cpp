#include "app/MainWindow.h"

#include "app/LogModel.h"
#include "app/ModulesModel.h"
#include "app/PlatformUtils.h"
#include "app/onlinehelp.h"
#include "apps/Cache.h"
#include "config/assetsbundle.h"
#include "config/boardsetups.h"
#include "config/portsettings.h"
#include "config/settingskeys.h"
#include "hip/CommNotifier.h"
#include "hip/SerialPortConnectionMonitor.h"
#include "model/AppModel.h"
#include "model/BoardIdent.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/KvoRfDatWriter.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"
#include "model/pathutils.h"
#include "model/version.h"
#include "ui/AboutDialog.h"
#include "ui/KvoWidget.h"
#include "ui/LoadDefaultDialog.h"
#include "ui/QMeasurementWidget.h"
#include "ui/ReceiverWidget.h"
#include "ui/SigDetMeasurementWidget.h"
#include "ui/SysConfigWidget.h"
#include "ui/TreeViewWithBlinking.h"
#include "ui/TxLpcdWidget.h"
#include "ui/logging.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <mutex>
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

// True while a board scan runs: its dialog holds a nested event loop, in which port arrivals,
// port-status refreshes and the wizard button must not start a second scan.
bool s_wizardRunning = false;

constexpr int LOG_MESSAGE_MS = 2000; // how long the log buttons' status-bar messages stay

// Serialises the debug-file writes of all threads, and the replacement of the file.
std::mutex &logFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString lineName()
{
    return version::DiversityNames.value(version::THIS_DIVERSITY);
}

// The recent-files list keeps this many of the newest files.
constexpr qsizetype MAX_RECENT_FILES = 10;
// How long the status bar tells where the C files went.
constexpr int EXPORTED_MESSAGE_MS = 5000;
// How long the status bar tells that the port was lost.
constexpr int PORT_ERROR_MESSAGE_MS = 3000;
// Lines of a message box up to this many average characters stay whole.
constexpr int READABLE_LINE_CHARACTERS = 120;

QString recentFilesKey()
{
    return kvo::config::LAST_USED_FILELIST_KEY + lineName();
}

// The stored recent files, newest first, without the empty parts a hand-edited value may hold.
QStringList storedFileList()
{
    return QSettings().value(recentFilesKey()).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString lastUsedDir()
{
    return QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString();
}

// The form of a folder handed to the writers; the folder itself where it has no other form.
QString accessibleFolder(const QString &folder)
{
    const QString accessible = kvo::model::makePathAccessible(folder);
    return accessible.isEmpty() ? folder : accessible;
}

// A message box is only as wide as its widest unbreakable line, and wraps longer lines into a
// narrow column. A spacer as wide as its widest line, up to READABLE_LINE_CHARACTERS, keeps the
// lines whole where they fit.
void widenToRead(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label || grid->indexOf(label) < 0)
        return;
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const QString &line : (box.text() + QLatin1Char('\n') + box.informativeText()).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A little more than the line itself: a label wraps a line that fills it to the last pixel.
    const int width =
        std::min(widest + metrics.averageCharWidth(), metrics.averageCharWidth() * READABLE_LINE_CHARACTERS);
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), column, 1,
                  columnSpan);
}

QStringList execDialog(QFileDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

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
    const QByteArray line = (qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toUtf8();
    const std::lock_guard lock(logFileMutex());
    if (!m_logFile)
        return;
    m_logFile->write(line);
    m_logFile->flush(); // the file stays complete when the program ends abnormally
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui_MainWindow>())
    , m_modulesModel(new ModulesModel(this))
    , m_runDialog(&execDialog)
    , m_clock(&QDateTime::currentDateTime)
    , m_settings(new QSettings(this))
{
    kvo::config::initAssetsBundle();
    kvo::model::initDataBundle();
    static const bool styleRegistered = (registerStyleBundle(), true);
    Q_UNUSED(styleRegistered);
    applyStyle();
    m_ui->setupUi(this);
    setAcceptDrops(true);
    parseCmdLineArgs();
    m_logModel = new LogModel(m_ui->listViewLog);
    m_ui->listViewLog->setModel(m_logModel);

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

    AppModel *model = AppModel::instance();
    connect(model, &AppModel::measurementRunningChanged, this, &MainWindow::updateComPortStatus);
    setWindowIcon(QIcon(iconPath()));
    updateWindowTitle();

    m_ui->actionLoad->setShortcut(QKeySequence::Open);
    m_ui->actionSave->setShortcut(QKeySequence::Save);
    m_ui->actionQuit->setShortcut(QKeySequence::Quit);
    connect(m_ui->actionQuit, &QAction::triggered, this, &MainWindow::quitApp);
    connect(this, &MainWindow::currentFileChanged, this, &MainWindow::updateWindowTitle);
    connect(model, &AppModel::measurementRunningChanged, this, &MainWindow::onMeasurementRunningChanged);
    // Lines a burst pushes past what the log keeps never need to wait for this thread.
    kvo::hip::CommNotifier::getNotifier()->setBacklogLimit(std::size_t(m_logModel->capacity()));
    connect(kvo::hip::CommNotifier::getNotifier(), &kvo::hip::CommNotifier::logDataReceived, this,
            &MainWindow::logDataReceived);
    connect(kvo::hip::CommNotifier::getNotifier(), &kvo::hip::CommNotifier::serialPortErrorDetected, this,
            &MainWindow::serialPortError);

    m_ui->modulesDockWidget->setFloating(false);
    m_ui->dockWidgetLog->setFloating(false);
    QSettings settings;
    connect(m_ui->pushButtonCopyLog, &QPushButton::pressed, this, &MainWindow::copyLogToClipboard);
    connect(m_ui->pushButtonClearLog, &QPushButton::pressed, this, &MainWindow::clearLog);
    setFileListMenuEntries();

    m_connectionWizardButton = new QPushButton(this);
    m_connectionWizardButton->setStyleSheet(QStringLiteral("QPushButton { background: palette(light); }"));
    m_connectionWizardButton->setIcon(QIcon(QStringLiteral(":/cable_24px.svg")));
    m_connectionWizardButton->setToolTip(tr("Press to open connection wizard dialog"));
    connect(m_connectionWizardButton, &QPushButton::pressed, this, [this] { runConnectionWizard(true); });
    m_ui->toolBar->addWidget(m_connectionWizardButton);

    const QString extension = version::TARSOLA_CFGFILE_EXT;
    m_ui->actionLoad->setToolTip(tr("Load .%1 configuration file").arg(extension));
    m_ui->actionSave->setToolTip(tr("Save .%1 configuration file").arg(extension));
    m_ui->actionSaveAs->setToolTip(tr("Save as .%1 configuration file").arg(extension));

    auto *fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), this);
    fullScreen->setContext(Qt::ApplicationShortcut);
    connect(fullScreen, &QShortcut::activated, this, [this] { isFullScreen() ? showNormal() : showFullScreen(); });

    if (settings.contains(kvo::config::MAIN_WINDOW_GEOMETRY_KEY))
        restoreGeometry(settings.value(kvo::config::MAIN_WINDOW_GEOMETRY_KEY).toByteArray());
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
    QTimer::singleShot(0, this, &MainWindow::watchSerialPorts);
}

void MainWindow::watchSerialPorts()
{
    // One monitor for the process: it has no owner and lives until the process ends.
    static auto *const monitor = new kvo::hip::SerialPortConnectionMonitor();
    connect(monitor, &kvo::hip::SerialPortConnectionMonitor::onConnection, this, [this] {
        if (m_connectionWizardButton->isEnabled())
            runConnectionWizard(false);
    });
    connect(monitor, &kvo::hip::SerialPortConnectionMonitor::onDisconnection, this,
            &MainWindow::updateComPortStatus);
}

MainWindow::~MainWindow()
{
    // The views go after this body, with the form: a view that ends its run then clears the
    // running view and may report the board, which must not reach this half-destroyed window.
    disconnect(AppModel::instance(), nullptr, this, nullptr);
    disconnect(kvo::model::BoardIdent::instance(), nullptr, this, nullptr);
    disconnect(kvo::hip::CommNotifier::getNotifier(), nullptr, this, nullptr);
    kvo::hip::CommNotifier::getNotifier()->setBacklogLimit(std::numeric_limits<std::size_t>::max());
    QSettings().sync();
    if (m_instance == this)
        m_instance = nullptr;
}

void MainWindow::parseCmdLineArgs()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(version::TARSOLA_PRODUCT_NAME);
    const QCommandLineOption outputFile({QStringLiteral("o"), QStringLiteral("output-file")},
                                        tr("write debug output information into a file"), QStringLiteral("debugFile"));
    const QCommandLineOption withDebug({QStringLiteral("w"), QStringLiteral("with-debug")},
                                       tr("output of debug informations"));
    const QCommandLineOption hipLog({QStringLiteral("e"), QStringLiteral("enable-hip-log")},
                                    tr("write HIP messages into debug file"));
    const QCommandLineOption fullScreen({QStringLiteral("f"), QStringLiteral("fullscreen")},
                                        tr("set application to full screen"));
    const QCommandLineOption useDat(QStringLiteral("use-dat"), tr("use the given .dat file"),
                                    QStringLiteral("forcedDatFile"));
    parser.addOptions({outputFile, withDebug, hipLog, fullScreen, useDat});

    // The real command line must hold on its own: its errors end the program as the parser does.
    const QStringList ownArgs = QCoreApplication::arguments();
    if (!parser.parse(ownArgs))
        parser.process(ownArgs);

    // A stored argument the parser refuses is left out, so that a bad setting cannot lock the
    // user out of the tool. A value option takes the stored entry after it as its value.
    const QStringList stored = QSettings().value(kvo::config::ARGS_KEY).toStringList();
    QStringList accepted;
    QStringList applied;
    QStringList ignored;
    for (qsizetype i = 0; i < stored.size();) {
        const QStringList one = stored.mid(i, 1);
        if (parser.parse(ownArgs + accepted + one)) {
            accepted += one;
            applied.append(one.join(QLatin1Char(' ')));
            ++i;
            continue;
        }
        const QString reason = parser.errorText();
        const QStringList two = stored.mid(i, 2);
        if (two.size() == 2 && parser.parse(ownArgs + accepted + two)) {
            accepted += two;
            applied.append(two.join(QLatin1Char(' ')));
            i += 2;
            continue;
        }
        ignored.append(QStringLiteral("%1 (%2)").arg(stored.at(i), reason));
        ++i;
    }
    std::ignore = parser.parse(ownArgs + accepted); // succeeds: built from lists that did

    for (QString file : parser.positionalArguments()) {
        file.replace(QLatin1Char('\\'), QLatin1Char('/'));
        m_filesToLoad.append(QFileInfo(file).absoluteFilePath());
    }
    m_hipLogEnabled = parser.isSet(hipLog);
    m_fullScreenRequested = parser.isSet(fullScreen);

    if (parser.isSet(outputFile)) {
        const QString name = parser.value(outputFile);
        auto file = std::make_unique<QFile>(name);
        if (file->open(QIODevice::Append | QIODevice::Text)) {
            {
                const std::lock_guard lock(logFileMutex());
                m_logFile = std::move(file);
            }
            qInstallMessageHandler(&MainWindow::messageHandler);
        } else {
            // The messages stay on the console rather than going nowhere.
            qCWarning(lcUi).noquote() << "Can't open debug file" << name << ':' << file->errorString();
        }
    } else if (!parser.isSet(withDebug)) {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    }
    if (parser.isSet(useDat))
        KvoWidget::setForcedExternalDatFile(parser.value(useDat));

    for (const QString &argument : std::as_const(applied))
        qCInfo(lcUi).noquote() << "Stored argument applied:" << argument;
    for (const QString &argument : std::as_const(ignored))
        qCWarning(lcUi).noquote() << "Stored argument ignored:" << argument;
}

void MainWindow::loadView()
{
    m_sysConfigWidget = new SysConfigWidget(this);
    addStackedWidget(m_sysConfigWidget);
    m_txLpcdWidget = new TxLpcdWidget(this);
    addStackedWidget(m_txLpcdWidget);
    m_qMeasurementPage = addPendingView([this] { return m_qMeasurementWidget = new QMeasurementWidget(this); });
    m_receiverWidget = new ReceiverWidget(this);
    addStackedWidget(m_receiverWidget);
    m_sigDetMeasurementPage = addPendingView([this] {
        m_sigDetMeasurementWidget = new SigDetMeasurementWidget(this);
        m_hbrViews.push_back(m_sigDetMeasurementWidget);
        return m_sigDetMeasurementWidget;
    });

    setupModules();
    setupActions();

    QTreeView *tree = m_ui->modulesTreeView;
    tree->setModel(m_modulesModel);
    tree->expandAll();
    tree->setItemsExpandable(false);
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::moduleSelected);
    m_ui->actionReceiver->trigger();
    tree->selectionModel()->select(m_modulesModel->index(m_ui->actionReceiver, QModelIndex()),
                                   QItemSelectionModel::Select);

    if (!AppModel::instance()->loadDefaultConfiguration(QString(m_boardData))) {
        // No board scan for a window that is about to close, also not for a port arriving now.
        m_connectionWizardButton->setEnabled(false);
        m_closingWithoutDefault = true;
        QMessageBox::warning(this, tr("No default configuration"), tr("Unable to load the default configuration."),
                             QMessageBox::Ok);
        QTimer::singleShot(0, this, [this] { close(); });
        showTreeViewConfiguration(true);
        setupHbrOption();
        return;
    }
    updateUiModel();
    showApp();
    showTreeViewConfiguration(true);
    // A stored layout keeps the width the user gave the dock.
    if (!m_layoutRestored)
        fitModulesDock();
    setupHbrOption();
    // Only now: the default project no longer replaces them, and the views exist to show them.
    for (const QString &file : std::exchange(m_filesToLoad, {}))
        loadFile(file);
    updateComPortStatus();
}

void MainWindow::setupActions()
{
    m_ui->actionGenerate->setVisible(false);

    m_actionViews.try_emplace(m_ui->actionLPCDSettings, m_txLpcdWidget);
    m_actionViews.try_emplace(m_ui->actionReceiver, m_receiverWidget);
    m_actionViews.try_emplace(m_ui->actionQMeasurement, m_qMeasurementPage);
    m_actionViews.try_emplace(m_ui->actionSigDet, m_sigDetMeasurementPage);
    m_actionViews.try_emplace(m_ui->actionSysConfig, m_sysConfigWidget);

    connect(m_ui->actionLoad, &QAction::triggered, this, &MainWindow::load);
    connect(m_ui->actionSave, &QAction::triggered, this, &MainWindow::save);
    connect(m_ui->actionSaveAs, &QAction::triggered, this, &MainWindow::saveAs);
    connect(m_ui->actionGenerate_C, &QAction::triggered, this, &MainWindow::generateCFile);
    connect(m_ui->actionGenerate, &QAction::triggered, this, &MainWindow::generateDatFile);
    connect(m_ui->actionHelp, &QAction::triggered, this, &MainWindow::showHelp);
    connect(m_ui->actionAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(m_ui->actionAbout_Qt, &QAction::triggered, this, [this] { QMessageBox::aboutQt(this); });
    connect(m_ui->actionReceiver, &QAction::triggered, this, [this] { showApp(m_ui->actionReceiver, false); });

    const std::vector<kvo::config::SetupEntry> &setups = kvo::config::supportedSetups();
    if (setups.size() <= 1) {
        connect(m_ui->actionLoadDefault, &QAction::triggered, this, qOverload<>(&MainWindow::loadDefault));
        m_ui->menuFile->removeAction(m_ui->menuLoad_Defaults->menuAction());
    } else {
        for (const auto &[text, setup] : setups) {
            QAction *action = m_ui->menuLoad_Defaults->addAction(text);
            action->setParent(this);
            connect(action, &QAction::triggered, this, [this, setup = setup] {
                settleSetup(setup, setup);
                if (loadDefault(QString(m_boardData)))
                    updateStatusBar(m_boardData);
            });
        }
        m_ui->menuFile->removeAction(m_ui->actionLoadDefault);
    }

    for (const auto &[action, view] : m_actionViews) {
        connect(action, &QAction::triggered, this, [this, action = action] { showApp(action, false); });
    }
}

void MainWindow::updateUiModel()
{
    kvo::model::KvoConfig *config = AppModel::instance()->configuration();
    m_sysConfigWidget->setConfig(config);
    m_receiverWidget->setConfig(config);
    m_txLpcdWidget->setSetting(config->txLpcd(), config->waveAmplitudes());
    // A view still pending is bound when it is built.
    for (KvoWidget *view : std::initializer_list<KvoWidget *>{m_qMeasurementWidget, m_sigDetMeasurementWidget}) {
        if (view)
            view->setConfig(config);
    }
    m_viewsBound = true;
    kvo::apps::Cache::instance()->attachCacheUpdaters(config);
    // A project that reading changed stays marked, so that the user is asked to save the change.
    if (!m_loadedChanged)
        config->setUpdated(false);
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
    m_ui->stackedWidget->setCurrentWidget(builtView(view->second));
    action->setChecked(true);
}

std::vector<QWidget *> MainWindow::addPendingViews(qsizetype count, PendingBuild build)
{
    auto group = std::make_shared<PendingGroup>();
    group->build = std::move(build);
    for (qsizetype i = 0; i < count; ++i) {
        auto *page = new QWidget(this);
        addStackedWidget(page);
        group->pages.push_back(page);
        m_pendingViews.emplace(page, group);
    }
    return group->pages;
}

QWidget *MainWindow::addPendingView(const std::function<QWidget *()> &build)
{
    return addPendingViews(1, [build] { return std::vector<QWidget *>{build()}; }).front();
}

QWidget *MainWindow::builtView(QWidget *page)
{
    const auto pending = m_pendingViews.find(page);
    if (pending == m_pendingViews.end())
        return page;
    const std::shared_ptr<PendingGroup> group = pending->second;
    for (QWidget *each : group->pages)
        m_pendingViews.erase(each);
    const std::vector<QWidget *> views = group->build();
    Q_ASSERT(views.size() == group->pages.size());

    // Each view takes its page's place in the stack and in the action map.
    QStackedWidget *stack = m_ui->stackedWidget;
    QWidget *built = nullptr;
    for (size_t i = 0; i < views.size(); ++i) {
        QWidget *placeholder = group->pages[i];
        stack->insertWidget(stack->indexOf(placeholder), views[i]);
        stack->removeWidget(placeholder);
        for (auto &[action, view] : m_actionViews) {
            if (view == placeholder)
                view = views[i];
        }
        if (placeholder == page)
            built = views[i];
        delete placeholder;
    }
    // In the order of the start: the configuration first, then the high-bit-rate option.
    for (QWidget *view : views) {
        if (m_viewsBound)
            bindBuiltView(view, AppModel::instance()->configuration());
        const auto hbr = std::find(m_hbrViews.cbegin(), m_hbrViews.cend(), view);
        if (m_hbrVisible && hbr != m_hbrViews.cend())
            (*hbr)->setHbrVisibility(*m_hbrVisible);
    }
    return built;
}

void MainWindow::bindBuiltView(QWidget *view, kvo::model::KvoConfig *config)
{
    if (auto *kvoView = qobject_cast<KvoWidget *>(view))
        kvoView->setConfig(config);
}

void MainWindow::buildPendingViews()
{
    // In stack order; a group is built once, at its first page.
    QStackedWidget *stack = m_ui->stackedWidget;
    for (int i = 0; i < stack->count(); ++i)
        std::ignore = builtView(stack->widget(i));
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
    // The signal-detector view registers itself when it is built.
    m_hbrViews.push_back(m_receiverWidget);
    m_ui->toolBar->addSeparator();
    auto *showHbr = new QCheckBox(QStringLiteral("Show High Baudrates"), this);
    m_ui->toolBar->addWidget(showHbr);
    showHbr->setChecked(QSettings().value(kvo::config::HBR_SHOW_SETTINGS, true).toBool());
    connect(showHbr, &QCheckBox::stateChanged, this, &MainWindow::hbrVisibilityChanged);
    hbrVisibilityChanged(showHbr->checkState());
}

void MainWindow::hbrVisibilityChanged(int state)
{
    const bool visible = state == Qt::Checked;
    m_hbrVisible = visible;
    m_settings->setValue(kvo::config::HBR_SHOW_SETTINGS, visible);
    for (KvoWidget *view : m_hbrViews)
        view->setHbrVisibility(visible);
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

void MainWindow::updateWindowTitle()
{
    QString title;
    if (AppModel::instance()->updatedByUi())
        title += QStringLiteral("* ");
    if (!m_currentFile.isEmpty())
        title += QFileInfo(m_currentFile).fileName() + QStringLiteral(" - ");
    title += tr("%1 %2").arg(version::TARSOLA_PRODUCT_NAME, version::TARSOLA_VERSION);
    setWindowTitle(title);
}

void MainWindow::loadFile(const QString &path)
{
    // Every page is bound below, so that the report names every value a page changes.
    buildPendingViews();
    AppModel *model = AppModel::instance();
    QString errorText;
    bool upgraded = false;
    if (!model->loadConfiguration(path, errorText, upgraded, lineName(), true)) {
        // The open project stays, with its file and its title.
        QMessageBox box(QMessageBox::Warning, tr("Error loading file"), errorText, QMessageBox::Ok, this);
        box.setInformativeText(QDir::toNativeSeparators(path));
        box.exec();
        return;
    }
    setCurrentFile(path);
    addToFileList(path);
    // Reading marked the project unsaved when it changed the file (an upgrade, values out of range).
    m_loadedChanged = model->updatedByUi();
    // A page stores what its controls show: a value they cannot show changes as they are bound.
    const QJsonDocument read = kvo::model::writers::KvoJsonWriter().writeJson(*model->configuration());
    updateUiModel();
    const QStringList bound = kvo::model::ProjectFile::changedValues(
        read, kvo::model::writers::KvoJsonWriter().writeJson(*model->configuration()));
    if (!bound.isEmpty()) {
        model->configuration()->setUpdated(true);
        errorText += tr("These values lie beyond what the pages show and were changed to what they show:\n%1\n")
                         .arg(bound.join(QLatin1Char('\n')));
    }
    if (!errorText.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Load file warning"),
                        tr("Following warning has been raised while loading the file,\n"
                           "further use of the loaded data only at own risk:\n\n%1")
                            .arg(errorText),
                        QMessageBox::Ok, this);
        widenToRead(box);
        box.exec();
    }
}

bool MainWindow::checkForUnsaved()
{
    if (!AppModel::instance()->updatedByUi())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Unsaved data"),
                    tr("You have unsaved data. Do you want to save your changes before closing?"),
                    QMessageBox::NoButton, this);
    box.addButton(QMessageBox::Cancel);
    box.addButton(QMessageBox::SaveAll);
    box.addButton(QMessageBox::Discard);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    if (auto *buttons = box.findChild<QDialogButtonBox *>())
        buttons->setCenterButtons(true);
    switch (box.exec()) {
    case QMessageBox::SaveAll:
        // Only a written project lets the operation discard it.
        return chooseFileAndSave();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool MainWindow::loadDefault(const QString &setupName)
{
    if (!checkForUnsaved())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = AppModel::instance()->loadDefaultConfiguration(setupName);
    if (loaded) {
        updateWindowTitle();
        updateUiModel();
        setCurrentFile(QString());
    } else {
        QMessageBox::critical(this, tr("No default configuration"), tr("Unable to load the default configuration."));
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    return loaded;
}

void MainWindow::loadDefault()
{
    std::ignore = loadDefault(QString(m_boardData));
}

void MainWindow::updateStatusBar(kvo::model::BoardData &setup)
{
    if (setup.board.isNull())
        return;
    statusBar()->showMessage(tr("Default values have been loaded for %1 chip using %2 board with %3 antenna.")
                                 .arg(setup.chip, setup.board, setup.antenna),
                             10000);
}

void MainWindow::blinkTreeViewItem(const QString &text)
{
    m_ui->modulesTreeView->blink(m_modulesModel->index(text, QModelIndex()));
}

void MainWindow::updateBoardIdent(const QString &ident, const QString &details)
{
    m_boardTypeLabel->setText(ident);
    m_boardTypeLabel->setToolTip(details);
}

void MainWindow::updateComPortStatus()
{
    if (m_closingWithoutDefault)
        return;
    const QStringList devices = kvo::config::getSerialDeviceNames();
    QSettings settings;
    qsizetype count = std::min(devices.size(), m_comPortLabels.size());
    if (settings.value(kvo::config::WLC_LISTENER_SKIPPED, false).toBool())
        --count;
    const QPointer<MainWindow> alive(this);
    for (qsizetype i = 0; i < count; ++i) {
        QLabel *label = m_comPortLabels.at(i);
        label->setAutoFillBackground(true);
        if (kvo::config::getConfiguredSerialPort(this, devices.at(i), false).isEmpty()) {
            label->setToolTip(tr("Use Connection Wizard to configure serial port before starting any operation "
                                 "that requires HW"));
            label->setText(tr("Please configure!"));
            m_boardTypeLabel->setText(tr("<unknown>"));
            m_boardData = kvo::model::BoardData();
            continue;
        }
        label->setText(settings.value(kvo::config::DEVICE_PORT_NODE + devices.at(i)).toString());
        // A scan opens the port, which a running application holds.
        const bool inUse = AppModel::instance()->measurementRunning() != nullptr;
        if (!inUse) {
            runConnectionWizard(false);
            if (!alive)
                return; // closed during the scan's dialog
        }
        label->setToolTip(inUse ? tr("Serial port in use by application") : tr("Serial port available"));
    }
}

void MainWindow::runConnectionWizard(bool force)
{
    if (s_wizardRunning)
        return;
    if (!force && m_boardData)
        return;
    s_wizardRunning = true;
    const QPointer<MainWindow> alive(this);
    const std::optional<kvo::model::BoardData> found = kvo::config::scanForBoards(this);
    if (!alive) {
        s_wizardRunning = false;
        return;
    }
    if (found && *found) {
        const auto known = std::find_if(m_knownSetups.cbegin(), m_knownSetups.cend(),
                                        [&found](const auto &entry) { return entry.first == *found; });
        if (known != m_knownSetups.cend()) {
            // A board seen before in this session, plugged in again: the user has answered for
            // it already, and the window stays on the module it shows.
            const kvo::model::BoardData setup = known->second;
            if (setup != m_boardData) {
                settleSetup(*found, setup);
                applySetupToModules(setup, false);
            }
        } else {
            kvo::model::BoardData setup = *found;
            // On the heap: a window that goes away during the modal loop takes the offer with it.
            const QPointer<LoadDefaultDialog> offer = new LoadDefaultDialog(setup, this);
            const bool accepted = offer->exec() == QDialog::Accepted;
            if (!alive) {
                s_wizardRunning = false;
                return;
            }
            delete offer.data();
            if (accepted && loadDefault(QString(setup)))
                updateStatusBar(setup);
            // Also when declined: the board is known now, so only the button scans again.
            settleSetup(*found, setup);
            applySetupToModules(setup, true);
        }
    }
    kvo::apps::Cache::instance()->attachCacheUpdaters(AppModel::instance()->configuration());
    updateComPortStatus();
    s_wizardRunning = false;
}

void MainWindow::fitModulesDock()
{
    QTreeView *tree = m_ui->modulesTreeView;
    const int rootIndent = tree->rootIsDecorated() ? tree->indentation() : 0;
    int widest = 0;
    const std::function<void(const QModelIndex &, int)> measure = [&](const QModelIndex &parent, int indent) {
        for (int row = 0; row < m_modulesModel->rowCount(parent); ++row) {
            if (tree->isRowHidden(row, parent))
                continue;
            const QModelIndex index = m_modulesModel->index(row, 0, parent);
            widest = std::max(widest, indent + tree->sizeHintForIndex(index).width());
            measure(index, indent + tree->indentation());
        }
    };
    measure(QModelIndex(), rootIndent);
    // Room for a vertical scroll bar too, so that a short window does not clip the entries again.
    const QMargins margins = m_ui->dockWidgetContents->layout()->contentsMargins();
    const int width = widest + 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree) +
                      margins.left() + margins.right();
    // The views keep their minimum width, so the dock only has what the window holds beyond it:
    // the window grows by what the dock lacks, as far as the screen allows.
    QDockWidget *dock = m_ui->modulesDockWidget;
    int windowWidth = std::max(this->width(), minimumSizeHint().width() + width - dock->minimumSizeHint().width());
    if (const QScreen *shown = screen())
        windowWidth = std::min(windowWidth, shown->availableGeometry().width());
    if (windowWidth > this->width())
        resize(windowWidth, height());
    resizeDocks({dock}, {width}, Qt::Horizontal);
}

void MainWindow::settleSetup(const kvo::model::BoardData &found, const kvo::model::BoardData &setup)
{
    m_boardData = setup;
    m_boardTypeLabel->setText(m_boardData.board);
    const auto known = std::find_if(m_knownSetups.begin(), m_knownSetups.end(),
                                    [&found](const auto &entry) { return entry.first == found; });
    if (known != m_knownSetups.end())
        known->second = setup;
    else
        m_knownSetups.append({found, setup});
}

void MainWindow::applySetupToModules(const kvo::model::BoardData &setup, bool showStartModule)
{
    const bool iotBoard = setup.board == version::TARSOLA_SUPPORTED_EB_KVO716IOT ||
                          setup.board == version::TARSOLA_SUPPORTED_EB_KVO716IOT_LEGACY;
    if (iotBoard || setup.board == version::TARSOLA_SUPPORTED_EB_KVO7XXKEB) {
        m_sysConfigWidget->setDcDcConfigEnabled(false);
    } else {
        m_sysConfigWidget->setDcDcConfigEnabled(true);
    }
    if (showStartModule && (iotBoard || setup.board == version::TARSOLA_SUPPORTED_EB_KVO7XXKEB)) {
        const QModelIndex discovery = m_modulesModel->index(m_ui->actionDiscovery, QModelIndex());
        QItemSelectionModel *selection = m_ui->modulesTreeView->selectionModel();
        selection->select(discovery, QItemSelectionModel::ClearAndSelect);
        selection->setCurrentIndex(discovery, QItemSelectionModel::ClearAndSelect);
    }
    const QModelIndex gpio = m_modulesModel->index(m_ui->actionGpio, QModelIndex());
    if (iotBoard)
        m_modulesModel->disableRow(gpio);
    else
        m_modulesModel->enableRow(gpio);
    const QModelIndex emvco = m_modulesModel->index(m_ui->actionEMVCo_Loopback, QModelIndex());
    if (setup.chip == QLatin1String("KVO716K"))
        m_modulesModel->disableRow(emvco);
    else
        m_modulesModel->enableRow(emvco);
}

void MainWindow::serialPortError(QSerialPort::SerialPortError error)
{
    qCWarning(lcUi) << "Serial port error" << error;
    if (auto *view = qobject_cast<KvoWidget *>(AppModel::instance()->measurementRunning()))
        view->stopApp();
    QMessageBox::critical(this, tr("Serial port error!"),
                          tr("Critical serial port error occured!\n\nPlease, reset and reconnect the device!"));
    statusBar()->showMessage(tr("Port error. Please, reset and reconnect the device!"), PORT_ERROR_MESSAGE_MS);
}

void MainWindow::logDataReceived(const QTime &time, const QString &source, const QString &data,
                                 unsigned long long count)
{
    if (m_ui->dockWidgetLog->isHidden())
        return; // a hidden log is switched off
    const QString line = LogModel::frameText(time, source, data);
    if (m_hipLogEnabled)
        qCDebug(lcUi) << line;
    m_logModel->prepend(line, LogModel::frameToolTip(data, count));
    kvo::hip::CommNotifier::getNotifier()->setBacklogLimit(std::size_t(m_logModel->capacity()));
}

kvo::conv::MetaData MainWindow::getMetaData() const
{
    const QString input = m_currentFile.isEmpty() ? QStringLiteral(".") + version::TARSOLA_CFGFILE_EXT : m_currentFile;
    return {
        {"Config Tool version", version::TARSOLA_VERSION.toStdString()},
        {"Date/Time", m_clock().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString()},
        {"Input file", input.toStdString()},
    };
}

void MainWindow::setDialogRunner(DialogRunner runner)
{
    m_runDialog = std::move(runner);
}

void MainWindow::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void MainWindow::load()
{
    if (!checkForUnsaved())
        return;
    QFileDialog dialog(this, QStringLiteral("Load configuration file for ") + lineName(), lastUsedDir(),
                       QStringLiteral("*.") + version::TARSOLA_CFGFILE_EXT);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList chosen = m_runDialog(dialog);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    loadFile(chosen.first());
}

void MainWindow::save()
{
    if (m_currentFile.isEmpty())
        std::ignore = chooseFileAndSave();
    else
        std::ignore = saveCurrentFile();
}

void MainWindow::saveAs()
{
    std::ignore = chooseFileAndSave();
}

bool MainWindow::chooseFileAndSave()
{
    const QString suffix = QLatin1Char('.') + version::TARSOLA_CFGFILE_EXT;
    QFileDialog dialog(this, QStringLiteral("Store configuration file for ") + lineName(), lastUsedDir(),
                       QLatin1Char('*') + suffix);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog then asks before it replaces "name.vltmox" when the user typed "name".
    dialog.setDefaultSuffix(version::TARSOLA_CFGFILE_EXT);
    const QStringList chosen = m_runDialog(dialog);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    QString name = chosen.first();
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    // The chosen name stays current even when the write fails, so that Save tries it again.
    setCurrentFile(name);
    return saveCurrentFile();
}

bool MainWindow::saveCurrentFile()
{
    QString reason;
    if (!AppModel::instance()->saveConfiguration(m_currentFile, &reason)) {
        QMessageBox box(QMessageBox::Warning, tr("Error"), tr("Can't save file\n%1").arg(m_currentFile),
                        QMessageBox::Ok, this);
        box.setInformativeText(reason);
        widenToRead(box);
        box.exec();
        return false;
    }
    rememberDirOfFilename(m_currentFile);
    addToFileList(m_currentFile);
    updateWindowTitle();
    return true;
}

void MainWindow::rememberDirOfFilename(const QString &path)
{
    QSettings().setValue(kvo::config::LAST_USED_DIRECTORY_KEY, QFileInfo(path).absolutePath());
}

QStringList MainWindow::getFileList() const
{
    QStringList files = storedFileList();
    // Files that are gone stay stored: they may come back, on a drive plugged in again.
    files.removeIf([](const QString &file) { return !QFileInfo::exists(file); });
    return files;
}

void MainWindow::addToFileList(const QString &path)
{
    QStringList files = storedFileList();
    const QString entry = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    files.removeOne(entry);
    files.prepend(entry);
    while (files.size() > MAX_RECENT_FILES)
        files.removeLast();
    QSettings().setValue(recentFilesKey(), files.join(QLatin1Char(';')));
    setFileListMenuEntries();
}

void MainWindow::setFileListMenuEntries()
{
    QMenu *menu = m_ui->menuRecent_Files;
    // An entry may be the one whose trigger led here, so it goes once its signal has returned.
    const QList<QAction *> old = menu->actions();
    for (QAction *action : old) {
        menu->removeAction(action);
        action->deleteLater();
    }
    for (const QString &file : getFileList()) {
        // "&" in a path would otherwise mark a shortcut key.
        QAction *entry = menu->addAction(QString(file).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(entry, &QAction::triggered, this, [this, file] {
            if (checkForUnsaved())
                loadFile(file);
        });
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data->hasUrls() || data->urls().size() != 1)
        return;
    if (data->urls().first().toLocalFile().endsWith(version::TARSOLA_CFGFILE_EXT, Qt::CaseInsensitive))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !checkForUnsaved())
        return;
    loadFile(urls.first().toLocalFile());
}

QStringList MainWindow::chooseFolder(const QString &title, const QString &toolTip)
{
    // No parent; the working directory by name, since an empty one would mean the folder of the
    // last file dialog.
    QFileDialog dialog(nullptr, QString(), QDir::currentPath(), QString());
    dialog.setWindowTitle(title);
    dialog.setToolTip(toolTip);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setModal(true);
    return m_runDialog(dialog);
}

void MainWindow::generateDatFile()
{
    const QStringList chosen =
        chooseFolder(tr("Select folder for saving the files"),
                     QStringLiteral("Choose a target directory for the generated RF and system configuration files"));
    if (!chosen.isEmpty())
        writeDatFile(chosen.first());
}

void MainWindow::writeDatFile(const QString &folder)
{
    const QString target = QDir::cleanPath(accessibleFolder(folder) + QLatin1Char('/') + kvo::config::DEFAULT_RFDAT_FILE);
    QString errorText;
    if (kvo::model::writers::writeRFDatFile(*AppModel::instance()->configuration(), target, errorText, {})) {
        rememberDirOfFilename(target);
        updateWindowTitle();
        return;
    }
    QMessageBox::warning(this, tr("Write error"),
                         tr("Error while writing RF configuration file:\n%1\nError: %2").arg(target, errorText));
}

void MainWindow::generateCFile()
{
    statusBar()->clearMessage();
    const QStringList chosen =
        chooseFolder(tr("Select folder for saving the C files"), tr("Choose a target directory for the generated C files"));
    if (chosen.isEmpty())
        return;
    const QString folder = chosen.first();
    QString errorText;
    if (exportCFiles(accessibleFolder(folder), errorText)) {
        QMessageBox box(QMessageBox::Warning, tr("C file generation failed!"),
                        tr("C file generation failed.\nError: %1").arg(errorText), QMessageBox::Ok);
        widenToRead(box);
        box.exec();
        return;
    }
    statusBar()->showMessage(tr("Files have been exported to %1").arg(folder), EXPORTED_MESSAGE_MS);
}

std::unique_ptr<PlatformUtils> MainWindow::platformUtils() const
{
    return createPlatformUtils();
}

void MainWindow::showHelp()
{
    const QUrl manual = manualUrl(version::TARSOLA_VERSION);
    if (platformUtils()->isOnline() && QDesktopServices::openUrl(manual))
        return;
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Help"));
    box.setTextFormat(Qt::RichText);
    const QString link =
        QStringLiteral("<a href='%1'>Online manual</a>").arg(manual.toString(QUrl::FullyEncoded));
    box.setText(tr("%1 is currently not reachable, please check internet connection").arg(link));
    box.exec();
}

void MainWindow::showAbout()
{
    AboutDialog about(windowTitle(), this);
    about.exec();
}

void MainWindow::copyLogToClipboard()
{
    QGuiApplication::clipboard()->setText(m_logModel->text(), QClipboard::Clipboard);
    statusBar()->showMessage(QStringLiteral("Log copied to clipboard"), LOG_MESSAGE_MS);
}

void MainWindow::clearLog()
{
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, QStringLiteral("Clear Log"),
                              QStringLiteral("Are you sure you want to clear the log?"),
                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    statusBar()->showMessage(QStringLiteral("Log cleared"), LOG_MESSAGE_MS);
    m_logModel->clear();
}

} // namespace kvo::ui

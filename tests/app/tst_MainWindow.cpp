/*
 * Qt Test suite that drives the tool's main window through ProbeWindow, a line variant with one
 * recording view of its own and a counter for the first view shown. Every test but two opens the
 * window with openWindow, which constructs, calls loadView, shows and waits for exposure;
 * portStatusFollowsFirstPaint and missingDefaultProjectClosesWithoutScan construct it by hand so
 * they can hook in before loadView. init wipes stored settings, the running-measurement owner and
 * the cache so each test starts as a first start, and cleanup clears the unsaved flag before
 * deleting so no close question appears. Board tests plug virtual boards and wait until a witness
 * monitor and the window's monitor list the port, while ModalAnswerer answers and records any
 * dialog.
 */
#include "WindowPortMonitor.h"
#include "app/MainWindow.h"
#include "apps/Cache.h"
#include "config/boardsetups.h"
#include "config/settingskeys.h"
#include "hip/PollingConfiguration.h"
#include "hip/SerialPortConnectionMonitor.h"
#include "hip/SystemConfig.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/TxSettingLpcd.h"
#include "support/BoardRegistry.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/PortSetting.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"
#include "ui/KvoWidget.h"
#include "ui/editors/ReceiverWidget.h"
#include "ui/editors/SysConfigWidget.h"
#include "ui/editors/TxLpcdWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <memory>
#include <optional>

using kvo::model::AppModel;

namespace {

// A view that records what the window hands it.
class ProbeView : public kvo::ui::KvoWidget
{
public:
    ProbeView(QWidget *parent, const QString &name)
        : KvoWidget(parent, name)
    {}
    // Keeps every visibility value the window pushes, in order, so a test can check both how often
    // it was called and with what; firstStart expects exactly one true on a fresh start.
    void setHbrVisibility(bool visible) override { hbrCalls.append(visible); }

    QList<bool> hbrCalls;
    QList<kvo::model::KvoConfig *> configs;

protected:
    // Called once for each setConfig that reaches the view; viewsFindStatusBarAndDropDeadConfig
    // shows that a repeated pointer still arrives each time, while a null one after the config
    // died does not.
    void onSetConfig(kvo::model::KvoConfig *config) override { configs.append(config); }
};

// A line variant with one view of its own that has high-bit-rate rows, registered the way a
// line registers its views.
class ProbeWindow : public kvo::ui::MainWindow
{
public:
    // The probe is added to the stack before any common view exists, so it is the stack's first
    // widget and stays current when showApp switches nothing.
    ProbeWindow()
        : MainWindow(nullptr)
        , probe(new ProbeView(this, QStringLiteral("probe")))
    {
        addStackedWidget(probe);
        // Registered first, so hbrViews starts with the probe and common views built later are
        // appended after it.
        m_hbrViews.push_back(probe);
    }
    // Reports success without producing anything.
    bool exportCFiles(const QString &, QString &) override { return true; }
    // Read-only access to the window's protected list, for comparing it with the expected views.
    const std::vector<kvo::ui::KvoWidget *> &hbrViews() const { return m_hbrViews; }

    ProbeView *probe;
    // Counts showApp calls; firstStart expects exactly 1 after loadView.
    int firstViewShown = 0;

protected:
    // Adds nothing, so the probe is the only view that is the line's own.
    void setupModules() override {}
    void showApp() override { ++firstViewShown; }
};

// Plugs a board and returns once the witness, a monitor of the test's own, and the window's port
// monitor have listed it. Null when the board could not be plugged or was never listed.
std::unique_ptr<kvo::vboard::VirtualBoard> plugAndSettle(BoardRegistry &registry,
                                                         kvo::hip::SerialPortConnectionMonitor &witness)
{
    // The spy must exist before the board is plugged, or an arrival signalled during plug would be
    // missed.
    QSignalSpy arrived(&witness, &kvo::hip::SerialPortConnectionMonitor::onConnection);
    auto board = BoardRegistry::plug(registry.options());
    // The first argument of the first onConnection is the port name; the window's monitor must
    // also report it present (true) before the board counts as settled, so no late arrival reaches
    // the window afterwards.
    if (!board || !arrived.wait(PORT_LIST_TIMEOUT_MS) ||
        !windowMonitorLists(arrived.first().first().toString(), true))
        return nullptr;
    return board;
}

// Matches the exact label text; returns null when no check box carries it, which the callers check
// or rely on.
QCheckBox *hbrBox(QWidget *window)
{
    const QList<QCheckBox *> boxes = window->findChildren<QCheckBox *>();
    for (QCheckBox *box : boxes) {
        if (box->text() == QLatin1String("Show High Baudrates"))
            return box;
    }
    return nullptr;
}

// Object names of the entries; "|" for a separator, the menu's name for a sub-menu.
QStringList actionNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (const QAction *action : actions) {
        // Separators are tested first because they carry no object name; a sub-menu is named by
        // its QMenu so the list can be compared with names such as "menuFile".
        if (action->isSeparator())
            names.append(QStringLiteral("|"));
        else if (const QMenu *menu = action->menu())
            names.append(menu->objectName());
        else
            names.append(action->objectName());
    }
    return names;
}

} // namespace

// Each private slot is one test, run in declaration order with init before and cleanup after it.
class tst_MainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStart();
    void viewBuiltLaterMarksNothing();
    void portStatusFollowsFirstPaint();
    void hbrOptionIsStoredAndApplied();
    void fullScreenShortcutToggles();
    void runningMeasurementLocksWindow();
    void updateUiModelConnectsTitleOnce();
    void upgradedLoadStaysUnsaved_data();
    void upgradedLoadStaysUnsaved();
    void missingDefaultProjectClosesWithoutScan();
    void quitClosesOnce_data();
    void quitClosesOnce();
    void formActions_data();
    void formActions();
    void menusAndToolBar();
    void generateDatIsHiddenAndLoggingToggles();
    void logDockFollowsItsCheck_data();
    void logDockFollowsItsCheck();
    void loadDefaultsMenuListsSetups();
    void missingStyleSheetIsReported();
    void viewsFindStatusBarAndDropDeadConfig();
    void screenshots();

private:
    // Stores the window in m_window and returns it shown, loaded and exposed.
    ProbeWindow *openWindow();

    // A QPointer turns null when a window deletes itself on close, so cleanup skips those and the
    // close tests can poll for it.
    QPointer<ProbeWindow> m_window;
};

void tst_MainWindow::initTestCase()
{
    isolateSettings();
    // Windows close in these tests; the test's own loops must not end with them.
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_MainWindow::init()
{
    // An empty store is what firstStart and the settings tests treat as a first start: no HBR
    // choice, no log state, no geometry.
    QSettings().clear();
    // No measurement owner, so the window's controls start enabled.
    AppModel::instance()->setMeasurementRunning(nullptr);
    // Emptied so that firstStart's has<> checks show the window itself filled the cache.
    kvo::apps::Cache::instance()->clear();
}

void tst_MainWindow::cleanup()
{
    // Null when the test closed or deleted the window itself.
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
    // Reset again in case the test left a measurement running after its window was gone.
    AppModel::instance()->setMeasurementRunning(nullptr);
}

ProbeWindow *tst_MainWindow::openWindow()
{
    m_window = new ProbeWindow;
    // Needed so close() and Quit delete the window, which nulls m_window for the tests that wait
    // on that.
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->loadView();
    m_window->show();
    // Only a warning, so a missing exposure shows up in the log instead of stopping the test here.
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("the window was not exposed");
    return m_window;
}

void tst_MainWindow::firstStart()
{
    ProbeWindow *window = openWindow();

    auto *logDock = child<QDockWidget>(window, "dockWidgetLog");
    // With settings cleared, the log dock starts hidden and its Logging check off.
    QVERIFY(logDock->isHidden());
    QVERIFY(!child<QAction>(window, "actionToggleLogging")->isChecked());

    QCheckBox *showHbr = hbrBox(window);
    QVERIFY(showHbr);
    // With no stored choice the high-bit-rate box starts checked, and that single true is pushed
    // to the probe.
    QVERIFY(showHbr->isChecked());
    QCOMPARE(window->probe->hbrCalls, QList<bool>{true});
    // The common views are built when they are first shown.
    QCOMPARE(window->hbrViews(), (std::vector<kvo::ui::KvoWidget *>{window->probe}));

    QStatusBar *bar = window->statusBar();
    QCOMPARE(bar->objectName(), QStringLiteral("statusBar"));
    const QList<QLabel *> labels = bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    // Three fixed labels ("Evalboard type:", the board, "COM port:") plus one per serial device
    // name, which is why index 3 is the first port label in portStatusFollowsFirstPaint.
    QCOMPARE(labels.size(), 3 + kvo::config::getSerialDeviceNames().size());
    QCOMPARE(labels.at(0)->text(), QStringLiteral("Evalboard type:"));
    QCOMPARE(labels.at(1)->text(), QStringLiteral("<unknown>"));
    QCOMPARE(labels.at(2)->text(), QStringLiteral("COM port:"));

    QCOMPARE(child<QAction>(window, "actionLoad")->toolTip(),
             QStringLiteral("Load .vltmox configuration file"));
    QCOMPARE(child<QAction>(window, "actionSave")->toolTip(),
             QStringLiteral("Save .vltmox configuration file"));
    QCOMPARE(child<QAction>(window, "actionSaveAs")->toolTip(),
             QStringLiteral("Save as .vltmox configuration file"));
    const QList<QPushButton *> toolButtons =
        child<QToolBar>(window, "toolBar")->findChildren<QPushButton *>();
    // The connection wizard button is the toolbar's only push button.
    QCOMPARE(toolButtons.size(), 1);
    QCOMPARE(toolButtons.first()->toolTip(), QStringLiteral("Press to open connection wizard dialog"));
    QVERIFY(!toolButtons.first()->icon().isNull());

    QCOMPARE(window->windowTitle(), QStringLiteral("KVO7xxK MOX Config Tool 1.5.0"));
    QVERIFY(!window->windowIcon().isNull());
    QVERIFY(QFile::exists(kvo::ui::MainWindow::iconPath()));
    // A value from the bundled style sheet, which shows the sheet was applied to the application.
    QVERIFY(qApp->styleSheet().contains(QLatin1String("#7392B8")));

    // The default project is current, the first view was shown, and nothing is unsaved.
    kvo::model::KvoConfig *config = AppModel::instance()->configuration();
    // Both entries appear only through the window's start, since init emptied the cache.
    QVERIFY(kvo::apps::Cache::instance()->has<kvo::hip::PollingConfiguration>());
    QVERIFY(kvo::apps::Cache::instance()->has<kvo::hip::SystemConfig>());
    QCOMPARE(window->firstViewShown, 1);
    // The line shows its first view: this one shows none, so its own view, the stack's first, stays.
    auto *stack = child<QStackedWidget>(window, "stackedWidget");
    QCOMPARE(stack->currentWidget(), window->probe);
    QVERIFY(!config->updated());

    // The common views come when they are first shown, bound to the configuration, in the stack.
    QVERIFY(!window->findChild<kvo::ui::SysConfigWidget *>());
    QVERIFY(!window->findChild<kvo::ui::TxLpcdWidget *>());
    // None of the common views may exist before its action is first triggered.
    for (const char *name :
         {"QMeasurementWidget", "kvo__ui__SigDetMeasurementWidget", "kvo__ui__ReceiverABWidget"})
        QVERIFY2(!window->findChild<kvo::ui::KvoWidget *>(QString::fromLatin1(name)), name);
    child<QAction>(window, "actionSysConfig")->trigger();
    QCOMPARE(stack->currentWidget(), window->findChild<kvo::ui::SysConfigWidget *>());
    child<QAction>(window, "actionLPCDSettings")->trigger();
    QCOMPARE(stack->currentWidget(), window->findChild<kvo::ui::TxLpcdWidget *>());
    // The Q measurement view is only built here; its binding is checked in the loop below.
    child<QAction>(window, "actionQMeasurement")->trigger();
    child<QAction>(window, "actionSigDet")->trigger();
    auto *sigDet = child<kvo::ui::KvoWidget>(window, "kvo__ui__SigDetMeasurementWidget");
    QCOMPARE(stack->currentWidget(), sigDet);
    child<QAction>(window, "actionReceiver")->trigger();
    auto *receiver = child<kvo::ui::KvoWidget>(window, "kvo__ui__ReceiverABWidget");
    QCOMPARE(stack->currentWidget(), receiver);
    for (const char *name :
         {"QMeasurementWidget", "kvo__ui__SigDetMeasurementWidget", "kvo__ui__ReceiverABWidget"}) {
        auto *view = child<kvo::ui::KvoWidget>(window, name);
        // Every built view must share the one current configuration and live in the stack, so
        // switching to it is a stack change.
        QVERIFY2(view && view->config() == config && view->parentWidget() == stack, name);
    }
    // Of the common views only the signal detector and receiver register for high-bit-rate rows,
    // appended in the order they were built, after the probe.
    QCOMPARE(window->hbrViews(), (std::vector<kvo::ui::KvoWidget *>{window->probe, sigDet, receiver}));
    // Building and binding the views must not count as an edit.
    QVERIFY(!config->updated());
}

// A view built after start is bound as the others were: binding is no edit, whatever the view
// stores. A project that the views must change cannot come from a load, which holds it to them.
void tst_MainWindow::viewBuiltLaterMarksNothing()
{
    ProbeWindow *window = openWindow();
    kvo::model::KvoConfig *config = AppModel::instance()->configuration();
    // Set directly on the model and then marked clean, as if a stored project held it.
    config->txLpcd()->settlingTime = 3; // below what the LPCD page's box allows
    config->setUpdated(false);
    QVERIFY(!window->findChild<kvo::ui::TxLpcdWidget *>());

    child<QAction>(window, "actionLPCDSettings")->trigger();
    QVERIFY(window->findChild<kvo::ui::TxLpcdWidget *>());
    // Binding the page raises the value to 7, yet the configuration stays clean and the title gets
    // no "* ", the prefix that marks unsaved data.
    QCOMPARE(config->txLpcd()->settlingTime, 7);
    QVERIFY(!config->updated());
    QVERIFY(!window->windowTitle().startsWith(QLatin1String("* ")));
}

namespace {

// The text of a label when its window is painted for the first time.
class FirstPaintWitness : public QObject
{
public:
    explicit FirstPaintWitness(const QLabel *label)
        : m_label(label)
    {}
    // Unset until the first paint, so an empty label text at that moment can be told apart from no
    // paint yet.
    std::optional<QString> text;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the first paint is recorded; later paints leave the value as it was.
        if (event->type() == QEvent::Paint && !text)
            text = m_label->text();
        // The base filter does not consume the event, so the window still paints normally.
        return QObject::eventFilter(watched, event);
    }

private:
    const QLabel *m_label;
};

} // namespace

// The port status, which scans for a board on a configured port, does not hold up the window's
// first paint: it comes right after it.
void tst_MainWindow::portStatusFollowsFirstPaint()
{
    // Built by hand because the paint filter must be in place before loadView and show.
    m_window = new ProbeWindow;
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    const QList<QLabel *> labels = m_window->statusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    QVERIFY(labels.size() > 3);
    // Index 3 exists only if at least one serial device name gave a port label, which the check
    // above ensures.
    QLabel *port = labels.at(3); // after "Evalboard type:", the board and "COM port:"
    FirstPaintWitness witness(port);
    m_window->installEventFilter(&witness);
    m_window->loadView();
    m_window->show();
    QTRY_VERIFY(witness.text);
    // An empty text at the first paint shows the port status was not worked out before the window
    // appeared.
    QCOMPARE(*witness.text, QString());
    QTRY_COMPARE(port->text(), QStringLiteral("Please configure!")); // no port is configured
}

void tst_MainWindow::hbrOptionIsStoredAndApplied()
{
    ProbeWindow *window = openWindow();
    // A start applies the stored choice without writing it back.
    QVERIFY(!QSettings().contains(kvo::config::HBR_SHOW_SETTINGS));
    // Clicking unchecks the box: false is pushed to the probe after the start's true and stored as
    // false.
    hbrBox(window)->click();
    QCOMPARE(window->probe->hbrCalls, (QList<bool>{true, false}));
    QCOMPARE(QSettings().value(kvo::config::HBR_SHOW_SETTINGS), QVariant(false));
    // Deleting directly nulls m_window, so cleanup does not delete it a second time.
    delete window;

    window = openWindow();
    // The second start reads the stored false, so the box is unchecked and the probe gets only
    // false.
    QVERIFY(!hbrBox(window)->isChecked());
    QCOMPARE(window->probe->hbrCalls, QList<bool>{false});
    hbrBox(window)->click();
    QCOMPARE(QSettings().value(kvo::config::HBR_SHOW_SETTINGS), QVariant(true));
}

void tst_MainWindow::fullScreenShortcutToggles()
{
    ProbeWindow *window = openWindow();
    QShortcut *f11 = nullptr;
    // Scans every shortcut of the window; if several use F11 the last one found is kept.
    for (QShortcut *shortcut : window->findChildren<QShortcut *>()) {
        if (shortcut->key() == QKeySequence(Qt::Key_F11))
            f11 = shortcut;
    }
    QVERIFY(f11);
    QCOMPARE(f11->context(), Qt::ApplicationShortcut);
    // The signal is emitted directly, so the check covers the toggle and not keyboard delivery.
    emit f11->activated();
    QVERIFY(window->isFullScreen());
    emit f11->activated();
    QVERIFY(!window->isFullScreen());
}

void tst_MainWindow::runningMeasurementLocksWindow()
{
    BoardRegistry registry;
    // Without a usable registry no virtual board can be plugged and the rest has no meaning.
    QVERIFY(registry.isValid());
    ProbeWindow *window = openWindow();
    auto *tree = child<QTreeView>(window, "modulesTreeView");
    auto *toolBar = child<QToolBar>(window, "toolBar");
    auto *menuBar = child<QMenuBar>(window, "menubar");
    QPushButton *wizardButton = toolBar->findChild<QPushButton *>();
    ModalAnswerer answerer;
    // Any dialog that opens is rejected and recorded, so a started wizard would show up in seen().
    answerer.reject(); // whatever opens

    // The probe is made the running view; the tree, toolbar, menu bar and wizard button must all
    // be disabled while it runs.
    AppModel::instance()->setMeasurementRunning(window->probe);
    for (QWidget *widget : std::initializer_list<QWidget *>{tree, toolBar, menuBar, wizardButton})
        QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));

    // A board plugged in meanwhile starts no scan. It is gone again before the run ends, so that
    // a monitor that is late to list it cannot start a scan after the run either.
    kvo::hip::SerialPortConnectionMonitor witness;
    auto board = plugAndSettle(registry, witness);
    QVERIFY(board);
    QSignalSpy left(&witness, &kvo::hip::SerialPortConnectionMonitor::onDisconnection);
    board->unplug();
    // Waits until the witness reports the port gone, then until the window's monitor agrees
    // (false).
    QVERIFY(left.wait(PORT_LIST_TIMEOUT_MS));
    QVERIFY(windowMonitorLists(left.first().first().toString(), false));
    // Neither the arrival nor the removal during the run opened any dialog.
    QCOMPARE(answerer.seen().size(), 0);

    AppModel::instance()->setMeasurementRunning(nullptr);
    // Clearing the owner enables every locked control again.
    for (QWidget *widget : std::initializer_list<QWidget *>{tree, toolBar, menuBar, wizardButton})
        QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
    QCOMPARE(answerer.seen().size(), 0); // no port is configured, so the refresh scans nothing

    // With nothing running, the same arrival runs the connection wizard.
    QVERIFY(board->plug());
    // The wizard may take up to 15 s to appear after the port is listed.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 15000);
    QCOMPARE(answerer.seen().first().className, QStringLiteral("kvo::ui::ConnectionDialog"));
}

void tst_MainWindow::updateUiModelConnectsTitleOnce()
{
    ProbeWindow *window = openWindow();
    kvo::model::KvoConfig *config = AppModel::instance()->configuration();
    // Connected after the first binding: runs after one title update, before any second one.
    connect(config, &kvo::model::KvoConfig::updatedChanged, window,
            [window] { window->setWindowTitle(QStringLiteral("marker")); });
    // A second call must not add a second title connection, or a title update would follow the
    // marker lambda and replace "marker".
    window->updateUiModel();

    config->setUpdated(true);
    QCOMPARE(window->windowTitle(), QStringLiteral("marker"));
}

void tst_MainWindow::upgradedLoadStaysUnsaved_data()
{
    QTest::addColumn<QString>("file"); // empty: the default project as the tool saves it
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("upgraded from 1.2.4") << "upgrade-1.2.4.vltmox" << true;
    QTest::newRow("current version") << "" << false;
}

void tst_MainWindow::upgradedLoadStaysUnsaved()
{
    QFETCH(QString, file);
    QFETCH(bool, unsaved);
    ProbeWindow *window = openWindow();
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok); // the reader's notes on the file

    QTemporaryDir dir;
    // Non-empty rows load a file from the test data folder.
    QString path = QStringLiteral(KVO_TEST_DATA_DIR "/") + file;
    // The empty row saves the current default project to a temporary file and loads that, so it is
    // a file of the current version.
    if (file.isEmpty()) {
        file = QStringLiteral("saved.vltmox");
        path = dir.filePath(file);
        QVERIFY(AppModel::instance()->saveConfiguration(path));
    }
    window->loadFile(path);
    QCOMPARE(window->currentFile(), path);
    QCOMPARE(AppModel::instance()->configuration()->updated(), unsaved);
    // For example the upgraded row expects "* upgrade-1.2.4.vltmox - KVO7xxK MOX Config Tool
    // 1.5.0", the saved row the same without "* ".
    QCOMPARE(window->windowTitle(), (unsaved ? "* " : "") + file + " - KVO7xxK MOX Config Tool 1.5.0");
    child<QAction>(window, "actionReceiver")->trigger();
    // A view built after the load binds to the configuration that the load made current.
    QCOMPARE(window->findChild<kvo::ui::ReceiverWidget *>()->config(), AppModel::instance()->configuration());
}

void tst_MainWindow::missingDefaultProjectClosesWithoutScan()
{
    // A present, configured board: the port status would scan it if the window went that far.
    // Plugged before the window, and listed by the port monitors, so that it does not arrive later.
    BoardRegistry registry;
    kvo::hip::SerialPortConnectionMonitor witness;
    const auto board = plugAndSettle(registry, witness);
    QVERIFY(board);
    // The board's port is stored as the configured one, so a window reaching the port status would
    // scan it.
    storeConfiguredPort(BoardRegistry::portName(*board));

    // The window reads the default project from its construction on.
    Q_CLEANUP_RESOURCE(data);
    m_window = new ProbeWindow;
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    bool wizardAvailable = true;
    ModalAnswerer answerer;
    // Runs when the message box is up: records whether the wizard button is enabled at that
    // moment, then presses Ok.
    answerer.then([this, &wizardAvailable](QWidget *box) {
        wizardAvailable = m_window->findChild<QToolBar *>()->findChild<QPushButton *>()->isEnabled();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    m_window->loadView();
    // Registers the resource again so later tests find the default project.
    Q_INIT_RESOURCE(data);

    // After Ok the window closes and deletes itself, which nulls m_window.
    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(answerer.seen().size(), 1);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("No default configuration"));
    QCOMPARE(box.text, QStringLiteral("Unable to load the default configuration."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(!wizardAvailable); // a port arriving meanwhile starts no scan either
}

void tst_MainWindow::quitClosesOnce_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QDialogButtonBox::StandardButton>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("closed");
    // A clean project closes with no question; an unsaved one asks once and closes on Discard but
    // stays open on Cancel.
    QTest::newRow("saved") << false << QDialogButtonBox::NoButton << 0 << true;
    QTest::newRow("unsaved, discard") << true << QDialogButtonBox::Discard << 1 << true;
    QTest::newRow("unsaved, cancel") << true << QDialogButtonBox::Cancel << 1 << false;
}

void tst_MainWindow::quitClosesOnce()
{
    QFETCH(bool, unsaved);
    QFETCH(QDialogButtonBox::StandardButton, answer);
    QFETCH(int, questions);
    QFETCH(bool, closed);
    ProbeWindow *window = openWindow();
    // Decides whether closing must ask about unsaved data.
    AppModel::instance()->configuration()->setUpdated(unsaved);
    ModalAnswerer answerer;
    // The clean row registers no answer, since no dialog is expected.
    if (answer != QDialogButtonBox::NoButton)
        answerer.press(answer);

    child<QAction>(window, "actionQuit")->trigger();
    // Closing deletes the window, so the pointer's nullness tells whether it closed.
    QTRY_COMPARE(m_window.isNull(), closed);
    QCOMPARE(answerer.seen().size(), questions);
    // The question count must be exactly the row's value, so a question asked twice fails.
    if (questions > 0) {
        QCOMPARE(answerer.seen().first().title, QStringLiteral("Unsaved data"));
        QCOMPARE(answerer.seen().first().text,
                 QStringLiteral("You have unsaved data. Do you want to save your changes before closing?"));
    }
    const QSettings settings;
    // Geometry and state are stored only when the window really closed, not when the close was
    // cancelled.
    QCOMPARE(settings.contains(kvo::config::MAIN_WINDOW_GEOMETRY_KEY), closed);
    QCOMPARE(settings.contains(kvo::config::MAIN_WINDOW_STATE_KEY), closed);
}

void tst_MainWindow::formActions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    // An empty sequence stands for an action with no shortcut.
    const QKeySequence none;
    QTest::newRow("load") << "actionLoad"
                          << "&Load ..." << QKeySequence(QKeySequence::Open);
    QTest::newRow("load defaults") << "actionLoadDefault"
                                   << "Load &Defaults" << none;
    QTest::newRow("save") << "actionSave"
                          << "&Save" << QKeySequence(QKeySequence::Save);
    QTest::newRow("save as") << "actionSaveAs"
                             << "Save &As ..." << none;
    QTest::newRow("generate dat") << "actionGenerate"
                                  << "&Generate DAT" << QKeySequence("Ctrl+G");
    QTest::newRow("generate c") << "actionGenerate_C"
                                << "G&enerate C" << QKeySequence("Ctrl+E");
    QTest::newRow("quit") << "actionQuit"
                          << "&Quit" << QKeySequence(QKeySequence::Quit);
    QTest::newRow("help") << "actionHelp"
                          << "&Help" << none;
    QTest::newRow("logging") << "actionToggleLogging"
                             << "Logging" << QKeySequence("Ctrl+L");
    QTest::newRow("about") << "actionAbout"
                           << "&About" << none;
    QTest::newRow("about qt") << "actionAbout_Qt"
                              << "About Qt" << none;
    QTest::newRow("system") << "actionSysConfig"
                            << "System Configuration" << none;
    QTest::newRow("receiver") << "actionReceiver"
                              << "&Receiver" << none;
    QTest::newRow("transmitter") << "actionTransmitter"
                                 << "&Transmitter" << none;
    QTest::newRow("lpcd") << "actionLPCDSettings"
                          << "LPCD Settings" << none;
    QTest::newRow("waveshaping a") << "actionWaveshapingA"
                                   << "Waveshaping Type A" << none;
    QTest::newRow("waveshaping b") << "actionWaveshapingB"
                                   << "Waveshaping Type B" << none;
    QTest::newRow("waveshaping f") << "actionWaveshapingF"
                                   << "Waveshaping Type F" << none;
    QTest::newRow("waveshaping v") << "actionWaveshapingV"
                                   << "Waveshaping Type V" << none;
    QTest::newRow("card mode") << "actionCardMode"
                               << "&Card Mode" << none;
    QTest::newRow("polling") << "actionAppConfigPolling"
                             << "Polling Settings" << none;
    QTest::newRow("discovery") << "actionDiscovery"
                               << "Discovery" << none;
    QTest::newRow("emvco") << "actionEMVCo_Loopback"
                           << "EMVCo Loopback" << none;
    QTest::newRow("felica") << "actionFeliCa"
                            << "FeliCa DTE" << none;
    QTest::newRow("ndef") << "actionNDEF"
                          << "NDEF" << none;
    QTest::newRow("q measurement") << "actionQMeasurement"
                                   << "Q Measurement" << none;
    QTest::newRow("hce") << "actionHCE"
                         << "HCE T4T" << none;
    QTest::newRow("ddpc") << "actionDDPC"
                          << "DDPC Measurements" << none;
    QTest::newRow("signal detector") << "actionSigDet"
                                     << "Signal Detector Measurements" << none;
    QTest::newRow("debug") << "actionMOXDebug"
                           << "Debug" << none;
    QTest::newRow("gpio") << "actionGpio"
                          << "GPIO" << none;
}

void tst_MainWindow::formActions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    ProbeWindow *window = openWindow();
    auto *action = window->findChild<QAction *>(name);
    QVERIFY(action);
    // Each action belongs to the window directly, not to a menu or toolbar.
    QCOMPARE(action->parent(), static_cast<QObject *>(window));
    QCOMPARE(action->text(), text);
    // Shortcuts come from the platform's standard keys for Open, Save and Quit and from fixed
    // sequences for the others.
    QCOMPARE(action->shortcut(), shortcut);
}

void tst_MainWindow::menusAndToolBar()
{
    ProbeWindow *window = openWindow();
    // The window keeps the object name of the base form even in a derived class.
    QCOMPARE(window->objectName(), QStringLiteral("kvo__ui__MainWindow"));
    QCOMPARE(actionNames(child<QMenuBar>(window, "menubar")->actions()),
             (QStringList{"menuFile", "menuHelp"}));
    auto *file = child<QMenu>(window, "menuFile");
    auto *recent = child<QMenu>(window, "menuRecent_Files");
    QCOMPARE(file->title(), QStringLiteral("&File"));
    // The two separators in a row before Quit are part of the expected layout.
    QCOMPARE(actionNames(file->actions()),
             (QStringList{"actionLoad", "menuLoad_Defaults", "actionSave", "actionSaveAs", "menuRecent_Files",
                          "|", "actionGenerate", "actionGenerate_C", "|", "|", "actionQuit"}));
    QCOMPARE(actionNames(child<QMenu>(window, "menuHelp")->actions()),
             (QStringList{"actionHelp", "actionToggleLogging", "|", "actionAbout", "actionAbout_Qt"}));
    QCOMPARE(recent->title(), QStringLiteral("Recent Files"));

    // The form's entries, then the wizard button, a separator and the high-bit-rate box.
    const QList<QAction *> tools = child<QToolBar>(window, "toolBar")->actions();
    // The form's five file actions and a separator come first.
    QCOMPARE(actionNames(tools.mid(0, 6)), (QStringList{"actionLoad", "actionSave", "actionSaveAs",
                                                        "actionGenerate", "actionGenerate_C", "|"}));
    // Nine entries: the six above, the wizard button, a separator and the high-bit-rate box.
    QCOMPARE(tools.size(), 9);
    auto *toolBar = child<QToolBar>(window, "toolBar");
    // The seventh entry is a widget action whose widget is the wizard push button.
    QVERIFY(qobject_cast<QPushButton *>(toolBar->widgetForAction(tools.at(6))));
    QVERIFY(tools.at(7)->isSeparator());
    QCOMPARE(toolBar->widgetForAction(tools.at(8)), hbrBox(window));

    QCOMPARE(child<QDockWidget>(window, "modulesDockWidget")->windowTitle(), QStringLiteral("Modules"));
    QCOMPARE(window->dockWidgetArea(child<QDockWidget>(window, "modulesDockWidget")), Qt::LeftDockWidgetArea);
    QCOMPARE(window->dockWidgetArea(child<QDockWidget>(window, "dockWidgetLog")), Qt::BottomDockWidgetArea);
    // The log dock has no close button, so it is only shown or hidden through the Logging check.
    QVERIFY(!(child<QDockWidget>(window, "dockWidgetLog")->features() & QDockWidget::DockWidgetClosable));
    QVERIFY(child<QTreeView>(window, "modulesTreeView")->isHeaderHidden());
}

void tst_MainWindow::generateDatIsHiddenAndLoggingToggles()
{
    ProbeWindow *window = openWindow();
    // The window must be active for the key clicks below to reach its shortcuts.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *generate = child<QAction>(window, "actionGenerate");
    auto *logging = child<QAction>(window, "actionToggleLogging");
    auto *logDock = child<QDockWidget>(window, "dockWidgetLog");
    // The DAT action exists but is hidden.
    QVERIFY(!generate->isVisible());
    QSignalSpy generated(generate, &QAction::triggered);

    // Ctrl+G does not trigger the hidden action.
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(generated.size(), 0);

    // Each Ctrl+L flips the check and the dock together and stores the new check.
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(logging->isChecked());
    QVERIFY(logDock->isVisible());
    QCOMPARE(QSettings().value(kvo::config::LOG_SHOW_WINDOW), QVariant(true));
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!logging->isChecked());
    QVERIFY(logDock->isHidden());
    QCOMPARE(QSettings().value(kvo::config::LOG_SHOW_WINDOW), QVariant(false));
}

void tst_MainWindow::logDockFollowsItsCheck_data()
{
    QTest::addColumn<bool>("shownAtClose"); // the dock when the window closed: the stored state
    QTest::addColumn<bool>("checked");      // the Logging check stored afterwards
    QTest::newRow("both shown") << true << true;
    QTest::newRow("both hidden") << false << false;
    QTest::newRow("state shows the dock, check is off") << true << false;
    QTest::newRow("state hides the dock, check is on") << false << true;
}

// After a restart the log dock is shown exactly when the Logging check is on, whatever the stored
// window state says, and one Ctrl+L switches both.
void tst_MainWindow::logDockFollowsItsCheck()
{
    QFETCH(bool, shownAtClose);
    QFETCH(bool, checked);
    // Stored before the first window, so it opens with the dock in the given state.
    QSettings().setValue(kvo::config::LOG_SHOW_WINDOW, shownAtClose);
    ProbeWindow *window = openWindow();
    QCOMPARE(child<QDockWidget>(window, "dockWidgetLog")->isVisible(), shownAtClose);
    window->close(); // stores the window state
    QTRY_VERIFY(m_window.isNull());
    // The dock went with the window; the check stays as the user left it.
    QCOMPARE(QSettings().value(kvo::config::LOG_SHOW_WINDOW).toBool(), shownAtClose);
    // Overwrites only the check; the stored window state still holds the dock as it was at close.
    QSettings().setValue(kvo::config::LOG_SHOW_WINDOW, checked);

    window = openWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *logging = child<QAction>(window, "actionToggleLogging");
    auto *logDock = child<QDockWidget>(window, "dockWidgetLog");
    // For example the "state shows the dock, check is off" row closes with the dock shown, stores
    // false, and expects the dock hidden after reopening.
    QCOMPARE(logging->isChecked(), checked);
    QCOMPARE(logDock->isVisible(), checked);

    // One Ctrl+L flips both and stores the inverted check.
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(logging->isChecked(), !checked);
    QCOMPARE(logDock->isVisible(), !checked);
    QCOMPARE(QSettings().value(kvo::config::LOG_SHOW_WINDOW).toBool(), !checked);
}

void tst_MainWindow::loadDefaultsMenuListsSetups()
{
    ProbeWindow *window = openWindow();
    auto *file = child<QMenu>(window, "menuFile");
    auto *defaults = child<QMenu>(window, "menuLoad_Defaults");
    // The single Load Defaults action exists but is not in the File menu; the sub-menu takes its
    // place.
    QVERIFY(!file->actions().contains(child<QAction>(window, "actionLoadDefault")));
    QVERIFY(file->actions().contains(defaults->menuAction()));
    QCOMPARE(defaults->toolTip(), QStringLiteral("Load default configuration"));

    QStringList texts;
    for (const auto &[text, setup] : kvo::config::supportedSetups())
        texts.append(text);
    // The tool ships six setups.
    QCOMPARE(texts.size(), 6);
    QStringList entries;
    for (const QAction *action : defaults->actions())
        entries.append(action->text());
    // One menu entry per setup, with the same texts in the same order.
    QCOMPARE(entries, texts);

    // Triggers the sixth entry and expects a status message naming that setup's chip, board and
    // antenna.
    defaults->actions().at(5)->trigger();
    const kvo::model::BoardData &setup = kvo::config::supportedSetups().at(5).second;
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Default values have been loaded for %1 chip using %2 board with %3 antenna.")
                 .arg(setup.chip, setup.board, setup.antenna));
}

void tst_MainWindow::missingStyleSheetIsReported()
{
    ProbeWindow *window = openWindow();
    const QString sheet = qApp->styleSheet();
    // Unregisters the style resource so ":/style.css" cannot be read.
    Q_CLEANUP_RESOURCE(style);
    // The test fails unless this warning is emitted.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Can't load style file.*:/style.css")));
    window->applyStyle();
    // Registered again so later tests get their style.
    Q_INIT_RESOURCE(style);
    // A failed load leaves the previous sheet in place.
    QCOMPARE(qApp->styleSheet(), sheet);
}

void tst_MainWindow::viewsFindStatusBarAndDropDeadConfig()
{
    ProbeWindow *window = openWindow();
    ProbeView direct(window, QStringLiteral("direct"));
    ProbeView nested(child<QStackedWidget>(window, "stackedWidget"), QStringLiteral("nested"));
    ProbeView alone(nullptr, QStringLiteral("alone"));
    // The status bar is found through the parent chain, both for a direct child and for a view
    // inside the stack; a view without a parent gets null.
    QCOMPARE(direct.statusBar(), window->statusBar());
    QCOMPARE(nested.statusBar(), window->statusBar());
    QCOMPARE(alone.statusBar(), nullptr);
    QCOMPARE(direct.name(), QStringLiteral("direct"));

    auto config = std::make_unique<kvo::model::KvoConfig>();
    direct.setConfig(config.get());
    // The same pointer passed twice reaches onSetConfig both times.
    direct.setConfig(config.get());
    QCOMPARE(direct.configs, (QList<kvo::model::KvoConfig *>{config.get(), config.get()}));
    config.reset();
    // Once the configuration is deleted the view reports none.
    QCOMPARE(direct.config(), nullptr);
    direct.setConfig(nullptr);
    // Setting null after that does not reach onSetConfig.
    QCOMPARE(direct.configs.size(), 2);
}

void tst_MainWindow::screenshots()
{
    // Pictures are taken only when KVO_SHOTS is set.
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("set KVO_SHOTS to a folder to take the pictures");
    ProbeWindow *window = openWindow();
    // A fixed size keeps the pictures comparable between runs.
    window->resize(1100, 700);
    QVERIFY(saveShot(window, QStringLiteral("main-start")));

    auto *file = child<QMenu>(window, "menuFile");
    // Opens the File menu at the window's top-left corner.
    file->popup(window->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    QVERIFY(saveShot(file, QStringLiteral("main-file-menu")));
    file->close();

    // Checking Logging shows the dock, which may appear only after the event loop runs.
    child<QAction>(window, "actionToggleLogging")->setChecked(true);
    QTRY_VERIFY(child<QDockWidget>(window, "dockWidgetLog")->isVisible());
    QVERIFY(saveShot(window, QStringLiteral("main-log-dock")));
}

KVO_WINDOW_TEST_MAIN(tst_MainWindow)

#include "tst_MainWindow.moc"

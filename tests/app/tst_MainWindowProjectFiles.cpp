#include "ProjectFixtures.h"
#include "app/MainWindowMOX.h"
#include "apps/Cache.h"
#include "config/boardsetups.h"
#include "config/settingskeys.h"
#include "model/AppModel.h"
#include "model/JsonEdits.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/KvoRfDatWriter.h"
#include "model/ProjectFile.h"
#include "model/SystemConfig.h"
#include "model/TxPowerSettings.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"
#include "support/BoardRegistry.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/PortSetting.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"
#include "ui/KvoWidget.h"
#include "ui/fields/FilteredComboBox.h"
#include "ui/views/DiscoveryWidget.h"
#include "ui/views/SigDetMeasurementWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <memory>

using kvo::model::AppModel;
using kvo::model::KvoConfig;
using kvo::model::NfcType;

namespace {

// The window under a strip with its title: a picture of the window's inside has no title bar.
bool saveTitledShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KVO_SHOTS");
    if (folder.isEmpty())
        return true;
    const QPixmap inside = window->grab();
    constexpr int STRIP = 28;
    QPixmap shot(inside.width(), inside.height() + STRIP);
    shot.fill(QColor(0xdd, 0xdd, 0xdd));
    QPainter painter(&shot);
    painter.drawText(QRect(8, 0, inside.width() - 16, STRIP), Qt::AlignVCenter | Qt::AlignLeft,
                     window->windowTitle());
    painter.drawPixmap(0, STRIP, inside);
    painter.end();
    QDir().mkpath(folder);
    return shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The step the typing cases type into, named "cb0000" on the Type A page: high power, rising edge,
// step 1 of Type A 106, which is always enabled.
double typedStep(const KvoConfig &config)
{
    return config.waveAmplitudes()->wave(NfcType::TypeA_106, true)->rising[0].value;
}

// The project as a later load reads it from the file; none when the file does not load.
std::unique_ptr<AppModel> reload(const QString &file)
{
    auto model = std::make_unique<AppModel>();
    QString warnings;
    bool upgraded = false;
    if (!model->loadConfiguration(file, warnings, upgraded, QStringLiteral("MOX"), true))
        return nullptr;
    return model;
}

} // namespace

// The project files as the whole window runs them: its actions, menus, title, close and drop,
// the views a load binds, the C export, and a value still being typed when one of them (or a
// view's run, against a virtual board) reads the project.
class tst_MainWindowProjectFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyRecentMenuOpensOnceFilled();
    void titleShowsFileAndUnsavedMark();
    void closeAsksFirst_data();
    void closeAsksFirst();
    void dropOpensProject();
    void dropRefusedDuringRun_data();
    void dropRefusedDuringRun();
    void loadWarningAfterViewsRefreshed();
    void outOfRangeValuesListed();
    void hiddenControlsKeepValues();
    void defaultProjectsBindUnchanged();
    void exportNamesRefusedValue();
    void exportCFiles();
    void typedStepReachesEveryAction_data();
    void typedStepReachesEveryAction();
    void unfinishedNumberPutBackBeforeRead_data();
    void unfinishedNumberPutBackBeforeRead();
    void windowGoesWhileTyping();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QAction *action(const char *name) const
    {
        return m_window->findChild<QAction *>(QString::fromLatin1(name));
    }
    QMenu *recentMenu() const { return m_window->findChild<QMenu *>(QStringLiteral("menuRecent_Files")); }
    void markEdited() const { AppModel::instance()->configuration()->setUpdated(true); }
    void drop(const QString &file);
    // Whether the window takes the file dragged over the widget, which passes the drag on to it.
    bool dragEnter(const QString &file, QWidget *over) const;
    // Types the keys into a field as the user does: entered with Tab, which selects its text, each
    // key after the events of the one before; keys go to the completer's popup while it is open.
    void typeInto(QWidget *field, const QString &keys);
    // The module's view, built as it is first shown, the board configured; by default the view
    // whose Start sends the configuration.
    template <typename View = kvo::ui::SigDetMeasurementWidget>
    View *openRunView(const char *module = "actionSigDet")
    {
        action(module)->trigger();
        auto *view = m_window->findChild<View *>();
        if (!view)
            return nullptr;
        // After the port status of the window's first paint, which would scan for it.
        m_window->repaint();
        QCoreApplication::sendPostedEvents();
        storeConfiguredPort(BoardRegistry::portName(*m_board));
        return view;
    }
    // Does what a row of the typing tables names, with keys that go to the given widget; a box
    // that asks about unsaved data is answered by the answerer.
    void perform(const QString &operation, QWidget *keys, kvo::ui::SigDetMeasurementWidget *view,
                 ModalAnswerer &answerer);
    // Clicks the tool-bar button of the action, which takes no focus.
    void clickToolButton(const char *name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    DialogScript m_dialogs;
    QPointer<kvo::ui::MainWindowMOX> m_window;
    // Plugged before any window watches the ports, and configured only where a case runs a view.
    std::unique_ptr<BoardRegistry> m_registry;
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board;
};

void tst_MainWindowProjectFiles::initTestCase()
{
    isolateSettings();
    QApplication::setQuitOnLastWindowClosed(false);
    m_registry = std::make_unique<BoardRegistry>();
    QVERIFY(m_registry->isValid());
    m_board = BoardRegistry::plug(m_registry->options());
    QVERIFY(m_board);
}

void tst_MainWindowProjectFiles::init()
{
    QSettings().clear();
    AppModel::instance()->setMeasurementRunning(nullptr);
    kvo::apps::Cache::instance()->clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dialogs = DialogScript();

    m_window = new kvo::ui::MainWindowMOX(nullptr);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setDialogRunner(m_dialogs.runner());
    m_window->setClock([] { return EXPORT_TIME; });
    m_window->loadView();
    m_window->resize(1100, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_MainWindowProjectFiles::cleanup()
{
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
    m_dir.reset();
}

void tst_MainWindowProjectFiles::drop(const QString &file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // To the window's own handler: without a running drag the application does not deliver a drop.
    static_cast<QObject *>(m_window.data())->event(&event);
}

bool tst_MainWindowProjectFiles::dragEnter(const QString &file, QWidget *over) const
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(over, &enter);
    return enter.isAccepted();
}

void tst_MainWindowProjectFiles::typeInto(QWidget *field, const QString &keys)
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    field->setFocus(Qt::TabFocusReason);
    QVERIFY(field->hasFocus());
    QCoreApplication::processEvents(); // the selection of the whole text comes from the event loop
    for (const QChar key : keys) {
        QWidget *popup = QApplication::activePopupWidget();
        QTest::keyClick(popup ? popup : field, key.toLatin1());
        QCoreApplication::processEvents();
    }
}

void tst_MainWindowProjectFiles::perform(const QString &operation, QWidget *keys,
                                         kvo::ui::SigDetMeasurementWidget *view, ModalAnswerer &answerer)
{
    QDir().mkpath(path("out"));
    if (operation == "save") {
        QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
    } else if (operation == "save as") {
        m_dialogs.answer({path("saved.vltmox")});
        clickToolButton("actionSaveAs");
    } else if (operation == "DAT export") {
        m_dialogs.answer({path("out")});
        m_window->generateDatFile();
    } else if (operation == "C export") {
        m_dialogs.answer({path("out")});
        clickToolButton("actionGenerate_C");
    } else if (operation == "start") {
        // Pressed without taking the focus, as an accessibility tool presses it.
        answerer.reject(); // the scan the window runs when the run has ended
        child<QPushButton>(view, "typeF212Button")->click();
        QVERIFY(QTest::qWaitFor(
            [&] { return answerer.done() && !AppModel::instance()->measurementRunning(); }, RUN_TIMEOUT_MS));
        QCOMPARE(answerer.seen().first().className, QStringLiteral("kvo::ui::ConnectionDialog"));
    } else if (operation == "quit") {
        // What its shortcut does; the platform's theme names it (Ctrl+Q on the desktops, none offscreen).
        action("actionQuit")->trigger();
    } else if (operation == "close") {
        m_window->windowHandle()->close(); // as the window system does for its close button
    } else if (operation == "open") {
        QTest::keyClick(keys, Qt::Key_O, Qt::ControlModifier);
    } else if (operation == "drop") {
        drop(path("project.vltmox"));
    } else if (operation == "recent file") {
        recentMenu()->actions().first()->trigger();
    } else if (operation == "default project") {
        child<QMenu>(m_window, "menuLoad_Defaults")->actions().first()->trigger();
    } else {
        QFAIL(qPrintable("no such operation: " + operation));
    }
}

void tst_MainWindowProjectFiles::clickToolButton(const char *name) const
{
    QToolBar *bar = child<QToolBar>(m_window, "toolBar");
    QWidget *button = bar->widgetForAction(action(name));
    QVERIFY(button && button->focusPolicy() == Qt::NoFocus);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The user points at the empty "Recent Files" before any file is known, then saves a project:
// pointing at it again opens it with the saved file.
void tst_MainWindowProjectFiles::emptyRecentMenuOpensOnceFilled()
{
    auto *bar = m_window->findChild<QMenuBar *>(QStringLiteral("menubar"));
    auto *file = m_window->findChild<QMenu *>(QStringLiteral("menuFile"));
    const auto pointAtRecentFiles = [&] {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        QTRY_VERIFY(file->isVisible());
        // Along the menu, as a hand moves: over Load first.
        QTest::mouseMove(file, file->actionGeometry(action("actionLoad")).center());
        QTest::mouseMove(file, file->actionGeometry(recentMenu()->menuAction()).center());
        // Long enough for a submenu to open after the style's delay.
        QTest::qWait(2 * file->style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, file) + 100);
    };
    QVERIFY(recentMenu()->actions().isEmpty());
    pointAtRecentFiles();
    QVERIFY(!recentMenu()->isVisible()); // nothing to show
    QVERIFY(saveShot(file, QStringLiteral("file-menu-no-recent-files")));
    QTest::keyClick(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
    // The hand leaves the menu bar.
    QTest::mouseMove(m_window, m_window->rect().center());

    m_dialogs.answer({path("saved.vltmox")});
    action("actionSaveAs")->trigger();
    QCOMPARE(menuTexts(recentMenu()), QStringList{path("saved.vltmox")});

    pointAtRecentFiles();
    QTRY_VERIFY(recentMenu()->isVisible());
    QCOMPARE(menuTexts(recentMenu()), QStringList{path("saved.vltmox")});
    QVERIFY(saveShot(recentMenu(), QStringLiteral("recent-files-after-save")));
    QTest::keyClick(recentMenu(), Qt::Key_Escape);
    QTest::keyClick(file, Qt::Key_Escape);
}

void tst_MainWindowProjectFiles::titleShowsFileAndUnsavedMark()
{
    QCOMPARE(m_window->windowTitle(), TOOL);
    m_dialogs.answer({path("demo.vltmox")});
    action("actionSaveAs")->trigger();
    QCOMPARE(m_window->windowTitle(), "demo.vltmox - " + TOOL);

    markEdited();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("* demo.vltmox - KVO7xxK MOX Config Tool 1.5.0"));
    QVERIFY(saveTitledShot(m_window, QStringLiteral("project-title-unsaved")));

    action("actionSave")->trigger();
    QCOMPARE(m_window->windowTitle(), "demo.vltmox - " + TOOL);
    QCOMPARE(m_dialogs.seen().size(), 1); // Save wrote the current file without asking
}

void tst_MainWindowProjectFiles::closeAsksFirst_data()
{
    QTest::addColumn<QString>("saveAs");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Save As cancelled") << "cancelled" << false;
    QTest::newRow("Save As failed") << "failed" << false;
    QTest::newRow("Save As written") << "written" << true;
}

// Closing with unsaved changes asks first; Save All closes only once Save As wrote the project,
// and only a close stores the window's geometry and state.
void tst_MainWindowProjectFiles::closeAsksFirst()
{
    QFETCH(QString, saveAs);
    QFETCH(bool, closes);
    markEdited();
    ModalAnswerer answerer;
    answerSaveAll(*m_dir, m_dialogs, answerer, saveAs);

    m_window->close();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Unsaved data"));
    QCOMPARE(QFile::exists(path("saved.vltmox")), saveAs == "written");
    QTRY_COMPARE(m_window.isNull(), closes);
    QCOMPARE(QSettings().contains(kvo::config::MAIN_WINDOW_GEOMETRY_KEY), closes);
    QCOMPARE(QSettings().contains(kvo::config::MAIN_WINDOW_STATE_KEY), closes);
}

// A project dragged onto the window and dropped there is opened.
void tst_MainWindowProjectFiles::dropOpensProject()
{
    const QString project = path("dropped.vltmox");
    QVERIFY(writeProject(project));
    QVERIFY(dragEnter(project, m_window));

    drop(project);
    QCOMPARE(m_window->currentFile(), project);
    QCOMPARE(m_window->windowTitle(), "dropped.vltmox - " + TOOL);
    QCOMPARE(menuTexts(recentMenu()), QStringList{project});
}

void tst_MainWindowProjectFiles::dropRefusedDuringRun_data()
{
    QTest::addColumn<QString>("over"); // where the drag comes over the window
    QTest::newRow("the running view") << "view";
    QTest::newRow("the module tree the run disabled") << "tree";
}

// While a board application runs, a project dragged over the window is refused and one dropped
// anyway is ignored, as the menus are shut: nothing is asked, and the run's project, the title and
// every view stay as they were. Once the run has ended the same drop opens the project.
void tst_MainWindowProjectFiles::dropRefusedDuringRun()
{
    QFETCH(QString, over);
    const QString project = path("dropped.vltmox");
    QVERIFY(writeProject(project));
    auto *view = openRunView<kvo::ui::DiscoveryWidget>("actionDiscovery");
    QVERIFY(view);
    child<QCheckBox>(view, "cycleMode")->setChecked(true); // runs until stopped
    QPushButton *stop = child<QPushButton>(view, "stopButton");
    child<QPushButton>(view, "startButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), RUN_TIMEOUT_MS);
    QCOMPARE(AppModel::instance()->measurementRunning(), static_cast<QObject *>(view));
    QWidget *target =
        over == "view" ? static_cast<QWidget *>(view) : child<QTreeView>(m_window, "modulesTreeView");
    QCOMPARE(target->isEnabled(), over == "view");

    markEdited(); // a load would ask about it first
    // A load deletes the configuration it replaces.
    const QPointer<KvoConfig> running = AppModel::instance()->configuration();
    const QByteArray document = projectDocument(*running);
    const QString title = m_window->windowTitle();
    const auto bound = [this] {
        QList<KvoConfig *> configs;
        for (const kvo::ui::KvoWidget *built : m_window->findChildren<kvo::ui::KvoWidget *>())
            configs.append(built->config());
        return configs;
    };
    const QList<KvoConfig *> boundAtStart = bound();
    QVERIFY(boundAtStart.contains(running.data()) && !boundAtStart.contains(nullptr));
    {
        ModalAnswerer answerer;
        answerer.press(QDialogButtonBox::Discard); // the question, which must not come
        QVERIFY(!dragEnter(project, target));
        drop(project);
        QVERIFY(running && AppModel::instance()->configuration() == running);
        QCOMPARE(projectDocument(*running), document);
        QCOMPARE(m_window->currentFile(), QString());
        QCOMPARE(m_window->windowTitle(), title);
        QVERIFY(bound() == boundAtStart);
        QCOMPARE(answerer.seen().size(), 0); // a box would have been answered inside drop()
    }
    QVERIFY(stop->isEnabled());
    QCOMPARE(AppModel::instance()->measurementRunning(), static_cast<QObject *>(view));

    QVERIFY(stopRunDecliningScan(*stop));
    QVERIFY(dragEnter(project, target));
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Discard);
    drop(project);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Unsaved data"));
    QCOMPARE(m_window->currentFile(), project);
    QCOMPARE(m_window->windowTitle(), "dropped.vltmox - " + TOOL);
    KvoConfig *loaded = AppModel::instance()->configuration();
    QVERIFY(loaded && loaded != running.data());
    QVERIFY(std::ranges::all_of(bound(), [loaded](const KvoConfig *config) { return config == loaded; }));
}

void tst_MainWindowProjectFiles::loadWarningAfterViewsRefreshed()
{
    const QString project = path("no-emvco.vltmox");
    QVERIFY(writeProject(project, [](QJsonObject &main) { main.remove("EmvCo_settings"); }));
    m_dialogs.answer({project});
    QString currentAtBox;
    bool viewsBound = false;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *box) {
        currentAtBox = m_window->currentFile();
        // The view shown at start; the others are bound as they are first shown.
        viewsBound = m_window->findChild<kvo::ui::DiscoveryWidget *>()->config() ==
                     AppModel::instance()->configuration();
        std::ignore = saveShot(box, QStringLiteral("project-load-warning"));
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });

    action("actionLoad")->trigger();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Load file warning"));
    QCOMPARE(box.text,
             QStringLiteral("Following warning has been raised while loading the file,\n"
                            "further use of the loaded data only at own risk:\n\n"
                            "EmvCo configuration not present!\nEmvCo configuration object not present!\n"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(currentAtBox, project);
    QVERIFY(viewsBound);
    QCOMPARE(m_window->currentFile(), project);
    QCOMPARE(m_window->windowTitle(), "no-emvco.vltmox - " + TOOL);
    QCOMPARE(menuTexts(recentMenu()), QStringList{project});
}

// Values that the file holds out of range, or that a page cannot show, are changed as the project
// is read and bound; the warning lists each one, the project counts as changed, and the saved
// and exported project holds what the pages show.
void tst_MainWindowProjectFiles::outOfRangeValuesListed()
{
    const QString project = path("edited.vltmox");
    QVERIFY(writeProject(project, [](QJsonObject &main) {
        set(main, "CardMode_settings/0/FdThreshold", "70000");
        set(main, "RX_settings/0/TypeA_106/Rx_Threshold", "99999999");
        set(main, "AppConfig/System/SpiClockFrequency", 50);
        set(main, "AppConfig/System/ShutdownTemp", 200);
        set(main, "AppConfigPolling/PollIdleTime", 12000);
        set(main, "TX_settings/0/Transmitter_Setting1/AmplitudeHp", "150%");
        set(main, "TX_settings/0/Transmitter_LPCD/Amplitude", "-5%");
    }));
    ModalAnswerer answerer;
    answerer.then([](QWidget *box) {
        std::ignore = saveShot(box, QStringLiteral("project-values-changed"));
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });

    m_window->loadFile(project);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Load file warning"));
    QCOMPARE(
        answerer.seen().first().text,
        QStringLiteral("Following warning has been raised while loading the file,\n"
                       "further use of the loaded data only at own risk:\n\n"
                       "These values are out of range and were changed:\n"
                       "/kvo-config/CardMode_settings/0/FdThreshold: 70000 is now 32767\n"
                       "/kvo-config/TX_settings/0/Transmitter_Setting1/AmplitudeHp: 150% is now 100%\n"
                       "/kvo-config/TX_settings/0/Transmitter_LPCD/Amplitude: -5% is now 0%\n"
                       "These values lie beyond what the pages show and were changed to what they show:\n"
                       "/kvo-config/AppConfig/System/ShutdownTemp: 200 is now 127\n"
                       "/kvo-config/AppConfig/System/SpiClockFrequency: 50 is now 120000\n"
                       "/kvo-config/AppConfigPolling/PollIdleTime: 12000 is now 9999\n"
                       "/kvo-config/RX_settings/0/TypeA_106/Rx_Threshold: 99999999 is now 2097151\n"));
    QVERIFY(AppModel::instance()->updatedByUi());
    QCOMPARE(m_window->windowTitle(), "* edited.vltmox - " + TOOL);

    // What the pages show is what is saved, and it converts.
    m_window->save();
    const QJsonObject saved =
        QJsonDocument::fromJson(readFile(project)).object().value("kvo-config").toObject();
    const QJsonObject system = saved["AppConfig"].toObject()["System"].toObject();
    QCOMPARE(system["SpiClockFrequency"].toInt(), 120000);
    QCOMPARE(system["ShutdownTemp"].toInt(), 127);
    QCOMPARE(saved["CardMode_settings"].toArray().at(0).toObject()["FdThreshold"].toString(), "32767");
    QVERIFY(!AppModel::instance()->updatedByUi());
    QDir().mkpath(path("out"));
    QString errorText;
    QVERIFY2(!m_window->exportCFiles(path("out"), errorText), qPrintable(errorText));
}

// Values of controls that no page shows stay as the file holds them: binding the pages changes
// nothing, asks nothing, and a save writes them back unchanged.
void tst_MainWindowProjectFiles::hiddenControlsKeepValues()
{
    const QString project = path("hidden.vltmox");
    const QList<std::pair<QString, QJsonValue>> values{
        {"CardMode_settings/0/ALM_PowerThreshold", "40000"}, // two 8-bit registers
        {"CardMode_settings/0/ALM_PowerAverage", "40000"},
        {"CardMode_settings/0/FrameDelayTime", "40000"},
        {"AppConfig/System/VddtxVoltage", 2000},
    };
    QVERIFY(writeProject(project, [&values](QJsonObject &main) {
        for (const auto &[member, value] : values)
            set(main, member, value);
    }));
    const QByteArray written = readFile(project);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok); // for a warning box, which should not come

    m_window->loadFile(project);
    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(m_window->currentFile(), project);
    QVERIFY(!AppModel::instance()->updatedByUi());
    QCOMPARE(m_window->windowTitle(), "hidden.vltmox - " + TOOL);

    m_window->save();
    QCOMPARE(QJsonDocument::fromJson(readFile(project)), QJsonDocument::fromJson(written));
}

// The built-in projects hold only values that the pages show, so binding them changes nothing.
// One window serves every set-up: building one per set-up would cost more than the checks.
void tst_MainWindowProjectFiles::defaultProjectsBindUnchanged()
{
    QStringList setups{QString()}; // the line's generic default project
    for (const auto &[text, setup] : kvo::config::supportedSetups())
        setups.append(QString(setup));
    const kvo::model::writers::KvoJsonWriter writer;
    for (const QString &setup : std::as_const(setups)) {
        QVERIFY2(AppModel::instance()->loadDefaultConfiguration(setup), qPrintable(setup));
        const QJsonDocument read = writer.writeJson(*AppModel::instance()->configuration());
        m_window->updateUiModel();
        const QStringList changed = kvo::model::ReadNotes::lines(kvo::model::ProjectFile::changedValues(
            read, writer.writeJson(*AppModel::instance()->configuration())));
        QVERIFY2(changed.isEmpty(), qPrintable(setup + ": " + changed.join(", ")));
    }
}

// A value that the conversion refuses is named in the export's error box, with the reason.
void tst_MainWindowProjectFiles::exportNamesRefusedValue()
{
    QDir().mkpath(path("out"));
    m_dialogs.answer({path("out")});
    AppModel::instance()->configuration()->txPowerSettings()->txPhaseOffset = 64; // 6 bits hold 0 to 63
    ModalAnswerer answerer;
    answerer.then([](QWidget *box) {
        std::ignore = saveShot(box, QStringLiteral("export-value-refused"));
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Opening input stream succeeded"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Value exceeds bitslice range"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Export failed for"));

    action("actionGenerate_C")->trigger();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("C file generation failed!"));
    QCOMPARE(
        answerer.seen().first().text,
        "C file generation failed.\nError: Export failed for: " + path("out/kvo_NSC_RfConfigVal.c") +
            "\nValue exceeds bitslice range: /kvo-config/TX_settings/0/Transmitter_Setting1/TxPhaseOffset = "
            "\"64/fc\"");
    QVERIFY(!QFile::exists(path("out/kvo_NSC_RfConfigVal.c")));
}

// The C export through the window's action writes the line's C files, whose metadata names the
// project and the export's time, and the status bar tells where they went. What the export does
// with a failure or a cancelled dialog is the project files' own test.
void tst_MainWindowProjectFiles::exportCFiles()
{
    const QString project = path("demo.vltmox");
    QVERIFY(writeProject(project));
    m_window->loadFile(project);
    QDir().mkpath(path("out"));
    m_dialogs.answer({path("out")});

    action("actionGenerate_C")->trigger();
    const QString source = path("out/kvo_NSC_RfConfigVal.c");
    QVERIFY(QFile::exists(path("out/kvo_NSC_RfConfigVal.h")));
    const QString text = QString::fromUtf8(readFile(source));
    QVERIFY(text.contains(QRegularExpression("Input file\\s*:\\s*" + QRegularExpression::escape(project))));
    QVERIFY(text.contains(QRegularExpression(R"(Date/Time\s*:\s*2024-03-05 07:08:09)")));
    QCOMPARE(m_window->statusBar()->currentMessage(), "Files have been exported to " + path("out"));
    QVERIFY(hasTimer(m_window->statusBar(), 5000));
}
void tst_MainWindowProjectFiles::typedStepReachesEveryAction_data()
{
    QTest::addColumn<QString>("operation");
    // 90% is listed, as the default project's Type B steps hold it: typing 90 opens the popup that
    // offers it, and the typed value is what counts.
    QTest::addColumn<int>("typed");
    // What reads the configuration: each gets the typed value.
    QTest::newRow("Save, Ctrl+S") << "save" << 33;
    QTest::newRow("Save As, tool bar") << "save as" << 33;
    QTest::newRow("DAT export") << "DAT export" << 33;
    QTest::newRow("C export, tool bar") << "C export" << 33;
    QTest::newRow("a view's Start") << "start" << 33;
    QTest::newRow("Save, Ctrl+S, completion open") << "save" << 90;
    // What leaves it: each asks about the typed value, which is unsaved.
    QTest::newRow("Quit") << "quit" << 33;
    QTest::newRow("the window's close button") << "close" << 33;
    QTest::newRow("Open, Ctrl+O") << "open" << 33;
    QTest::newRow("a dropped project") << "drop" << 33;
    QTest::newRow("a recent file") << "recent file" << 33;
    QTest::newRow("a default project") << "default project" << 33;
    QTest::newRow("Quit, completion open") << "quit" << 90;
    QTest::newRow("the window's close button, completion open") << "close" << 90;
    QTest::newRow("Open, Ctrl+O, completion open") << "open" << 90;
}

// A saved project is open and a value typed into a waveshaping step, neither Enter nor Tab
// pressed, maybe with the popup of listed amplitudes open under it. Whatever reads or leaves the
// configuration next takes the value as leaving the step would (33 fixed up to 33%), and the step
// keeps the focus.
void tst_MainWindowProjectFiles::typedStepReachesEveryAction()
{
    QFETCH(QString, operation);
    QFETCH(int, typed);
    const bool completion = typed == 90;
    const double typedValue = typed;
    const QString typedText = QString::number(typed);
    const QString project = path("project.vltmox");
    QVERIFY(writeProject(project));
    m_window->loadFile(project);
    QVERIFY(!AppModel::instance()->updatedByUi());
    kvo::ui::SigDetMeasurementWidget *view = nullptr;
    if (operation == "start") {
        view = openRunView();
        QVERIFY(view);
    }
    action("actionWaveshapingA")->trigger();
    auto *step = child<kvo::ui::FilteredComboBox>(m_window, "cb0000");
    QVERIFY(step && step->isVisible() && step->isEnabled());
    const auto stepValue = [] { return typedStep(*AppModel::instance()->configuration()); };
    QVERIFY(stepValue() != typedValue);
    const auto datFile = [this](const QString &name) {
        QString errorText;
        const QString target = path(name);
        return kvo::model::writers::writeRFDatFile(*AppModel::instance()->configuration(), target, errorText,
                                                   {})
                   ? readFile(target)
                   : QByteArray();
    };
    const QByteArray datBefore = datFile("before.dat");

    typeInto(step, typedText);
    QCOMPARE(step->currentText(), typedText);
    QCOMPARE(QApplication::activePopupWidget() != nullptr, completion);
    // Keys go where the window system sends them: to the popup while it is open.
    QWidget *keys = completion ? QApplication::activePopupWidget() : step;
    QVERIFY(!AppModel::instance()->updatedByUi()); // nothing committed yet

    ModalAnswerer answerer;
    const bool leaves =
        QStringList{"quit", "close", "open", "drop", "recent file", "default project"}.contains(operation);
    if (leaves)
        answerer.press(QDialogButtonBox::Cancel);
    perform(operation, keys, view, answerer);
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    if (leaves) {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("Unsaved data"));
        QVERIFY(m_dialogs.seen().isEmpty()); // Cancel: nothing was opened
        QVERIFY(m_window);
        QCOMPARE(m_window->currentFile(), project);
        QCOMPARE(m_window->windowTitle(), "* project.vltmox - " + TOOL);
    }
    QCOMPARE(stepValue(), typedValue);
    QCOMPARE(step->currentText(), typedText + '%');
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(m_window->focusWidget(), step); // the window's, once it is active again after a box
    QVERIFY(!step->lineEdit()->hasSelectedText());

    const QByteArray datAfter = datFile("after.dat");
    QVERIFY(datAfter != datBefore); // the step is in what a run or an export sends
    if (operation == "save" || operation == "save as") {
        const QString saved = operation == "save" ? project : path("saved.vltmox");
        QCOMPARE(m_window->currentFile(), saved);
        QCOMPARE(m_window->windowTitle(), QFileInfo(saved).fileName() + " - " + TOOL);
        const auto reread = reload(saved);
        QVERIFY(reread);
        QCOMPARE(typedStep(*reread->configuration()), typedValue);
    } else if (operation == "DAT export") {
        QCOMPARE(readFile(path("out/NSC_RF_CONFIG.dat")), datAfter);
    } else if (operation == "C export") {
        QDir().mkpath(path("again"));
        QString errorText;
        QVERIFY2(!m_window->exportCFiles(path("again"), errorText), qPrintable(errorText));
        QCOMPARE(readFile(path("out/kvo_NSC_RfConfigVal.c")), readFile(path("again/kvo_NSC_RfConfigVal.c")));
    } else if (operation == "start") {
        const std::vector<uint8_t> sent = m_board->rfConfig();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sent.data()), qsizetype(sent.size())), datAfter);
    }
}

void tst_MainWindowProjectFiles::unfinishedNumberPutBackBeforeRead_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("Save, Ctrl+S") << "save";
    QTest::newRow("Save As, tool bar") << "save as";
    QTest::newRow("DAT export") << "DAT export";
    QTest::newRow("C export, tool bar") << "C export";
    QTest::newRow("a view's Start") << "start";
}

// The other fields take each whole value as it is typed; what they hold back is a number too short
// for the field's range (33 for the SPI clock of 120000 Hz and up). Whatever reads the
// configuration next puts it back as leaving the field would, so the field shows what was saved,
// exported or sent, and not a number that went nowhere.
void tst_MainWindowProjectFiles::unfinishedNumberPutBackBeforeRead()
{
    QFETCH(QString, operation);
    const QString project = path("project.vltmox");
    QVERIFY(writeProject(project));
    m_window->loadFile(project);
    kvo::ui::SigDetMeasurementWidget *view = nullptr;
    if (operation == "start") {
        view = openRunView();
        QVERIFY(view);
    }
    action("actionSysConfig")->trigger();
    auto *field = child<QSpinBox>(m_window, "spinBoxSpiClockFrequency");
    QVERIFY(field && field->isVisible() && field->isEnabled());
    const auto held = [] { return AppModel::instance()->configuration()->systemConfig()->spiClockFrequency; };
    const auto before = held();
    QCOMPARE(field->value(), int(before));
    const QString shownBefore = field->text();

    typeInto(field, QStringLiteral("33"));
    QCOMPARE(field->cleanText(), QStringLiteral("33"));

    // What the field shows as a run starts: the box at the run's end takes the focus for a while.
    QString shownAtStart;
    const QMetaObject::Connection started =
        connect(AppModel::instance(), &AppModel::measurementRunningChanged, this, [&] {
            if (AppModel::instance()->measurementRunning() && shownAtStart.isNull())
                shownAtStart = field->text();
        });
    const auto stopWatching = qScopeGuard([&] { disconnect(started); });
    ModalAnswerer answerer;
    perform(operation, field, view, answerer);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));

    if (operation == "start")
        QCOMPARE(shownAtStart, shownBefore);
    QCOMPARE(field->text(), shownBefore);
    QCOMPARE(held(), before);
    QVERIFY(!AppModel::instance()->updatedByUi());
    QCOMPARE(m_window->focusWidget(), field);
    if (operation == "save" || operation == "save as") {
        const QString saved = operation == "save" ? project : path("saved.vltmox");
        QCOMPARE(m_window->windowTitle(), QFileInfo(saved).fileName() + " - " + TOOL);
        const auto reread = reload(saved);
        QVERIFY(reread);
        QCOMPARE(reread->configuration()->systemConfig()->spiClockFrequency, before);
    }
}

// A window deleted while a value is still being typed, as a program may delete it without closing
// it: the field commits the value as it goes, which must not reach the half-destroyed window.
void tst_MainWindowProjectFiles::windowGoesWhileTyping()
{
    QVERIFY(writeProject(path("project.vltmox")));
    m_window->loadFile(path("project.vltmox"));
    action("actionWaveshapingA")->trigger();
    auto *step = child<kvo::ui::FilteredComboBox>(m_window, "cb0000");
    QVERIFY(step);
    typeInto(step, QStringLiteral("33"));
    QVERIFY(!AppModel::instance()->updatedByUi());
    delete m_window.data();
    QVERIFY(!m_window);
}

KVO_WINDOW_TEST_MAIN(tst_MainWindowProjectFiles)

#include "tst_MainWindowProjectFiles.moc"

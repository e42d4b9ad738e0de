/*
 * Tests the reader line's main window through TestWindow, a subclass that exposes the window's
 * list of high-bit-rate views and its method for building views not yet shown. Before each test,
 * init clears the settings, ends any run, empties the apps cache and opens a new window at 1100 x
 * 760; cleanup marks the configuration as not updated so that deleting the window asks nothing.
 * Tests choose modules through the tree's selection model with pick, then inspect the current page
 * of "stackedWidget" and the configuration that AppModel holds. A view not yet opened sits in the
 * stack as a plain QWidget page until it is shown or until buildPendingViews runs. The JSON that
 * KvoJsonWriter writes serves as the before-and-after snapshot whenever a test checks that
 * building or binding views changes no value.
 */
#include "support/TreeFixtures.h"

#include "app/MainWindowMOX.h"
#include "app/ModulesModel.h"
#include "apps/Cache.h"
#include "config/settingskeys.h"
#include "model/AmplitudeSelectionModel.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/CardModeSetting.h"
#include "model/JsonEdits.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"
#include "model/RxSetting.h"
#include "model/SystemConfig.h"
#include "model/TxPowerSettings.h"
#include "support/ModalAnswerer.h"
#include "support/RowPixels.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"
#include "ui/KvoWidget.h"
#include "ui/editors/EditorFixtures.h"
#include "ui/editors/WaveshapingWidget.h"
#include "ui/views/RssiMeasurementWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayoutItem>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <functional>

using kvo::model::AppModel;
using kvo::model::KvoConfig;
using kvo::model::NfcType;

namespace {

// Formats a frame as "width x height at x, y"; a 1024 x 700 frame at the origin gives "1024 x 700
// at 0, 0". It is used as the failure text when a frame must lie within a screen's available area.
QString placeText(const QRect &frame)
{
    return QStringLiteral("%1 x %2 at %3, %4")
        .arg(frame.width())
        .arg(frame.height())
        .arg(frame.x())
        .arg(frame.y());
}

// The line's window with its high-bit-rate list in view.
class TestWindow : public kvo::ui::MainWindowMOX
{
public:
    // Built without a parent, so it is a top-level window that the tests delete themselves.
    TestWindow()
        : MainWindowMOX(nullptr)
    {}
    // Returns a reference into the window's own list, valid only while the window lives. Views
    // join the list as they are built, so its contents depend on which pages exist at the time it
    // is read.
    const std::vector<kvo::ui::KvoWidget *> &hbrViews() const { return m_hbrViews; }
    using MainWindowMOX::buildPendingViews;
};

// A view as the window's tests name it: by class, a waveshaping page with its base type.
QString viewName(const QWidget *view)
{
    // A null view gets a readable name, so a failed comparison prints "(none)" instead of an empty
    // class name.
    if (!view)
        return QStringLiteral("(none)");
    // The waveshaping pages share one class, so the base type's integer value picks a letter from
    // "ABFV" by position; the value 2 gives the suffix "F".
    if (const auto *page = qobject_cast<const kvo::ui::WaveshapingWidget *>(view))
        return QStringLiteral("kvo::ui::WaveshapingWidget ") + QLatin1Char("ABFV"[int(page->baseType())]);
    // Other pages go by their meta-object's class name, which includes the namespace, as in
    // "kvo::ui::ReceiverWidget". Placeholder pages of views not yet built give "QWidget".
    return QString::fromLatin1(view->metaObject()->className());
}

// Searches every descendant check box for the option's caption and returns the first match, or
// nullptr if none matches. Callers dereference the result directly, so the window must contain the
// box.
QCheckBox *hbrBox(QWidget *window)
{
    // The search runs over the whole tree of children, so it also finds the box inside views that
    // were built after the window opened.
    for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
        if (box->text() == QLatin1String("Show High Baudrates"))
            return box;
    }
    return nullptr;
}

// A view that draws the user's eye to a module, connected to the window by name.
class BlinkingView : public QWidget
{
    Q_OBJECT
public:
    // The string-based SIGNAL/SLOT connection is resolved at run time against the window's slot of
    // that name, just as a view would connect without knowing the window's type. Because the view
    // is a child of the window, the connection ends when either of them is destroyed.
    explicit BlinkingView(QWidget *window)
        : QWidget(window)
    {
        connect(this, SIGNAL(blinkTreeViewItem(QString)), window, SLOT(blinkTreeViewItem(QString)));
    }
signals:
    // Carries a module's display text, such as "Power Settings", which the window looks for in its
    // tree.
    void blinkTreeViewItem(const QString &text);
};

} // namespace

// Registers the change function type with the meta-type system, so that a QTest data column can
// hold the edits used by projectBeyondEveryRangeBindsUnchanged.
Q_DECLARE_METATYPE(std::function<void(QJsonObject &)>)

// The reader line's window: its tree and the view each module shows, the first view, the
// receiver pages among the views, the C export and how a configuration reaches every view.
class tst_MainWindowMOX : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void treeOfTheLine();
    void pickingShowsItsView_data();
    void pickingShowsItsView();
    void discoveryShownAfterStart();
    void typeFVActionBelongsToWindow();
    void highBitRateViews();
    void exportCFiles_data();
    void exportCFiles();
    void loadReachesEveryBuiltView();
    void viewBuiltOnFirstShow_data();
    void viewBuiltOnFirstShow();
    void amplitudeListWhicheverPageOpensFirst_data();
    void amplitudeListWhicheverPageOpensFirst();
    void buildingViewsChangesNoValue();
    void loadingAFileBuildsNoView();
    void projectBeyondEveryRangeBindsUnchanged_data();
    void projectBeyondEveryRangeBindsUnchanged();
    void viewBlinksTreeRow_data();
    void viewBlinksTreeRow();
    void modulesDockShowsEntriesWhole();
    void firstSizeFitsScreen_data();
    void firstSizeFitsScreen();
    void secondStartFitsScreen_data();
    void secondStartFitsScreen();
    void screenshots();

private:
    // Creates the window, loads its view, sizes it, shows it, and returns the pointer that is also
    // stored in m_window.
    TestWindow *openWindow();
    // Looked up again on each call, so it follows whichever window m_window holds after a test
    // replaces the one that init opened.
    QTreeView *tree() const { return m_window->findChild<QTreeView *>(QStringLiteral("modulesTreeView")); }
    QWidget *currentView() const
    {
        // The current page may be a plain QWidget placeholder until the view behind it has been
        // built.
        return m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget();
    }
    void pick(const QModelIndex &index);
    QList<kvo::ui::KvoWidget *> kvoViews() const;
    // The pages of the stack that are views, not the empty pages of views not yet built.
    QList<QWidget *> builtViews() const;

    // A QPointer becomes null once the window is destroyed, so cleanup deletes it only while it
    // still exists.
    QPointer<TestWindow> m_window;
};

void tst_MainWindowMOX::initTestCase()
{
    // Called once, before any window is built, because each window reads QSettings from its
    // construction on.
    isolateSettings();
    // Deleting the last window between tests must not quit the application.
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_MainWindowMOX::init()
{
    // Stored geometry, dock widths and the log's visibility from an earlier test would otherwise
    // change how the new window opens. Tests that check a stored value write it and read it back
    // within a single test.
    QSettings().clear();
    // A run left over from an earlier test would change what the window enables and what a refresh
    // shows.
    AppModel::instance()->setMeasurementRunning(nullptr);
    kvo::apps::Cache::instance()->clear();
    // Every test therefore starts with a loaded, shown window on its start view.
    openWindow();
}

void tst_MainWindowMOX::cleanup()
{
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
}

TestWindow *tst_MainWindowMOX::openWindow()
{
    // Kept in the QPointer member, so cleanup can find it and delete it.
    m_window = new TestWindow;
    // The view is loaded before the window is resized and shown, so the window appears with its
    // start view already selected.
    m_window->loadView();
    // A fixed size gives every test the same layout. Tests that check the window's own first size
    // delete this window and open one without a resize.
    m_window->resize(1100, 760);
    m_window->show();
    // A failed exposure only produces a warning here; tests that depend on exposure verify it
    // themselves.
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("the window was not exposed");
    return m_window;
}

// As a click on the row does it.
void tst_MainWindowMOX::pick(const QModelIndex &index)
{
    // Tests go through the tree's selection model, which is the path a click takes to the window's
    // view switch.
    QItemSelectionModel *selection = tree()->selectionModel();
    // Clearing the current index first makes the next call a real change even when the index is
    // already current, so currentChanged fires and the view switch runs every time.
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// The views on the view base, in stack order.
QList<kvo::ui::KvoWidget *> tst_MainWindowMOX::kvoViews() const
{
    // Collects only the pages on the KvoWidget base; placeholders and views on other bases are
    // skipped.
    QList<kvo::ui::KvoWidget *> views;
    const auto *stack = m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    for (int i = 0; i < stack->count(); ++i) {
        // Stack order is the order in which the window added its pages, and
        // loadReachesEveryBuiltView compares it against the order of the module tree.
        if (auto *view = qobject_cast<kvo::ui::KvoWidget *>(stack->widget(i)))
            views.append(view);
    }
    return views;
}

QList<QWidget *> tst_MainWindowMOX::builtViews() const
{
    QList<QWidget *> views;
    const auto *stack = m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    for (int i = 0; i < stack->count(); ++i) {
        // A placeholder is an exact QWidget, while every built view is a subclass of it. For that
        // reason the class name is compared here, because qobject_cast to QWidget would accept
        // every page.
        if (QString::fromLatin1(stack->widget(i)->metaObject()->className()) != QLatin1String("QWidget"))
            views.append(stack->widget(i));
    }
    return views;
}

void tst_MainWindowMOX::treeOfTheLine()
{
    // The tree's model supplies both the rows compared below and the indexes used to look up
    // paths.
    const QAbstractItemModel &model = *tree()->model();
    // Every entry in row order, parents before their children, with levels joined by " > "; the
    // suffix on the leaf entries comes from treeOf and is compared only as text.
    QCOMPARE(treeOf(model), (QStringList{"System Configuration",
                                         "System Configuration > System Configuration *",
                                         "RF Configuration",
                                         "RF Configuration > Receiver",
                                         "RF Configuration > Receiver > Type A/B *",
                                         "RF Configuration > Receiver > Type F/V *",
                                         "RF Configuration > Transmitter",
                                         "RF Configuration > Transmitter > Power Settings *",
                                         "RF Configuration > Transmitter > LPCD Settings *",
                                         "RF Configuration > Transmitter > Waveshaping Type A *",
                                         "RF Configuration > Transmitter > Waveshaping Type B *",
                                         "RF Configuration > Transmitter > Waveshaping Type V *",
                                         "RF Configuration > Transmitter > Waveshaping Type F *",
                                         "RF Configuration > Card Mode",
                                         "RF Configuration > Card Mode > Card Mode *",
                                         "Application Configuration",
                                         "Application Configuration > Polling Settings *",
                                         "Applications",
                                         "Applications > Discovery *",
                                         "Applications > EMVCo Loopback *",
                                         "Applications > FeliCa DTE *",
                                         "Applications > NDEF *",
                                         "Applications > Q Measurement *",
                                         "Applications > HCE T4T *",
                                         "Applications > DDPC Measurements *",
                                         "Applications > Signal Detector Measurements *",
                                         "Applications > Debug *",
                                         "Applications > GPIO *"}));
    // A single column with its header hidden and empty: the tree shows only the module names.
    QCOMPARE(model.columnCount(), 1);
    QVERIFY(tree()->isHeaderHidden());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
    // The first top-level row is visible at start.
    QVERIFY(!tree()->isRowHidden(0, QModelIndex()));
    // The Transmitter branch is expanded when the window opens.
    QVERIFY(tree()->isExpanded(findPath(model, "RF Configuration > Transmitter")));
}

void tst_MainWindowMOX::pickingShowsItsView_data()
{
    // The module's path in the tree, and the expected page in the form that viewName gives.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("view");

    QTest::newRow("system") << "System Configuration > System Configuration"
                            << "kvo::ui::SysConfigWidget";
    // A group row shows the view of one of its children: the system group shows the system page.
    QTest::newRow("system group") << "System Configuration"
                                  << "kvo::ui::SysConfigWidget";
    QTest::newRow("type A/B") << "RF Configuration > Receiver > Type A/B"
                              << "kvo::ui::ReceiverWidget";
    QTest::newRow("type F/V") << "RF Configuration > Receiver > Type F/V"
                              << "kvo::ui::ReceiverFVWidget";
    QTest::newRow("receiver") << "RF Configuration > Receiver"
                              << "kvo::ui::ReceiverWidget";
    // Both the RF group and the Receiver group show the Type A/B receiver page, and the
    // Transmitter group shows the power settings page.
    QTest::newRow("RF group") << "RF Configuration"
                              << "kvo::ui::ReceiverWidget";
    QTest::newRow("transmitter") << "RF Configuration > Transmitter"
                                 << "kvo::ui::TxPowerSettingsWidget";
    QTest::newRow("power settings") << "RF Configuration > Transmitter > Power Settings"
                                    << "kvo::ui::TxPowerSettingsWidget";
    QTest::newRow("lpcd") << "RF Configuration > Transmitter > LPCD Settings"
                          << "kvo::ui::TxLpcdWidget";
    QTest::newRow("waveshaping A") << "RF Configuration > Transmitter > Waveshaping Type A"
                                   << "kvo::ui::WaveshapingWidget A";
    QTest::newRow("waveshaping B") << "RF Configuration > Transmitter > Waveshaping Type B"
                                   << "kvo::ui::WaveshapingWidget B";
    QTest::newRow("waveshaping V") << "RF Configuration > Transmitter > Waveshaping Type V"
                                   << "kvo::ui::WaveshapingWidget V";
    QTest::newRow("waveshaping F") << "RF Configuration > Transmitter > Waveshaping Type F"
                                   << "kvo::ui::WaveshapingWidget F";
    // The Card Mode group and its only entry show the same page.
    QTest::newRow("card mode item") << "RF Configuration > Card Mode"
                                    << "kvo::ui::CardModeWidget";
    QTest::newRow("card mode") << "RF Configuration > Card Mode > Card Mode"
                               << "kvo::ui::CardModeWidget";
    QTest::newRow("polling") << "Application Configuration > Polling Settings"
                             << "kvo::ui::AppConfigPollingWidget";
    // The Applications group shows the Discovery view, which is also the start view.
    QTest::newRow("applications group") << "Applications"
                                        << "kvo::ui::DiscoveryWidget";
    QTest::newRow("discovery") << "Applications > Discovery"
                               << "kvo::ui::DiscoveryWidget";
    QTest::newRow("emvco") << "Applications > EMVCo Loopback"
                           << "kvo::ui::EmvcoWidget";
    QTest::newRow("felica") << "Applications > FeliCa DTE"
                            << "kvo::ui::FeliCaWidget";
    QTest::newRow("ndef") << "Applications > NDEF"
                          << "kvo::ui::NDEFWidget";
    QTest::newRow("q measurement") << "Applications > Q Measurement"
                                   << "kvo::ui::QMeasurementWidget";
    QTest::newRow("hce") << "Applications > HCE T4T"
                         << "kvo::ui::HCEApplicationWidget";
    QTest::newRow("ddpc") << "Applications > DDPC Measurements"
                          << "kvo::ui::RssiMeasurementWidget";
    QTest::newRow("signal detector") << "Applications > Signal Detector Measurements"
                                     << "kvo::ui::SigDetMeasurementWidget";
    QTest::newRow("debug") << "Applications > Debug"
                           << "kvo::ui::DebugWidget";
    QTest::newRow("gpio") << "Applications > GPIO"
                          << "kvo::ui::GpioWidget";
}

void tst_MainWindowMOX::pickingShowsItsView()
{
    // Both columns come from the current data row.
    QFETCH(QString, path);
    QFETCH(QString, view);
    // An invalid index would mean the path is no longer in the tree; the test stops there instead
    // of picking nothing.
    const QModelIndex index = findPath(*tree()->model(), path);
    QVERIFY(index.isValid());
    // From another view, so that a view that is already shown cannot pass.
    pick(findPath(*tree()->model(), path.contains("Discovery") || path == "Applications"
                                        ? "Applications > GPIO"
                                        : "Applications > Discovery"));
    // The earlier pick moved away to another view; Discovery is the start view, so paths that lead
    // to it begin from GPIO instead.
    pick(index);
    QCOMPARE(viewName(currentView()), view);
}

void tst_MainWindowMOX::discoveryShownAfterStart()
{
    // The start state: Discovery is shown, its row is current and selected, and opening the window
    // has not marked the project as changed.
    QCOMPARE(viewName(currentView()), QStringLiteral("kvo::ui::DiscoveryWidget"));
    QCOMPARE(pathOf(tree()->currentIndex()), QStringLiteral("Applications > Discovery"));
    QVERIFY(tree()->selectionModel()->isSelected(tree()->currentIndex()));
    QVERIFY(!AppModel::instance()->configuration()->updated());
}

void tst_MainWindowMOX::typeFVActionBelongsToWindow()
{
    // The tree's model is the window's ModulesModel, so the static cast reaches its action lookup.
    const auto *model = static_cast<const kvo::ui::ModulesModel *>(tree()->model());
    // Looked up by display text through the model's own index overload, at the top level.
    QAction *typeFV = model->action(model->index(QStringLiteral("Type F/V"), QModelIndex()));
    QVERIFY(typeFV);
    // The action is owned by the window, so it lives and dies with the window.
    QCOMPARE(typeFV->parent(), static_cast<QObject *>(m_window.data()));
    // Triggering it shows the F/V receiver page, but the action stays unchecked.
    typeFV->trigger();
    QCOMPARE(viewName(currentView()), QStringLiteral("kvo::ui::ReceiverFVWidget"));
    QVERIFY(!typeFV->isChecked());

    // The object names and display texts differ: "actionReceiver" reads "Type A/B" and is checked
    // once triggered, and "actionTransmitter" reads "Power Settings".
    auto *receiver = m_window->findChild<QAction *>(QStringLiteral("actionReceiver"));
    QCOMPARE(receiver->text(), QStringLiteral("Type A/B"));
    receiver->trigger();
    QCOMPARE(viewName(currentView()), QStringLiteral("kvo::ui::ReceiverWidget"));
    QVERIFY(receiver->isChecked());
    QCOMPARE(m_window->findChild<QAction *>(QStringLiteral("actionTransmitter"))->text(),
             QStringLiteral("Power Settings"));

    // Not among the actions the window's showApp knows.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("No view is registered for the module \"Type F/V\""));
    // showApp does not know this action, so it logs the warning that ignoreMessage expects and
    // leaves the current page as it was. The test fails if that warning does not appear.
    m_window->showApp(typeFV, false);
    QCOMPARE(viewName(currentView()), QStringLiteral("kvo::ui::ReceiverWidget"));
}

void tst_MainWindowMOX::highBitRateViews()
{
    // Views built on first show register as they are built.
    m_window->buildPendingViews();
    // The names are sorted because the list's order depends on the order in which the views were
    // built.
    QStringList names;
    for (const kvo::ui::KvoWidget *view : m_window->hbrViews())
        names.append(viewName(view));
    names.sort();
    // Seven views react to the option: both receiver pages, the signal detector page and all four
    // waveshaping pages.
    QCOMPARE(names, (QStringList{"kvo::ui::ReceiverFVWidget", "kvo::ui::ReceiverWidget",
                                 "kvo::ui::SigDetMeasurementWidget", "kvo::ui::WaveshapingWidget A",
                                 "kvo::ui::WaveshapingWidget B", "kvo::ui::WaveshapingWidget F",
                                 "kvo::ui::WaveshapingWidget V"}));

    // Both group boxes are shown by default; one click on the option's box hides both.
    auto *a212 = m_window->findChild<QGroupBox *>(QStringLiteral("typeA212Group"));
    auto *v053 = m_window->findChild<QGroupBox *>(QStringLiteral("typeV053groupBox"));
    QVERIFY(!a212->isHidden());
    QVERIFY(!v053->isHidden());
    hbrBox(m_window)->click();
    QVERIFY(a212->isHidden());
    QVERIFY(v053->isHidden());
    // typeV026groupBox stays visible after the click, so the option hides only certain rows.
    QVERIFY(!m_window->findChild<QGroupBox *>(QStringLiteral("typeV026groupBox"))->isHidden());
}

void tst_MainWindowMOX::exportCFiles_data()
{
    // One row exports into an existing folder; the other exports into a folder that does not
    // exist.
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("written") << true;
    QTest::newRow("no such folder") << false;
}

void tst_MainWindowMOX::exportCFiles()
{
    QFETCH(bool, folderExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The missing folder lies inside a valid temporary directory, so only its absence differs
    // between the two rows.
    const QString folder = folderExists ? dir.path() : dir.filePath(QStringLiteral("missing"));

    QString errorText;
    // The return value is true when the export fails, and errorText is filled only in that case.
    const bool failed = m_window->exportCFiles(folder, errorText);
    QCOMPARE(failed, !folderExists);
    QCOMPARE(errorText.isEmpty(), folderExists);
    // Both the .c and the .h file are checked: both exist in the written case, and neither exists
    // when the folder is missing.
    for (const char *name : {"kvo_NSC_RfConfigVal.c", "kvo_NSC_RfConfigVal.h"}) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        QCOMPARE(file.exists(), folderExists);
        if (!folderExists)
            continue;
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Without a current project file the origin is the extension alone.
        QVERIFY(text.contains(QRegularExpression(R"(Input file\s*:\s*\.vltmox\b)")));
        // The header carries the tool's version line, matched as text.
        QVERIFY(text.contains(QRegularExpression(R"(Config Tool version\s*:\s*1\.5\.0\b)")));
        // Only the shape of the date and time is checked (four-digit year, then two-digit fields),
        // not its value.
        QVERIFY(text.contains(QRegularExpression(R"(Date/Time\s*:\s*\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    }
}

void tst_MainWindowMOX::loadReachesEveryBuiltView()
{
    // Every view is built first, so that every view exists when the load arrives.
    m_window->buildPendingViews();
    QTemporaryDir dir;
    // The current configuration is saved and loaded back, so the file's values match what the
    // views already show.
    const QString path = dir.filePath(QStringLiteral("plain.vltmox"));
    QVERIFY(AppModel::instance()->saveConfiguration(path));
    m_window->loadFile(path);
    // Read after loadFile, because the load may leave a different configuration object in
    // AppModel.
    KvoConfig *loaded = AppModel::instance()->configuration();

    // Every view has it, in the order of the module tree, and the plain editors listen to its settings.
    QStringList bound;
    for (const kvo::ui::KvoWidget *view : kvoViews()) {
        QVERIFY2(view->config() == loaded, qPrintable(viewName(view)));
        bound.append(viewName(view));
    }
    // Sixteen KvoWidget views in stack order. The pages missing here are not on that base, and
    // four of their settings objects are checked below through their receivers instead.
    QCOMPARE(
        bound,
        (QStringList{"kvo::ui::ReceiverWidget", "kvo::ui::ReceiverFVWidget", "kvo::ui::WaveshapingWidget A",
                     "kvo::ui::WaveshapingWidget B", "kvo::ui::WaveshapingWidget V",
                     "kvo::ui::WaveshapingWidget F", "kvo::ui::DiscoveryWidget", "kvo::ui::EmvcoWidget",
                     "kvo::ui::FeliCaWidget", "kvo::ui::NDEFWidget", "kvo::ui::QMeasurementWidget",
                     "kvo::ui::HCEApplicationWidget", "kvo::ui::RssiMeasurementWidget",
                     "kvo::ui::SigDetMeasurementWidget", "kvo::ui::DebugWidget", "kvo::ui::GpioWidget"}));
    // At least one receiver on each settings object's settingsUpdated shows that something listens
    // to the loaded configuration, not to the one it replaced.
    QVERIFY(receiverCount(loaded->appConfigPolling(), SIGNAL(settingsUpdated())) > 0);
    QVERIFY(receiverCount(loaded->cardModeSetting(), SIGNAL(settingsUpdated())) > 0);
    QVERIFY(receiverCount(loaded->txPowerSettings(), SIGNAL(settingsUpdated())) > 0);
    QVERIFY(receiverCount(loaded->systemConfig(), SIGNAL(settingsUpdated())) > 0);
    // Loading an unchanged file does not mark the project as changed.
    QVERIFY(!loaded->updated());
}

void tst_MainWindowMOX::viewBuiltOnFirstShow_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("view");
    // The object name of a widget inside the view that the option hides; it is empty for views
    // that do not react to the option.
    QTest::addColumn<QString>("highBitRateRow"); // a widget of a row the option hides

    QTest::newRow("type F/V") << "RF Configuration > Receiver > Type F/V"
                              << "kvo::ui::ReceiverFVWidget"
                              << "typeV053groupBox";
    QTest::newRow("power settings") << "RF Configuration > Transmitter > Power Settings"
                                    << "kvo::ui::TxPowerSettingsWidget"
                                    << "";
    QTest::newRow("card mode") << "RF Configuration > Card Mode > Card Mode"
                               << "kvo::ui::CardModeWidget"
                               << "";
    QTest::newRow("polling") << "Application Configuration > Polling Settings"
                             << "kvo::ui::AppConfigPollingWidget"
                             << "";
    QTest::newRow("waveshaping B") << "RF Configuration > Transmitter > Waveshaping Type B"
                                   << "kvo::ui::WaveshapingWidget B"
                                   << "cb0150";
    QTest::newRow("waveshaping F") << "RF Configuration > Transmitter > Waveshaping Type F"
                                   << "kvo::ui::WaveshapingWidget F"
                                   << "cb1196";
    QTest::newRow("emvco") << "Applications > EMVCo Loopback"
                           << "kvo::ui::EmvcoWidget"
                           << "";
    QTest::newRow("felica") << "Applications > FeliCa DTE"
                            << "kvo::ui::FeliCaWidget"
                            << "";
    QTest::newRow("ndef") << "Applications > NDEF"
                          << "kvo::ui::NDEFWidget"
                          << "";
    QTest::newRow("q measurement") << "Applications > Q Measurement"
                                   << "kvo::ui::QMeasurementWidget"
                                   << "";
    QTest::newRow("hce") << "Applications > HCE T4T"
                         << "kvo::ui::HCEApplicationWidget"
                         << "";
    QTest::newRow("ddpc") << "Applications > DDPC Measurements"
                          << "kvo::ui::RssiMeasurementWidget"
                          << "";
    QTest::newRow("signal detector") << "Applications > Signal Detector Measurements"
                                     << "kvo::ui::SigDetMeasurementWidget"
                                     << "applyThTypeA212Button";
    QTest::newRow("debug") << "Applications > Debug"
                           << "kvo::ui::DebugWidget"
                           << "";
    QTest::newRow("gpio") << "Applications > GPIO"
                          << "kvo::ui::GpioWidget"
                          << "";
}

void tst_MainWindowMOX::viewBuiltOnFirstShow()
{
    QFETCH(QString, path);
    QFETCH(QString, view);
    QFETCH(QString, highBitRateRow);
    const auto *stack = m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    // The view is not yet in the stack, which proves that the pick below builds it.
    for (int i = 0; i < stack->count(); ++i)
        QVERIFY(viewName(stack->widget(i)) != view);
    // Switched before the view exists: it must still get the option's state.
    hbrBox(m_window)->click();

    const QModelIndex index = findPath(*tree()->model(), path);
    // Picking the row builds the view and shows it.
    pick(index);
    QWidget *shown = currentView();
    QCOMPARE(viewName(shown), view);
    // The new view becomes a page of the stack itself.
    QCOMPARE(shown->parentWidget(), stack);
    // A KvoWidget view is bound to the current configuration as it is built.
    if (const auto *kvoView = qobject_cast<kvo::ui::KvoWidget *>(shown))
        QCOMPARE(kvoView->config(), AppModel::instance()->configuration());
    // Building and binding the view does not mark the project as changed.
    QVERIFY(!AppModel::instance()->configuration()->updated());
    const std::vector<kvo::ui::KvoWidget *> &hbr = m_window->hbrViews();
    // The view joins the high-bit-rate list exactly when it has a row that the option hides.
    QCOMPARE(std::count(hbr.cbegin(), hbr.cend(), shown), highBitRateRow.isEmpty() ? 0 : 1);
    if (!highBitRateRow.isEmpty()) {
        // The option was switched off before the view existed, so the row starts hidden; clicking
        // the box again shows it.
        QVERIFY(shown->findChild<QWidget *>(highBitRateRow)->isHidden());
        hbrBox(m_window)->click();
        QVERIFY(!shown->findChild<QWidget *>(highBitRateRow)->isHidden());
    }

    // Shown again, it is the same view.
    pick(findPath(*tree()->model(), "Applications > Discovery"));
    pick(index);
    // The same widget comes back, and only one copy of its class is in the stack.
    QCOMPARE(currentView(), shown);
    int copies = 0;
    for (int i = 0; i < stack->count(); ++i)
        copies += viewName(stack->widget(i)) == view ? 1 : 0;
    QCOMPARE(copies, 1);
}

namespace {

// The amplitudes in the shared list as the selectors offer them, in list order.
QStringList amplitudeList()
{
    // One list shared by every waveshaping page through the configuration; it is read in row order
    // from column 0's display text.
    const QAbstractItemModel *list = AppModel::instance()->configuration()->amplitudeSelectionModel();
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts.append(list->index(row, 0).data().toString());
    return texts;
}

} // namespace

void tst_MainWindowMOX::amplitudeListWhicheverPageOpensFirst_data()
{
    QTest::addColumn<QString>("path");

    // One row per waveshaping type, tagged with its letter; the path is built from that letter.
    for (const char *type : {"A", "B", "V", "F"})
        QTest::newRow(type)
            << QStringLiteral("RF Configuration > Transmitter > Waveshaping Type %1").arg(type);
}

// Opening a waveshaping page builds that page alone. The shared amplitude list then reads as it
// does with all four built and bound in the window's order, as a load binds them, and no value
// changes on the way.
void tst_MainWindowMOX::amplitudeListWhicheverPageOpensFirst()
{
    QFETCH(QString, path);
    KvoConfig *config = AppModel::instance()->configuration();
    // The snapshot is taken before any waveshaping page exists.
    const QJsonDocument stored = kvo::model::writers::KvoJsonWriter().writeJson(*config);

    pick(findPath(*tree()->model(), path));
    // Exactly one waveshaping page exists, and it is the page on show, so opening one page built
    // no other.
    QCOMPARE(m_window->findChildren<kvo::ui::WaveshapingWidget *>().size(), 1);
    QCOMPARE(m_window->findChildren<kvo::ui::WaveshapingWidget *>().front(), currentView());
    const QStringList openedFirst = amplitudeList();
    // Building that page left every value as it was.
    QCOMPARE(kvo::model::writers::KvoJsonWriter().writeJson(*config), stored);

    // Building the other three pages keeps both the list and the values unchanged.
    m_window->buildPendingViews();
    QCOMPARE(m_window->findChildren<kvo::ui::WaveshapingWidget *>().size(), 4);
    QCOMPARE(amplitudeList(), openedFirst);
    QCOMPARE(kvo::model::writers::KvoJsonWriter().writeJson(*config), stored);
    QVERIFY(!config->updated());

    // Loading the default project rebinds every built page, and the list must still read the same
    // afterwards.
    QVERIFY(m_window->loadDefault(QString()));
    QCOMPARE(amplitudeList(), openedFirst);
}

void tst_MainWindowMOX::buildingViewsChangesNoValue()
{
    KvoConfig *config = AppModel::instance()->configuration();
    // The snapshot is taken before the pending views are built.
    const QJsonDocument before = kvo::model::writers::KvoJsonWriter().writeJson(*config);
    m_window->buildPendingViews();
    // Sixteen KvoWidget views once everything is built; the other pages are on other bases.
    QCOMPARE(kvoViews().size(), 16);
    QCOMPARE(kvo::model::writers::KvoJsonWriter().writeJson(*config), before);
    // Building every view leaves the configuration unmarked.
    QVERIFY(!config->updated());
}

// A load builds no view the user has not opened: the views that exist get the project, the
// others when they are first shown.
void tst_MainWindowMOX::loadingAFileBuildsNoView()
{
    pick(findPath(*tree()->model(), "RF Configuration > Transmitter > Waveshaping Type B"));
    const QList<QWidget *> built = builtViews();
    QCOMPARE(built.size(), 2); // the discovery view, shown at start, and this one

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.vltmox"));
    // Saved and loaded back, so only the binding is under test.
    QVERIFY(AppModel::instance()->saveConfiguration(path));
    m_window->loadFile(path);
    KvoConfig *loaded = AppModel::instance()->configuration();
    // The load makes the file the current file.
    QCOMPARE(m_window->currentFile(), path);
    // The same pointers in the same order: no view was built or rebuilt by the load.
    QCOMPARE(builtViews(), built);
    // The views that already existed were rebound to the loaded configuration.
    for (const kvo::ui::KvoWidget *view : kvoViews())
        QVERIFY2(view->config() == loaded, qPrintable(viewName(view)));

    // A view first shown after the load is bound to the loaded configuration as it is built.
    pick(findPath(*tree()->model(), "RF Configuration > Receiver > Type F/V"));
    QCOMPARE(viewName(currentView()), QStringLiteral("kvo::ui::ReceiverFVWidget"));
    QCOMPARE(qobject_cast<kvo::ui::KvoWidget *>(currentView())->config(), loaded);
}

void tst_MainWindowMOX::projectBeyondEveryRangeBindsUnchanged_data()
{
    using Change = std::function<void(QJsonObject & main)>;
    // Each row's function edits the "kvo-config" object of the default project before that object
    // is written to a file.
    QTest::addColumn<Change>("change"); // of the default project's main object
    // Wraps a mapping of numbers into a change that rewrites every number through
    // everyNumberChanged; with value + 0.37, a 3 becomes 3.37.
    const auto everyNumber = [](std::function<double(double)> change) {
        return Change([change](QJsonObject &main) {
            const QJsonValue format = main.value("version");
            main = everyNumberChanged(main, change).toObject();
            // "version" is put back unchanged, so that the file's format is still accepted on
            // load.
            main["version"] = format;
        });
    };
    // Far outside any range on both sides, and off any whole step, so every bound and every
    // rounding applies at load.
    QTest::newRow("every number far below") << everyNumber([](double) { return -99999999.0; });
    QTest::newRow("every number far above") << everyNumber([](double) { return 99999999.0; });
    QTest::newRow("every number with a fraction") << everyNumber([](double value) { return value + 0.37; });
    // Settings addressed by slash-separated paths with array indices, set to values that the row
    // name says the pages' own rules change. The FeliCa text mixes CRLF, a bare CR and a no-break
    // space.
    QTest::newRow("what the pages' rules change") << Change([](QJsonObject &main) {
        set(main, "EmvCo_settings/0/Action", "RATS");
        set(main, "FeliCa_settings/0/genericCommands", QStringLiteral("0102\r\n03\u00a004\r"));
        set(main, "TX_settings/0/Transmitter_Setting1/TypeF_212/CwMod", "12%");
        set(main, "TX_settings/0/Transmitter_Setting2/TypeB_424/CwMod", "13%");
        set(main, "AppConfigPolling/PollCycle", 3);
        set(main, "AppConfigPolling/PollIdleTime", 0);
    });
}

// Whatever a file holds, a load leaves nothing for the pages to change: building and binding
// every view afterwards changes no value and marks nothing, so a save or an export writes the same
// whichever pages were opened.
void tst_MainWindowMOX::projectBeyondEveryRangeBindsUnchanged()
{
    using Change = std::function<void(QJsonObject & main)>;
    QFETCH(Change, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edited.vltmox"));
    // Starts from the default project as currently held, so the file differs only by the row's
    // change.
    QJsonObject document =
        kvo::model::writers::KvoJsonWriter().writeJson(*AppModel::instance()->configuration()).object();
    QJsonObject main = document.value("kvo-config").toObject();
    change(main);
    document["kvo-config"] = main;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(document).toJson());
    file.close();
    ModalAnswerer answerer;
    // Exactly one dialog is expected, answered with Ok.
    answerer.press(QDialogButtonBox::Ok); // the warning that names the values changed

    m_window->loadFile(path);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Load file warning"));
    QCOMPARE(m_window->currentFile(), path);
    KvoConfig *loaded = AppModel::instance()->configuration();
    // The load corrected values, so it marks the project as changed.
    QVERIFY(loaded->updated());
    // The values as the load left them; they are the reference for the check below.
    const QJsonDocument held = kvo::model::writers::KvoJsonWriter().writeJson(*loaded);
    // The flag is cleared so that any mark made by the binding below can be detected.
    loaded->setUpdated(false);

    // Builds and binds every page, then refreshes them from the model, so that each page's rules
    // have had their chance to change a value.
    m_window->buildPendingViews();
    m_window->updateUiModel();
    // changedValues compares the held snapshot with the current values, and ReadNotes::lines turns
    // the differences into text lines; an empty list means nothing changed.
    const QStringList changed = kvo::model::ReadNotes::lines(kvo::model::ProjectFile::changedValues(
        held, kvo::model::writers::KvoJsonWriter().writeJson(*loaded)));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n')));
    QVERIFY(!loaded->updated());
}

namespace {

// Whether the row is drawn, looked at on each timer event of the view, before the view handles it.
class RowSamples : public QObject
{
public:
    // Installs itself as an event filter on the view and removes itself in its destructor, so it
    // must not outlive the view.
    RowSamples(QAbstractItemView &view, const QModelIndex &row)
        : m_view(view)
        , m_row(row)
    {
        view.installEventFilter(this);
    }
    ~RowSamples() override { m_view.removeEventFilter(this); }
    // One entry per timer event of the view, in order; false means the row was not drawn at that
    // moment.
    QList<bool> drawn;

protected:
    // Samples before the view handles the event, and returns false so that the view still handles
    // every event.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            drawn.append(rowDrawn(m_view, m_row));
        return false;
    }

private:
    QAbstractItemView &m_view;
    // A stored index; it stays usable only while the tree's rows are not changed.
    QModelIndex m_row;
};

} // namespace

void tst_MainWindowMOX::viewBlinksTreeRow_data()
{
    // Whether the blink comes from the window's own DDPC view or from a view connected by name.
    QTest::addColumn<bool>("ddpcView");
    QTest::newRow("a view connected by name") << false;
    QTest::newRow("the window's DDPC view") << true;
}

void tst_MainWindowMOX::viewBlinksTreeRow()
{
    QFETCH(bool, ddpcView);
    // Created on the stack as a child of the window; its destructor detaches it at the end of the
    // test.
    BlinkingView view(m_window);
    const QModelIndex powerSettings =
        findPath(*tree()->model(), "RF Configuration > Transmitter > Power Settings");
    // The row is drawn before any blink, so a later undrawn sample can only come from the blink.
    QVERIFY(rowDrawn(*tree(), powerSettings));
    // The row as the tree's timer events find it, the blink's ticks among them: sampled on the
    // blink's own time, so no tick's look is missed however late the test gets to look.
    RowSamples samples(*tree(), powerSettings);
    if (ddpcView) {
        // The DDPC view exists only once it has been built; building it wires its signal to the
        // window.
        m_window->buildPendingViews();
        auto *ddpc = m_window->findChild<kvo::ui::RssiMeasurementWidget *>();
        QVERIFY(ddpc);
        // The signal is emitted directly, the same way the view would emit it.
        emit ddpc->blinkTreeViewItem(QStringLiteral("Power Settings"));
    } else {
        emit view.blinkTreeViewItem(QStringLiteral("Power Settings"));
    }
    // At least one timer event found the row undrawn, which shows that the blink hid it.
    QTRY_VERIFY_WITH_TIMEOUT(samples.drawn.contains(false), RUN_TIMEOUT_MS);
    // The row is drawn again once the blink is over.
    QTRY_VERIFY_WITH_TIMEOUT(rowDrawn(*tree(), powerSettings), RUN_TIMEOUT_MS);
}

// At the first start, at the default window size (wider where the views and the dock need it), the
// dock shows every entry of the tree whole; a width the user gives it comes back with the next window.
void tst_MainWindowMOX::modulesDockShowsEntriesWhole()
{
    delete m_window; // opened at the tests' own size
    m_window = new TestWindow;
    m_window->loadView();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Without a stored size, the window opens at least 1200 wide and exactly 800 high.
    QVERIFY(m_window->width() >= 1200);
    QCOMPARE(m_window->height(), 800);

    QTreeView *view = tree();
    // The room is the viewport's width, not the dock's, because the frame and a scroll bar take
    // some of the dock.
    const int room = view->viewport()->width();
    // The lambda is held in a std::function so that it can call itself for each row's children.
    const std::function<void(const QModelIndex &)> check = [&](const QModelIndex &parent) {
        for (int row = 0; row < view->model()->rowCount(parent); ++row) {
            const QModelIndex index = view->model()->index(row, 0, parent);
            if (view->isRowHidden(row, parent))
                continue;
            // An entry's right edge is its visual left, which includes the indentation for its
            // level, plus the width it asks for.
            const int right = view->visualRect(index).left() + view->sizeHintForIndex(index).width();
            QVERIFY2(right <= room, qPrintable(QStringLiteral("%1 ends at %2 of %3 pixels")
                                                   .arg(index.data().toString())
                                                   .arg(right)
                                                   .arg(room)));
            check(index);
        }
    };
    check(QModelIndex());
    // A failed QVERIFY2 inside the lambda only returns from the lambda, so the test stops here
    // before the second part.
    if (QTest::currentTestFailed())
        return;

    // The user widens the window and the dock; the next window opens as this one closed.
    auto *dock = m_window->findChild<QDockWidget *>(QStringLiteral("modulesDockWidget"));
    // Ninety pixels wider than the dock opened.
    const int wider = dock->width() + 90;
    // The window is widened first so that the dock has room to grow.
    m_window->resize(m_window->width() + 200, m_window->height());
    m_window->resizeDocks({dock}, {wider}, Qt::Horizontal);
    QTRY_COMPARE(dock->width(), wider);
    AppModel::instance()->configuration()->setUpdated(false); // closes without a question
    // Closing stores the window's state, including the dock's width, for the next window.
    QVERIFY(m_window->close());
    delete m_window;

    m_window = new TestWindow;
    m_window->loadView();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The next window restores the width the user gave the dock.
    QTRY_COMPARE(m_window->findChild<QDockWidget *>(QStringLiteral("modulesDockWidget"))->width(), wider);
}

void tst_MainWindowMOX::firstSizeFitsScreen_data()
{
    // The window's screen is picked by this available size; rows whose screen is missing are
    // skipped.
    QTest::addColumn<QSize>("screen"); // the available area of one of the test's screens
    QTest::addColumn<bool>("log");
    QTest::addColumn<QString>("module"); // shown after the start; empty: the start's view
    const QSize small(1024, 700);
    // 1024 x 700 is below the default size and 1600 x 1000 is above it.
    const QSize large(1600, 1000);
    QTest::newRow("1024 x 700") << small << false << "";
    QTest::newRow("1024 x 700, log shown") << small << true << "";
    QTest::newRow("1024 x 700, log shown, DDPC") << small << true << "Applications > DDPC Measurements";
    QTest::newRow("1024 x 700, log shown, HCE") << small << true << "Applications > HCE T4T";
    QTest::newRow("1600 x 1000") << large << false << "";
    QTest::newRow("1600 x 1000, log shown") << large << true << "";
    QTest::newRow("1600 x 1000, log shown, DDPC") << large << true << "Applications > DDPC Measurements";
    QTest::newRow("1600 x 1000, log shown, HCE") << large << true << "Applications > HCE T4T";
}

// The first start on a screen: where it has room, the window opens at its default size;
// otherwise it fits the screen's available area, with the status bar and the log dock in it and
// the view as large as it needs (it scrolls in a short window). The DDPC and HCE views (with
// its card-mode warning, as the default project has card mode off) need no scrolling.
void tst_MainWindowMOX::firstSizeFitsScreen()
{
    QFETCH(QSize, screen);
    QFETCH(bool, log);
    QFETCH(QString, module);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The first screen whose available size matches the row's.
    const auto sized = std::find_if(screens.cbegin(), screens.cend(), [&screen](const QScreen *each) {
        return each->availableSize() == screen;
    });
    if (sized == screens.cend())
        QSKIP("no screen of that size (the test's offscreen screens have one, as has Xvfb started with it)");
    const QRect available = (*sized)->availableGeometry();
    delete m_window; // opened at the tests' own size
    // The log dock's visibility is stored before the window is constructed, so the window reads it
    // from the start.
    QSettings().setValue(kvo::config::LOG_SHOW_WINDOW, log);
    m_window = new TestWindow;
    // Where a window manager would put it.
    m_window->setScreen(*sized);
    // The window is placed at the available area's top left.
    m_window->move(available.topLeft());
    m_window->loadView();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    if (!module.isEmpty())
        pick(findPath(*tree()->model(), module));

    // The whole frame, title included, lies within the available area; the frame's place is
    // printed on failure.
    QTRY_VERIFY2(available.contains(m_window->frameGeometry()),
                 qPrintable(placeText(m_window->frameGeometry())));
    // Only where the default size fits is that size required.
    if (available.width() >= 1200 && available.height() >= 800) {
        QVERIFY(m_window->width() >= 1200);
        QCOMPARE(m_window->height(), 800);
    }
    QVERIFY(m_window->statusBar()->isVisible());
    // The status bar lies inside the window, not cut off below it.
    QVERIFY(m_window->rect().contains(m_window->statusBar()->geometry()));
    auto *dock = m_window->findChild<QDockWidget *>(QStringLiteral("dockWidgetLog"));
    // The log dock's visibility follows the stored setting.
    QCOMPARE(dock->isVisible(), log);
    if (log)
        QVERIFY(m_window->rect().contains(dock->geometry()));
    // QWidgetItem gives the minimum size a layout would grant the view, combining its minimum size
    // and size hint.
    const QSize needed = QWidgetItem(currentView()).minimumSize();
    QVERIFY2(currentView()->width() >= needed.width() && currentView()->height() >= needed.height(),
             qPrintable(QStringLiteral("%1 x %2 of %3 x %4")
                            .arg(currentView()->width())
                            .arg(currentView()->height())
                            .arg(needed.width())
                            .arg(needed.height())));
    if (!module.isEmpty()) {
        // The view sits in a scroll area's viewport through one widget in between, so two parents
        // up is the viewport and three parents up is the QScrollArea.
        const QWidget *viewport = currentView()->parentWidget()->parentWidget();
        const auto *scroll = qobject_cast<const QScrollArea *>(viewport->parentWidget());
        QVERIFY(scroll);
        // Neither scroll bar shows: the view fits in the space it is given.
        QTRY_VERIFY2(!scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                    .arg(currentView()->width())
                                    .arg(currentView()->height())
                                    .arg(viewport->width())
                                    .arg(viewport->height())));
    }
    // Runs of characters other than letters and digits in the data tag become "-", so "1024 x 700,
    // log shown" gives "first-size-1024-x-700-log-shown".
    QVERIFY(saveShot(
        m_window,
        QStringLiteral("first-size-") +
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-")));
}

void tst_MainWindowMOX::secondStartFitsScreen_data()
{
    // Each row places the window so that it crosses the edge of the screen's available area in a
    // different way.
    QTest::addColumn<QPoint>("offset"); // from the small screen's available area's top left
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("sizeKept");
    // 1000 x 650 fits in 1024 x 700, so the size is kept, while 1400 x 900 does not fit and must
    // shrink.
    QTest::newRow("status bar below the screen") << QPoint(0, 100) << QSize(1000, 650) << true;
    QTest::newRow("right edge beyond the screen") << QPoint(100, 0) << QSize(1000, 650) << true;
    QTest::newRow("larger than the screen") << QPoint(0, 0) << QSize(1400, 900) << false;
}

// The window closed where it reached beyond a 1024 x 700 screen (the user moved it there, or it
// was larger on another screen) opens at the next start within the screen's available area, at
// the size it had where that fits.
void tst_MainWindowMOX::secondStartFitsScreen()
{
    QFETCH(QPoint, offset);
    QFETCH(QSize, size);
    QFETCH(bool, sizeKept);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Found by projecting each screen onto its available size.
    const auto small = std::ranges::find(screens, QSize(1024, 700), &QScreen::availableSize);
    if (small == screens.cend())
        QSKIP("no 1024 x 700 screen (the test's offscreen screens have one)");
    const QRect available = (*small)->availableGeometry();
    // The window is put on the small screen before its geometry is set, so the geometry applies
    // there.
    m_window->setScreen(*small);
    m_window->setGeometry(QRect(available.topLeft() + offset, size));
    // The test waits until the geometry is applied, so that the close below stores it.
    QTRY_COMPARE(m_window->geometry(), QRect(available.topLeft() + offset, size));
    QVERIFY(m_window->close()); // stores the geometry
    delete m_window;

    // The new window opens from the stored geometry.
    m_window = new TestWindow;
    m_window->loadView();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The frame is moved or shrunk back within the screen's available area.
    QTRY_VERIFY2(available.contains(m_window->frameGeometry()),
                 qPrintable(placeText(m_window->frameGeometry())));
    // The size is compared only where it fits the screen.
    if (sizeKept)
        QCOMPARE(m_window->size(), size);
    // The status bar lies within the window after the correction.
    QVERIFY(m_window->rect().contains(m_window->statusBar()->geometry()));
}

void tst_MainWindowMOX::screenshots()
{
    // The pictures are taken only when KVO_SHOTS names a folder.
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("set KVO_SHOTS to a folder to take the pictures");
    QVERIFY(saveShot(*m_window, QStringLiteral("mox-start")));
    pick(findPath(*tree()->model(), "RF Configuration > Receiver > Type A/B"));
    // The Type A/B page with the option on, which is the window's default.
    QVERIFY(saveShot(*m_window, QStringLiteral("mox-receiver-ab-hbr-on")));
    hbrBox(m_window)->click();
    // The option is switched off for the picture, then switched back on, leaving it as the test
    // found it.
    QVERIFY(saveShot(*m_window, QStringLiteral("mox-receiver-ab-hbr-off")));
    hbrBox(m_window)->click();
    pick(findPath(*tree()->model(), "RF Configuration > Receiver > Type F/V"));
    // The F/V receiver page is pictured with the option on.
    QVERIFY(saveShot(*m_window, QStringLiteral("mox-receiver-fv")));
}

// Expands into the test's main function, which runs the tst_MainWindowMOX slots.
KVO_WINDOW_TEST_MAIN(tst_MainWindowMOX)

#include "tst_MainWindowMOX.moc"

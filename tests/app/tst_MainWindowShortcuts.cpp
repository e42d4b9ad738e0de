#include "ProjectFixtures.h"
#include "XcbWindow.h"
#include "app/MainWindowMOX.h"
#include "apps/Cache.h"
#include "model/AppModel.h"
#include "model/EmvCoSettingsParam.h"
#include "model/KvoConfig.h"
#include "support/BoardRegistry.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/PortSetting.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"
#include "ui/views/EmvcoWidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <tuple>

using kvo::model::AppModel;
using kvo::model::QuickCommands;

namespace {

// Fields of each kind the window shows, by the module that shows them. The pages' one-byte hex
// fields are hidden; the views' line edits show a run's results, read-only, for copying.
struct Field
{
    const char *row;
    const char *module;
    const char *name;
    const char *result = nullptr; // what a run has left in a result field
};
const Field FIELDS[] = {
    {"result line edit (signal-detector view)", "actionSigDet", "typeA106Line", "4660"},
    {"spin box (system page)", "actionSysConfig", "spinBoxSpiClockFrequency"},
    {"waveshaping step, an editable combo box (Type A page)", "actionWaveshapingA", "cb0000"},
    {"spin box (FeliCa view)", "actionFeliCa", "spinBoxTimeout"},
};

// The File menu's shortcuts as the desktop's key bindings give them, and what each shows the user.
struct Shortcut
{
    const char *row;
    QKeySequence key;
    const char *effect;
};
const Shortcut SHORTCUTS[] = {
    {"Generate C, Ctrl+E", QKeySequence(Qt::CTRL | Qt::Key_E), "folder dialog"},
    {"Save, Ctrl+S", QKeySequence(Qt::CTRL | Qt::Key_S), "save dialog"},
    {"Load, Ctrl+O", QKeySequence(Qt::CTRL | Qt::Key_O), "open dialog"},
    {"Quit, Ctrl+Q", QKeySequence(Qt::CTRL | Qt::Key_Q), "window closed"},
    {"hidden Generate DAT, Ctrl+G", QKeySequence(Qt::CTRL | Qt::Key_G), "nothing"},
};

void addFieldColumns()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("result");
}

// One row per field.
void addFields()
{
    addFieldColumns();
    for (const Field &field : FIELDS)
        QTest::newRow(field.row) << field.module << field.name << field.result;
}

// Where the caret is after the key: a key the field takes for itself, such as Home, runs at once.
int caretAfter(QLineEdit *edit, const QKeySequence &key)
{
    QTest::keySequence(QApplication::focusWidget(), key);
    return edit->cursorPosition();
}

} // namespace

// The window's File shortcuts pressed where the user types, and the keys a view's tab widget takes
// during a run against a virtual board. On the X11 platform a text field takes some of those keys
// for its own editing (Ctrl+E: end of line), so this program runs on a virtual X server, with Qt's
// own X11 theme whatever the machine's desktop (tests/app/CMakeLists.txt).
class tst_MainWindowShortcuts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileShortcutFromField_data();
    void fileShortcutFromField();
    void fieldKeepsEditingKeys_data();
    void fieldKeepsEditingKeys();
    void noShortcutDuringRun_data();
    void noShortcutDuringRun();
    void noShortcutFromModalBox();
    void runKeepsEmvcoTab_data();
    void runKeepsEmvcoTab();

private:
    // Shows the module and enters its field as Tab does, a result field holding the result;
    // returns the text field that takes the keys, with the caret at its start.
    QLineEdit *enter(const QString &module, const QString &field, const QString &result);
    // The same for the field of the current row of a table of fields.
    QLineEdit *enterRowField();

    DialogScript m_dialogs; // cancels every file dialog and records it
    QPointer<kvo::ui::MainWindowMOX> m_window;
    // Plugged before any window watches the ports, and configured only where a case runs a view.
    std::unique_ptr<BoardRegistry> m_registry;
    std::unique_ptr<kvo::vboard::VirtualBoard> m_board;
};

void tst_MainWindowShortcuts::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(
        QKeySequence::keyBindings(QKeySequence::MoveToEndOfLine).contains(QKeySequence(Qt::CTRL | Qt::Key_E)),
        "the platform's key bindings give a text field no Ctrl+E: the fault could not show");
    isolateSettings();
    QApplication::setQuitOnLastWindowClosed(false);
    m_registry = std::make_unique<BoardRegistry>();
    QVERIFY(m_registry->isValid());
    m_board = BoardRegistry::plug(m_registry->options());
    QVERIFY(m_board);
}

void tst_MainWindowShortcuts::init()
{
    QSettings().clear();
    AppModel::instance()->setMeasurementRunning(nullptr);
    kvo::apps::Cache::instance()->clear();
    m_dialogs = DialogScript();

    m_window = new kvo::ui::MainWindowMOX(nullptr);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setDialogRunner(m_dialogs.runner());
    m_window->loadView();
    m_window->resize(1100, 700);
    QVERIFY(showActive(*m_window));
}

void tst_MainWindowShortcuts::cleanup()
{
    AppModel::instance()->setMeasurementRunning(nullptr);
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
}

QLineEdit *tst_MainWindowShortcuts::enter(const QString &module, const QString &field, const QString &result)
{
    auto *action = m_window->findChild<QAction *>(module);
    if (!action)
        return nullptr;
    action->trigger();
    auto *target = child<QWidget>(m_window, qPrintable(field));
    if (!target || !target->isVisible() || !target->isEnabled())
        return nullptr;
    if (auto *resultField = qobject_cast<QLineEdit *>(target); resultField && !result.isEmpty())
        resultField->setText(result);
    target->setFocus(Qt::TabFocusReason);
    QWidget *focus = QApplication::focusWidget();
    if (!focus || (focus != target && !target->isAncestorOf(focus)))
        return nullptr;
    auto *edit = qobject_cast<QLineEdit *>(focus);
    if (!edit)
        edit = focus->findChild<QLineEdit *>();
    if (!edit || edit->text().isEmpty())
        return nullptr;
    QTest::keyClick(focus, Qt::Key_Home);
    return edit;
}

QLineEdit *tst_MainWindowShortcuts::enterRowField()
{
    QFETCH(QString, module);
    QFETCH(QString, field);
    QFETCH(QString, result);
    return enter(module, field, result);
}

void tst_MainWindowShortcuts::fileShortcutFromField_data()
{
    addFieldColumns();
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("effect");
    for (const Field &field : FIELDS) {
        for (const Shortcut &shortcut : SHORTCUTS) {
            QTest::addRow("%s, %s", field.row, shortcut.row)
                << field.module << field.name << field.result << shortcut.key << shortcut.effect;
        }
    }
}

// The key reaches the File menu's action from the field as it does from the module tree, and the
// field does not take it as well.
void tst_MainWindowShortcuts::fileShortcutFromField()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, effect); // Save without a current file asks for one as Save As does
    QLineEdit *edit = enterRowField();
    QVERIFY(edit);
    const QString text = edit->text();
    const int home = edit->cursorPosition();

    QTest::keySequence(QApplication::focusWidget(), key);

    if (effect == "window closed") {
        QTRY_VERIFY(!m_window);
        QVERIFY(m_dialogs.seen().isEmpty());
        return;
    }
    QVERIFY(m_window);
    if (effect == "nothing") {
        QVERIFY(m_dialogs.seen().isEmpty());
    } else {
        QCOMPARE(m_dialogs.seen().size(), 1);
        const SeenDialog &dialog = m_dialogs.seen().first();
        if (effect == "folder dialog") {
            QVERIFY(isFolderDialog(dialog));
            QCOMPARE(dialog.title, QStringLiteral("Select folder for saving the C files"));
        } else {
            QCOMPARE(dialog.acceptMode,
                     effect == "save dialog" ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        }
    }
    QCOMPARE(edit->text(), text);
    // Load's question about unsaved data first takes the field's text as leaving it would, which
    // puts the caret of a waveshaping step at its end.
    if (effect != "open dialog")
        QCOMPARE(edit->cursorPosition(), home);
}

void tst_MainWindowShortcuts::fieldKeepsEditingKeys_data()
{
    addFields();
}

// Only the File menu's keys go past the field: its moves, selection and clipboard stay its own.
void tst_MainWindowShortcuts::fieldKeepsEditingKeys()
{
    QLineEdit *edit = enterRowField();
    QVERIFY(edit);
    const int home = edit->cursorPosition();

    const int end = caretAfter(edit, QKeySequence(Qt::Key_End));
    QVERIFY(end > home);
    QCOMPARE(caretAfter(edit, QKeySequence(Qt::Key_Home)), home);
    QCOMPARE(caretAfter(edit, QKeySequence(Qt::Key_Right)), home + 1);
    QCOMPARE(caretAfter(edit, QKeySequence(Qt::Key_Left)), home);
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
    QVERIFY(edit->hasSelectedText());
    const QString selected = edit->selectedText();
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);
    QVERIFY(m_dialogs.seen().isEmpty());
}

void tst_MainWindowShortcuts::noShortcutDuringRun_data()
{
    addFields();
}

// While a run holds the menus disabled, no File shortcut fires from a field, and Ctrl+E is the
// field's end of line again.
void tst_MainWindowShortcuts::noShortcutDuringRun()
{
    QLineEdit *edit = enterRowField();
    QVERIFY(edit);
    const int home = edit->cursorPosition();
    const int end = caretAfter(edit, QKeySequence(Qt::Key_End));
    QCOMPARE(caretAfter(edit, QKeySequence(Qt::Key_Home)), home);

    QObject run; // the view whose application runs
    AppModel::instance()->setMeasurementRunning(&run);
    const auto ended = qScopeGuard([] { AppModel::instance()->setMeasurementRunning(nullptr); });
    QVERIFY(edit->hasFocus());
    for (const Shortcut &shortcut : SHORTCUTS) {
        QTest::keySequence(QApplication::focusWidget(), shortcut.key);
        QVERIFY2(m_window && m_window->isVisible() && m_dialogs.seen().isEmpty(), shortcut.row);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    }
    QCOMPARE(caretAfter(edit, QKeySequence(Qt::CTRL | Qt::Key_E)), end);
}

// A modal box over the window, opened while the caret is in one of the window's fields: the box's
// field keeps every key it takes, and no shortcut of the window fires.
void tst_MainWindowShortcuts::noShortcutFromModalBox()
{
    QVERIFY(enter(QStringLiteral("actionSysConfig"), QStringLiteral("spinBoxSpiClockFrequency"), {}));
    const QString text = QStringLiteral("KVO7xxK");
    int caretOnCtrlE = -1;
    bool windowStayed = false;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *box) {
        const auto close = qScopeGuard([box] { static_cast<QDialog *>(box)->reject(); });
        auto *edit = box->findChild<QLineEdit *>();
        // The box counts as active with its parent window at once; its field has the focus only
        // once the X server has moved it there.
        if (!edit || !QTest::qWaitFor([edit] { return edit->hasFocus(); }, X_SERVER_WAIT_MS))
            return;
        QTest::keyClick(edit, Qt::Key_Home);
        caretOnCtrlE = caretAfter(edit, QKeySequence(Qt::CTRL | Qt::Key_E));
        std::ignore = saveScreenShot(QStringLiteral("modal-box-over-window"));
        for (const Shortcut &shortcut : SHORTCUTS)
            QTest::keySequence(edit, shortcut.key);
        windowStayed = m_window && m_window->isVisible();
    });
    std::ignore = QInputDialog::getText(m_window, QStringLiteral("Name"), QStringLiteral("Name:"),
                                        QLineEdit::Normal, text);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(caretOnCtrlE, text.size());
    QVERIFY(windowStayed);
    QVERIFY(m_dialogs.seen().isEmpty());
}

void tst_MainWindowShortcuts::runKeepsEmvcoTab_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("Ctrl+Tab") << QKeySequence(Qt::CTRL | Qt::Key_Tab);
    QTest::newRow("Ctrl+Shift+Tab") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab);
}

// A run of the EMVCo view keeps the mode of the tab open at its Start, Transac A on the test tab
// here: a key the tab widget takes, pressed on that tab's controls during the run, neither shows the
// other tab nor writes its command, and the tab's controls stay usable. After the run the key
// switches tabs as before.
void tst_MainWindowShortcuts::runKeepsEmvcoTab()
{
    QFETCH(QKeySequence, key);
    m_window->findChild<QAction *>(QStringLiteral("actionEMVCo_Loopback"))->trigger();
    auto *view = m_window->findChild<kvo::ui::EmvcoWidget *>();
    QVERIFY(view && view->isVisible());
    // After the port status of the window's first paint, which would scan for it.
    m_window->repaint();
    QCoreApplication::sendPostedEvents();
    storeConfiguredPort(BoardRegistry::portName(*m_board));
    auto *tabs = child<QTabWidget>(view, "tabWidget");
    QPushButton *transacA = child<QPushButton>(view, "cbTransacA");
    const kvo::model::EmvCoSettingsParam &settings =
        *AppModel::instance()->configuration()->emvCoSettingsParams();
    tabs->setCurrentIndex(1);
    QTest::mouseClick(transacA, Qt::LeftButton);
    QCOMPARE(settings.command, QuickCommands::TransacA);

    QPushButton *stop = child<QPushButton>(view, "stopButton");
    child<QPushButton>(view, "startButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), RUN_TIMEOUT_MS);
    transacA->setFocus(Qt::TabFocusReason);
    QVERIFY(transacA->hasFocus());
    QTest::keySequence(QApplication::focusWidget(), key);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(settings.command, QuickCommands::TransacA);
    for (const char *control : {"cbCarrier", "cbTransacA", "cbTransacB", "autoScrollCheckBox"})
        QVERIFY2(child<QWidget>(view, control)->isEnabled(), control);
    QVERIFY(stop->isEnabled());
    QCOMPARE(AppModel::instance()->measurementRunning(), static_cast<QObject *>(view));

    QVERIFY(stopRunDecliningScan(*stop));
    QVERIFY(showActive(*m_window)); // again, after the scan's dialog
    transacA->setFocus(Qt::TabFocusReason);
    QVERIFY(transacA->hasFocus());
    QTest::keySequence(QApplication::focusWidget(), key);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(settings.command, QuickCommands::Loopback);
}

KVO_WINDOW_TEST_MAIN(tst_MainWindowShortcuts)

#include "tst_MainWindowShortcuts.moc"

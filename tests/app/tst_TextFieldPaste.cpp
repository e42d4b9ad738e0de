#include "ProjectFixtures.h"
#include "XcbWindow.h"
#include "app/AboutDialog.h"
#include "app/MainWindowMOX.h"
#include "apps/Cache.h"
#include "apps/NDEF.h"
#include "config/ConnectionDialog.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "support/FindChild.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"
#include "ui/fields/FilteredComboBox.h"
#include "ui/fields/WaveAmplitudeValidator.h"
#include "ui/ndef/NDEFEditorDialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>

using kvo::model::AppModel;

namespace {

// The editable multi-line fields: the class of the view or editor holding each, its name, and the
// module whose view shows it (none: the NDEF record editor dialog's e-mail editor).
struct TextField
{
    const char *row;
    const char *holder;
    const char *name;
    const char *module = nullptr;
};
const TextField TEXT_FIELDS[] = {
    {"FeliCa view's hex commands", "kvo::ui::FeliCaWidget", "hexPlainTextEdit", "actionFeliCa"},
    {"NDEF record editor's e-mail body", "kvo::ui::NDEFEmailWidget", "emailBody"},
};

enum class PastePath {
    PasteKey,
    ShiftInsert,
    MiddleButton,
    ContextMenu,
    Drop,
};
struct Path
{
    const char *row;
    PastePath path;
};
const Path PATHS[] = {
    {"Ctrl+V", PastePath::PasteKey},
    {"Shift+Insert", PastePath::ShiftInsert},
    {"middle button", PastePath::MiddleButton},
    {"context menu", PastePath::ContextMenu},
    {"drop", PastePath::Drop},
};

// The class that holds a field: its nearest ancestor of the tool's own.
QString holderOf(const QWidget *field)
{
    for (const QWidget *at = field->parentWidget(); at; at = at->parentWidget()) {
        const QString name = QString::fromLatin1(at->metaObject()->className());
        if (!name.startsWith(QLatin1Char('Q')))
            return name;
    }
    return QStringLiteral("(none)");
}

// "holder/name" of each editable multi-line field below root, marked where it does not derive
// from the tool's guarded base.
QStringList editableFields(const QWidget *root)
{
    QStringList found;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        const auto *plain = qobject_cast<const QPlainTextEdit *>(widget);
        const auto *rich = qobject_cast<const QTextEdit *>(widget);
        const bool editable = (plain && !plain->isReadOnly()) || (rich && !rich->isReadOnly());
        if (!editable)
            continue;
        QString entry = holderOf(widget) + QLatin1Char('/') + widget->objectName();
        if (!widget->inherits("kvo::ui::PlainTextEdit"))
            entry += QStringLiteral(" (unguarded)");
        found.append(entry);
    }
    found.sort();
    return found;
}

// Nobody owns it: not this program, and what it reads holds no format.
bool withoutOwner(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const bool ours = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    const QMimeData *data = clipboard->mimeData(mode);
    return !ours && data && data->formats().isEmpty();
}

// Gives up what this program owns of the clipboard and of the X11 selection (the middle button's
// source), and waits until the X server reports no owner for either.
[[nodiscard]] bool clipboardWithoutOwner()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->clear(QClipboard::Selection);
    return QTest::qWaitFor(
        [] { return withoutOwner(QClipboard::Clipboard) && withoutOwner(QClipboard::Selection); },
        X_SERVER_WAIT_MS);
}

// Ctrl with a letter (and perhaps Shift) as the X server gives it: the text is the letter's
// control character, Ctrl+V U+0016.
void pressCtrl(QWidget *target, Qt::Key letter, Qt::KeyboardModifiers more = {})
{
    const QString text(QChar(char16_t(letter - Qt::Key_A + 1)));
    QTest::sendKeyEvent(QTest::Click, target, letter, text, Qt::ControlModifier | more);
}

// Opens the field's context menu as a right click does; its Paste action, null when the menu
// did not open or has none.
QAction *contextMenuPaste(QPlainTextEdit *field)
{
    const QPoint at = field->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->viewport()->mapToGlobal(at));
    QApplication::sendEvent(field->viewport(), &event);
    QMenu *menu = nullptr;
    if (!QTest::qWaitFor(
            [&menu] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); },
            X_SERVER_WAIT_MS))
        return nullptr;
    const QList<QAction *> actions = menu->actions();
    const auto paste = std::find_if(actions.begin(), actions.end(), [](const QAction *action) {
        return action->objectName() == QLatin1String("edit-paste");
    });
    return paste != actions.end() ? *paste : nullptr;
}

void closePopups()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// A paste by the keys or the middle button, which ask the field nothing first.
void pasteByKeyOrButton(QPlainTextEdit *edit, PastePath path)
{
    switch (path) {
    case PastePath::PasteKey:
        pressCtrl(edit, Qt::Key_V);
        break;
    case PastePath::ShiftInsert:
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case PastePath::MiddleButton:
        QTest::mouseClick(edit->viewport(), Qt::MiddleButton, {}, edit->viewport()->rect().center());
        break;
    case PastePath::ContextMenu:
    case PastePath::Drop:
        break;
    }
}

// Drags source over the field and drops it there; whether the field took the drop.
bool drop(QPlainTextEdit *edit, const QMimeData *source)
{
    const QPoint at = edit->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, source, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, source, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &drop);
    return drop.isAccepted();
}

// A paste's source that answers its first reads (of its formats or its data) and then holds
// nothing, as an X11 owner that quits once it has served the paste. Reads are counted while it is
// armed; unarmed, or with no limit, it answers every read.
class FleetingMimeData : public QMimeData
{
public:
    struct Reads
    {
        int made = 0;
        int limit = -1; // -1: no limit
        bool armed = false;
    };

    FleetingMimeData(QStringList formats, QHash<QString, QByteArray> data, std::shared_ptr<Reads> reads)
        : m_formats(std::move(formats))
        , m_data(std::move(data))
        , m_reads(std::move(reads))
    {}

    QStringList formats() const override { return answers() ? m_formats : QStringList(); }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        if (!answers() || !m_data.contains(format))
            return {};
        return m_data.value(format);
    }

private:
    bool answers() const
    {
        if (!m_reads->armed)
            return true;
        ++m_reads->made;
        return m_reads->limit < 0 || m_reads->made <= m_reads->limit;
    }

    QStringList m_formats;
    QHash<QString, QByteArray> m_data;
    std::shared_ptr<Reads> m_reads;
};

// Sources whose plain text the hex command editor takes.
enum class SourceKind {
    Fleeting,      // plain text, gone after its first reads
    MarkdownFirst, // markdown offered first, the plain text after it
};
const QString CHECKED_TEXT = QStringLiteral(" 0A 1B");

FleetingMimeData *makeSource(SourceKind kind, std::shared_ptr<FleetingMimeData::Reads> reads)
{
    const QString plain = QStringLiteral("text/plain");
    const QString markdown = QStringLiteral("text/markdown");
    if (kind == SourceKind::MarkdownFirst) {
        return new FleetingMimeData(
            {markdown, plain},
            {{markdown, QByteArrayLiteral("zz Hello *world*")}, {plain, CHECKED_TEXT.toUtf8()}},
            std::move(reads));
    }
    return new FleetingMimeData({plain}, {{plain, CHECKED_TEXT.toUtf8()}}, std::move(reads));
}

// In a step's expected texts: the text it showed as the user entered it.
const QString ENTERED = QStringLiteral("(entered)");

// What one insertion (or none) put into before to give after; a null text where after is not
// before with one run of text inserted.
QString insertedText(const QString &before, const QString &after)
{
    if (after.size() < before.size())
        return {};
    qsizetype prefix = 0;
    while (prefix < before.size() && before[prefix] == after[prefix])
        ++prefix;
    const qsizetype inserted = after.size() - before.size();
    if (after.mid(prefix + inserted) != before.mid(prefix))
        return {};
    return after.mid(prefix, inserted);
}

// The window, with the means to build every view at once as if each had been opened.
class TestWindow : public kvo::ui::MainWindowMOX
{
public:
    TestWindow()
        : MainWindowMOX(nullptr)
    {}
    using MainWindowMOX::buildPendingViews;
};

} // namespace

// The editable multi-line fields pasted into with nothing on the clipboard, by every path a user
// has, and the hex command editor's editing keys. On X11 a clipboard that nobody owns holds no
// format at all, which a paste must survive; and only the X11 key bindings give Ctrl+V a control
// character as its text. So this program runs on a virtual X server (tests/app/CMakeLists.txt).
class tst_TextFieldPaste : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldsFound();
    void pasteWithoutOwner_data();
    void pasteWithoutOwner();
    void pasteReadsSourceOnce_data();
    void pasteReadsSourceOnce();
    void hexEditingKeys();
    void stepPasteOfNothing_data();
    void stepPasteOfNothing();
    void stepPasteUndo_data();
    void stepPasteUndo();

private:
    // Shows the field as a user reaches it, its caret at the end of its text, the focus in it.
    QPlainTextEdit *reach(const TextField &field);
    // Pastes or drops a source made by makeSource into edit by path, its reads limited to limit
    // (-1: none); the number of reads it made.
    int pasteFrom(QPlainTextEdit *edit, PastePath path, SourceKind kind, int limit);
    // The steps of the Type B waveshaping page that a user can reach, the page shown.
    QList<kvo::ui::FilteredComboBox *> reachableSteps();

    QPointer<TestWindow> m_window;
    QPointer<NDEFEditorDialog> m_dialog;
    DialogScript m_dialogs; // answers the Save As dialogs
};

void tst_TextFieldPaste::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(QGuiApplication::clipboard()->supportsSelection(), "no X11 selection: no middle-button paste");
    isolateSettings();
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_TextFieldPaste::init()
{
    QVERIFY(clipboardWithoutOwner());
    QSettings().clear();
    AppModel::instance()->setMeasurementRunning(nullptr);
    kvo::apps::Cache::instance()->clear();

    m_dialogs = DialogScript();
    m_window = new TestWindow;
    m_window->setDialogRunner(m_dialogs.runner());
    m_window->loadView();
    m_window->resize(1100, 700);
    QVERIFY(showActive(*m_window));
}

void tst_TextFieldPaste::cleanup()
{
    closePopups();
    delete m_dialog;
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
}

QPlainTextEdit *tst_TextFieldPaste::reach(const TextField &field)
{
    QWidget *top = m_window;
    if (field.module) {
        auto *action = m_window->findChild<QAction *>(QLatin1String(field.module));
        if (!action)
            return nullptr;
        action->trigger();
    } else {
        // As the NDEF and card emulation views open it, on the empty message; then "E-mail".
        m_dialog = new NDEFEditorDialog(m_window);
        if (!m_dialog->setNDEFData(kvo::apps::NDEF::getEmptyNDEFMessage()))
            return nullptr;
        m_dialog->showEditor(kvo::apps::NDEF::EMail);
        if (!showActive(*m_dialog))
            return nullptr;
        top = m_dialog;
    }
    auto *edit = child<QPlainTextEdit>(top, field.name);
    if (!edit)
        return nullptr;
    for (QWidget *at = edit->parentWidget(); at; at = at->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(at)) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                if (tabs->widget(tab)->isAncestorOf(edit))
                    tabs->setCurrentIndex(tab);
            }
        }
    }
    if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
        return nullptr;
    edit->setFocus(Qt::MouseFocusReason);
    if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }, X_SERVER_WAIT_MS))
        return nullptr;
    edit->setPlainText(QStringLiteral("06 0A"));
    edit->moveCursor(QTextCursor::End);
    return edit;
}

// Every editable multi-line field of every view, page and dialog is one of those tested below,
// and each goes through the guarded base. A new field shows here until it is added to the table.
void tst_TextFieldPaste::fieldsFound()
{
    m_window->buildPendingViews();
    new NDEFEditorDialog(m_window); // holds every record editor, the hidden ones too
    new kvo::ui::AboutDialog(QStringLiteral("KVO7xxK"), m_window);
    new kvo::ui::ConnectionDialog({QStringLiteral("Evalboard")}, m_window);

    const QStringList found = editableFields(m_window);
    qInfo("editable multi-line fields: %s", qPrintable(found.join(QStringLiteral(", "))));
    QStringList expected;
    for (const TextField &field : TEXT_FIELDS)
        expected.append(QStringLiteral("%1/%2").arg(QLatin1String(field.holder), QLatin1String(field.name)));
    expected.sort();
    QCOMPARE(found, expected);
}

void tst_TextFieldPaste::pasteWithoutOwner_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("path");
    for (int field = 0; field < int(std::size(TEXT_FIELDS)); ++field) {
        for (const Path &path : PATHS)
            QTest::addRow("%s, %s", TEXT_FIELDS[field].row, path.row) << field << int(path.path);
    }
}

// With nothing on the clipboard a paste changes nothing, by whichever path it comes, and the
// context menu does not offer it.
void tst_TextFieldPaste::pasteWithoutOwner()
{
    QFETCH(int, field);
    QFETCH(int, path);
    QPlainTextEdit *edit = reach(TEXT_FIELDS[field]);
    QVERIFY(edit);
    const QString text = edit->toPlainText();

    switch (PastePath(path)) {
    case PastePath::PasteKey:
    case PastePath::ShiftInsert:
    case PastePath::MiddleButton:
        pasteByKeyOrButton(edit, PastePath(path));
        break;
    case PastePath::ContextMenu: {
        QPointer<QAction> paste = contextMenuPaste(edit);
        QVERIFY(paste);
        const bool offered = paste->isEnabled();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        std::ignore = saveShot(edit->window(), QStringLiteral("paste-field-%1").arg(TEXT_FIELDS[field].name));
        std::ignore = saveShot(menu, QStringLiteral("paste-menu-%1").arg(TEXT_FIELDS[field].name));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        closePopups();
        QCOMPARE(edit->toPlainText(), text);
        QVERIFY(!offered);

        // Not a menu that never offers it: a text the field takes makes Paste available.
        QGuiApplication::clipboard()->setText(QStringLiteral("1B"));
        QTRY_VERIFY(edit->canPaste());
        paste = contextMenuPaste(edit);
        QVERIFY(paste);
        QVERIFY(paste->isEnabled());
        closePopups();
        QVERIFY(clipboardWithoutOwner());
        break;
    }
    case PastePath::Drop: {
        const QMimeData nothing;
        QVERIFY(!drop(edit, &nothing));
        break;
    }
    }
    QCOMPARE(edit->toPlainText(), text);
    QVERIFY(!edit->canPaste());
}

void tst_TextFieldPaste::pasteReadsSourceOnce_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("kind");
    const std::pair<const char *, SourceKind> kinds[] = {
        {"gone after N reads", SourceKind::Fleeting},
        {"markdown first", SourceKind::MarkdownFirst},
    };
    for (int field = 0; field < int(std::size(TEXT_FIELDS)); ++field) {
        for (const Path &path : PATHS) {
            for (const auto &[name, kind] : kinds) {
                QTest::addRow("%s, %s, %s", TEXT_FIELDS[field].row, path.row, name)
                    << field << int(path.path) << int(kind);
            }
        }
    }
}

// A paste inserts the text that was checked once, or nothing, the field keeping all its text: not
// another format of the source, and whatever its owner answers at a later look, also nothing at
// all. A source that goes after any number of reads up to all that a paste makes: set as the
// clipboard (the keys, the menu), as the selection (the middle button), and dropped.
void tst_TextFieldPaste::pasteReadsSourceOnce()
{
    QFETCH(int, field);
    QFETCH(int, path);
    QFETCH(int, kind);
    QPlainTextEdit *edit = reach(TEXT_FIELDS[field]);
    QVERIFY(edit);
    const QString before = edit->toPlainText();

    const int reads = pasteFrom(edit, PastePath(path), SourceKind(kind), -1);
    std::ignore = saveShot(edit->window(), QStringLiteral("pasted-%1-%2-%3").arg(field).arg(path).arg(kind));
    QCOMPARE(insertedText(before, edit->toPlainText()), CHECKED_TEXT);
    QVERIFY(reads > 0);
    if (SourceKind(kind) == SourceKind::MarkdownFirst)
        return;

    for (int limit = 0; limit <= reads; ++limit) {
        edit->setPlainText(before);
        edit->moveCursor(QTextCursor::End);
        std::ignore = pasteFrom(edit, PastePath(path), SourceKind(kind), limit);
        const QString after = edit->toPlainText();
        QVERIFY2(after == before || insertedText(before, after) == CHECKED_TEXT,
                 qPrintable(QStringLiteral("after %1 reads: \"%2\"").arg(limit).arg(after)));
    }
}

int tst_TextFieldPaste::pasteFrom(QPlainTextEdit *edit, PastePath path, SourceKind kind, int limit)
{
    auto reads = std::make_shared<FleetingMimeData::Reads>();
    reads->limit = limit;
    QClipboard *clipboard = QGuiApplication::clipboard();
    std::unique_ptr<FleetingMimeData> dropped;
    switch (path) {
    case PastePath::MiddleButton:
        clipboard->setMimeData(makeSource(kind, reads), QClipboard::Selection);
        break;
    case PastePath::Drop:
        dropped.reset(makeSource(kind, reads));
        break;
    default:
        clipboard->setMimeData(makeSource(kind, reads), QClipboard::Clipboard);
        break;
    }
    // What the clipboard's change sets off has run before the paste, which alone is counted.
    QCoreApplication::processEvents();
    reads->armed = true;

    switch (path) {
    case PastePath::PasteKey:
    case PastePath::ShiftInsert:
    case PastePath::MiddleButton:
        pasteByKeyOrButton(edit, path);
        break;
    case PastePath::ContextMenu:
        if (QAction *paste = contextMenuPaste(edit); paste && paste->isEnabled()) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        }
        closePopups();
        break;
    case PastePath::Drop:
        std::ignore = drop(edit, dropped.get());
        break;
    }
    reads->armed = false;
    return reads->made;
}

// The desktop's editing keys work in the hex command editor, as X11 gives them, while a
// character that cannot belong to hex commands still types nothing.
void tst_TextFieldPaste::hexEditingKeys()
{
    QPlainTextEdit *edit = reach(TEXT_FIELDS[0]);
    QVERIFY(edit);
    QClipboard *clipboard = QGuiApplication::clipboard();
    edit->setPlainText(QStringLiteral("06"));
    edit->moveCursor(QTextCursor::End);

    clipboard->setText(QStringLiteral(" 0A 1B"));
    QTRY_VERIFY(edit->canPaste());
    pressCtrl(edit, Qt::Key_V);
    QCOMPARE(edit->toPlainText(), QStringLiteral("06 0A 1B"));
    pressCtrl(edit, Qt::Key_Z);
    QCOMPARE(edit->toPlainText(), QStringLiteral("06"));

    pressCtrl(edit, Qt::Key_A);
    QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("06"));
    QVERIFY(clipboardWithoutOwner());
    pressCtrl(edit, Qt::Key_C);
    QTRY_COMPARE(clipboard->text(), QStringLiteral("06"));
    QTest::keyClick(edit, Qt::Key_G);
    QCOMPARE(edit->toPlainText(), QStringLiteral("06"));

    pressCtrl(edit, Qt::Key_X);
    QCOMPARE(edit->toPlainText(), QString());
    QCOMPARE(clipboard->text(), QStringLiteral("06"));
    pressCtrl(edit, Qt::Key_Z);
    QCOMPARE(edit->toPlainText(), QStringLiteral("06"));
    pressCtrl(edit, Qt::Key_Z, Qt::ShiftModifier); // redo
    QCOMPARE(edit->toPlainText(), QString());
}

void tst_TextFieldPaste::stepPasteOfNothing_data()
{
    QTest::addColumn<bool>("image");
    QTest::addColumn<QKeySequence>("key"); // none: the middle button
    QTest::addColumn<bool>("selection");   // reads the X11 selection, not the clipboard
    const std::tuple<const char *, QKeySequence, bool> paths[] = {
        {"Ctrl+V", QKeySequence(Qt::CTRL | Qt::Key_V), false},
        {"Shift+Insert", QKeySequence(Qt::SHIFT | Qt::Key_Insert), false},
        {"Ctrl+Shift+Insert", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert), true},
        {"middle button", QKeySequence(), true},
    };
    for (const bool image : {false, true}) {
        for (const auto &[row, key, selection] : paths)
            QTest::addRow("%s, %s", image ? "only an image" : "nobody owns it", row)
                << image << key << selection;
    }
}

// A waveshaping step takes its whole text selected as the user enters it; a paste that holds no
// text there must not empty it, or leaving would commit "off" and end the edge. Every step of the
// Type B page the user can reach, left with Tab as the user goes on to the next: each keeps its
// text, and a save writes what it wrote before.
void tst_TextFieldPaste::stepPasteOfNothing()
{
    QFETCH(bool, image);
    QFETCH(QKeySequence, key);
    QFETCH(bool, selection);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto saveAs = [this, &dir](const QString &name) {
        const QString file = dir.filePath(name);
        m_dialogs.answer({file});
        m_window->saveAs();
        return readFile(file);
    };
    const QByteArray before = saveAs(QStringLiteral("before.vltmox"));
    QVERIFY(!before.isEmpty());

    const QList<kvo::ui::FilteredComboBox *> steps = reachableSteps();
    QVERIFY(!steps.isEmpty());

    QClipboard *clipboard = QGuiApplication::clipboard();
    if (image) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        clipboard->setImage(picture, QClipboard::Clipboard);
        clipboard->setImage(picture, QClipboard::Selection);
        QVERIFY(clipboard->text(QClipboard::Clipboard).isEmpty() && clipboard->mimeData()->hasImage());
    }

    // The menu offers no Paste without a text, and deselects as it takes the focus.
    const auto paste = [key](QLineEdit *field) {
        if (key.isEmpty()) {
            QTest::mouseClick(field, Qt::MiddleButton, {}, field->rect().center());
        } else if (key[0].keyboardModifiers() & Qt::ControlModifier && key[0].key() == Qt::Key_V) {
            pressCtrl(field, Qt::Key_V);
        } else {
            QTest::keySequence(field, key);
        }
    };

    for (kvo::ui::FilteredComboBox *step : std::as_const(steps)) {
        step->setFocus(Qt::TabFocusReason);
        QLineEdit *field = step->lineEdit();
        QVERIFY(field);
        const QString text = field->text();
        QCOMPARE(field->selectedText(), text);
        paste(field);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(
            field->text() == text && step->currentText() == text,
            qPrintable(
                QStringLiteral("%1: \"%2\" became \"%3\"").arg(step->objectName(), text, field->text())));
    }
    std::ignore =
        saveShot(m_window, QStringLiteral("steps-after-%1").arg(QLatin1String(QTest::currentDataTag())));
    QCOMPARE(saveAs(QStringLiteral("after.vltmox")), before);

    // Not a paste that never inserts: a step takes a text it would take, from the source its path
    // reads.
    clipboard->setText(QStringLiteral("1"), QClipboard::Clipboard);
    clipboard->setText(QStringLiteral("2"), QClipboard::Selection);
    kvo::ui::FilteredComboBox *first = steps.first();
    first->setFocus(Qt::TabFocusReason);
    first->lineEdit()->setText(QStringLiteral("5"));
    first->lineEdit()->end(false);
    paste(first->lineEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(first->currentText(), selection ? QStringLiteral("52%") : QStringLiteral("51%"));
    QVERIFY(saveAs(QStringLiteral("pasted.vltmox")) != before);
}

QList<kvo::ui::FilteredComboBox *> tst_TextFieldPaste::reachableSteps()
{
    m_window->findChild<QAction *>(QStringLiteral("actionWaveshapingB"))->trigger();
    QWidget *page = child<QStackedWidget>(m_window, "stackedWidget")->currentWidget();
    QList<kvo::ui::FilteredComboBox *> steps;
    if (!page || !page->inherits("kvo::ui::WaveshapingWidget"))
        return steps;
    for (auto *step : page->findChildren<kvo::ui::FilteredComboBox *>()) {
        if (step->isVisibleTo(page) && step->isEnabled())
            steps.append(step);
    }
    return steps;
}

void tst_TextFieldPaste::stepPasteUndo_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("keys");  // a character is typed
    QTest::addColumn<QStringList>("texts"); // the field's text after each key
    const QString paste = QStringLiteral("Ctrl+V");
    const QString undo = QStringLiteral("Ctrl+Z");
    const QString redo = QStringLiteral("Ctrl+Shift+Z");
    QTest::newRow("typed, then pasted") << "1" << QStringList{"5", paste, undo, undo, redo, redo}
                                        << QStringList{"5", "51", "5", ENTERED, "5", "51"};
    QTest::newRow("pasted, then typed") << "1" << QStringList{paste, "2", undo, undo, redo, redo}
                                        << QStringList{"1", "12", "1", ENTERED, "1", "12"};
    QTest::newRow("pasted over typed text") << "1" << QStringList{"5", "Shift+Home", paste, undo, undo}
                                            << QStringList{"5", "5", "1", "5", ENTERED};
    QTest::newRow("pasted into the emptied field")
        << "1" << QStringList{"Del", paste, undo, undo} << QStringList{"", "1", "", ENTERED};
    // Refused: no undo step is left, and the selection stays for the next key to replace.
    QTest::newRow("refused after typing")
        << "x" << QStringList{"5", paste, undo} << QStringList{"5", "5", ENTERED};
    QTest::newRow("refused over the selection")
        << "x" << QStringList{paste, "5", undo} << QStringList{ENTERED, "5", ENTERED};
}

// A paste into a step is an undo step of its own, as in Qt's line edit (the text each key leaves
// is also what a plain line edit with the step's validator shows): Ctrl+Z after it takes back the
// paste alone, not the typing before it, and the typing after it is a step of its own.
void tst_TextFieldPaste::stepPasteUndo()
{
    QFETCH(QString, clipboard);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, texts);
    QGuiApplication::clipboard()->setText(clipboard);

    // A step that holds an amplitude, entered as the user enters it: its whole text selected.
    const QList<kvo::ui::FilteredComboBox *> steps = reachableSteps();
    const auto amplitude =
        std::find_if(steps.begin(), steps.end(), [](const kvo::ui::FilteredComboBox *step) {
            return step->currentText().endsWith(QLatin1Char('%'));
        });
    QVERIFY(amplitude != steps.end());
    (*amplitude)->setFocus(Qt::TabFocusReason);
    QLineEdit *field = (*amplitude)->lineEdit();
    QVERIFY(field);
    QCoreApplication::processEvents(); // the field's own select-all on entering has run
    const QString entered = field->text();
    QCOMPARE(field->selectedText(), entered);
    texts.replaceInStrings(ENTERED, entered);

    QLineEdit plain;
    plain.setValidator(new kvo::ui::WaveAmplitudeValidator(&plain));
    plain.setText(entered);
    plain.selectAll();

    const auto press = [](QLineEdit *edit, const QString &key) {
        // While the completer's popup is open, the keys go to it, and it hands them to the field.
        QWidget *target = edit;
        if (edit->completer() && edit->completer()->popup()->isVisible())
            target = edit->completer()->popup();
        if (key.size() == 1) {
            QTest::keyClick(target, key.at(0).toLatin1());
        } else if (key == QLatin1String("Ctrl+V")) {
            pressCtrl(target, Qt::Key_V);
        } else if (key == QLatin1String("Ctrl+Z")) {
            pressCtrl(target, Qt::Key_Z);
        } else if (key == QLatin1String("Ctrl+Shift+Z")) {
            pressCtrl(target, Qt::Key_Z, Qt::ShiftModifier);
        } else {
            QTest::keySequence(target, QKeySequence(key));
        }
    };
    for (qsizetype at = 0; at < keys.size(); ++at) {
        press(field, keys[at]);
        press(&plain, keys[at]);
        const QString typed = keys.first(at + 1).join(QStringLiteral(", "));
        QVERIFY2(field->text() == texts[at],
                 qPrintable(QStringLiteral("step after %1: \"%2\"").arg(typed, field->text())));
        QVERIFY2(plain.text() == texts[at],
                 qPrintable(QStringLiteral("plain line edit after %1: \"%2\"").arg(typed, plain.text())));
    }
}

KVO_WINDOW_TEST_MAIN(tst_TextFieldPaste)

#include "tst_TextFieldPaste.moc"

#include "app/MenuShortcutFilter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// A text field that tells whether a key's claim reached it, and whether it made it.
class Field : public QLineEdit
{
public:
    explicit Field(QWidget *parent)
        : QLineEdit(QStringLiteral("KVO7xxK"), parent)
    {}

    bool seen = false;
    bool claimed = false;

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QLineEdit::event(event);
        if (event->type() == QEvent::ShortcutOverride) {
            seen = true;
            claimed = event->isAccepted();
        }
        return handled;
    }
};

QAction *addAction(QMenu &menu, const QList<QKeySequence> &keys)
{
    QAction *action = menu.addAction(QStringLiteral("action"));
    action->setShortcuts(keys);
    return action;
}

} // namespace

using kvo::ui::MenuShortcutFilter;

// A text field's claim on a key, as the shortcut map asks for it before it looks at the shortcuts:
// the filter withholds it for a shortcut of the window's File menu that can be chosen, and only
// from a field of that window.
class tst_MenuShortcutFilter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void claim_data();
    void claim();

private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QWidget> m_otherWindow;
    Field *m_field = nullptr;      // on a page of the window
    Field *m_otherField = nullptr; // in the other window
    Field *m_boxField = nullptr;   // in a modal box over the window
    QAction *m_action = nullptr;   // of the File menu, with two shortcuts
    std::unique_ptr<MenuShortcutFilter> m_filter;
};

void tst_MenuShortcutFilter::init()
{
    m_window = std::make_unique<QWidget>();
    auto *page = new QWidget(m_window.get());
    m_field = new Field(page);
    auto *file = new QMenu(QStringLiteral("&File"), m_window.get());
    // Keys a text field claims on every platform: where the filter leaves the claim, the field makes it.
    m_action = addAction(*file, {QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_Z)});
    addAction(*file, {QKeySequence(Qt::CTRL | Qt::Key_V)})->setEnabled(false);
    addAction(*file, {QKeySequence(Qt::CTRL | Qt::Key_X)})->setVisible(false);
    auto *help = new QMenu(QStringLiteral("&Help"), m_window.get());
    addAction(*help, {QKeySequence(Qt::Key_Home)});

    auto *box = new QDialog(m_window.get());
    box->setModal(true);
    m_boxField = new Field(box);
    m_otherWindow = std::make_unique<QWidget>();
    m_otherField = new Field(m_otherWindow.get());

    m_filter = std::make_unique<MenuShortcutFilter>(*file, *m_window);
}

void tst_MenuShortcutFilter::cleanup()
{
    m_filter.reset();
    m_otherWindow.reset();
    m_window.reset();
}

void tst_MenuShortcutFilter::claim_data()
{
    QTest::addColumn<QString>("field"); // "window", "other window", "modal box"
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("actionEnabled"); // as set after the filter was made
    QTest::addColumn<bool>("taken");
    const QKeySequence ctrlA(Qt::CTRL | Qt::Key_A);
    QTest::newRow("File shortcut") << "window" << ctrlA << true << true;
    QTest::newRow("an action's second shortcut")
        << "window" << QKeySequence(Qt::CTRL | Qt::Key_Z) << true << true;
    QTest::newRow("action disabled after the filter was made") << "window" << ctrlA << false << false;
    QTest::newRow("disabled action") << "window" << QKeySequence(Qt::CTRL | Qt::Key_V) << true << false;
    QTest::newRow("hidden action") << "window" << QKeySequence(Qt::CTRL | Qt::Key_X) << true << false;
    QTest::newRow("same key, other modifiers")
        << "window" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A) << true << false;
    QTest::newRow("no File shortcut") << "window" << QKeySequence(Qt::CTRL | Qt::Key_C) << true << false;
    QTest::newRow("another menu's shortcut") << "window" << QKeySequence(Qt::Key_Home) << true << false;
    QTest::newRow("field of another window") << "other window" << ctrlA << true << false;
    QTest::newRow("field of a modal box over the window") << "modal box" << ctrlA << true << false;
}

// A claim taken never reaches the field and stays unclaimed, so the shortcut map goes on to the
// action; any other claim is the field's to make.
void tst_MenuShortcutFilter::claim()
{
    QFETCH(QString, field);
    QFETCH(QKeySequence, key);
    QFETCH(bool, actionEnabled);
    QFETCH(bool, taken);
    Field *target = field == "window" ? m_field : field == "modal box" ? m_boxField : m_otherField;
    m_action->setEnabled(actionEnabled);

    const QKeyCombination pressed = key[0];
    QKeyEvent claim(QEvent::ShortcutOverride, pressed.key(), pressed.keyboardModifiers());
    QVERIFY(!claim.isAccepted()); // as the shortcut map sends it
    QCoreApplication::sendEvent(target, &claim);

    QCOMPARE(target->seen, !taken);
    QCOMPARE(claim.isAccepted(), !taken && target->claimed);
}

QTEST_MAIN(tst_MenuShortcutFilter)
#include "tst_MenuShortcutFilter.moc"

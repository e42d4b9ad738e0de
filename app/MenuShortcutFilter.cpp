#include "app/MenuShortcutFilter.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace kvo::ui {

namespace {

// Whether the key is the shortcut of an action of the menu that is there to be chosen.
bool isMenuShortcut(const QMenu &menu, const QKeyEvent &key)
{
    const QKeySequence pressed(key.keyCombination());
    const QList<QAction *> actions = menu.actions();
    return std::any_of(actions.begin(), actions.end(), [&pressed](const QAction *action) {
        return action->isEnabled() && action->isVisible() && action->shortcuts().contains(pressed);
    });
}

} // namespace

MenuShortcutFilter::MenuShortcutFilter(const QMenu &menu, const QWidget &window)
    : m_menu(menu)
    , m_window(window)
{
    // At the application, so that every field of the window is seen, also those built later.
    QCoreApplication::instance()->installEventFilter(this);
}

MenuShortcutFilter::~MenuShortcutFilter()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool MenuShortcutFilter::eventFilter(QObject *watched, QEvent *event)
{
    // A text field claims the keys it edits with before any shortcut is looked at. Under the X11
    // key bindings those include Ctrl+E (end of line), also in a spin box or an editable combo
    // box, so a menu shortcut on that key worked only outside the fields. In the window the
    // menu's shortcuts go first, as a menu's do in the desktop's tools: the claim is withheld at
    // every widget it passes on its way up to the window; the field's other keys stay its own.
    // Whether the action fires is still the shortcut map's call (not from another window or a
    // modal box, not while a run disables the menus), and a key the map does not take reaches the
    // field as before.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == &m_window &&
            isMenuShortcut(m_menu, *static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kvo::ui

#pragma once

#include <QObject>

class QEvent;
class QMenu;
class QWidget;

namespace kvo::ui {

// Lets the shortcuts of a window's menu win over the keys a text field of that window claims for
// its own editing. Watches every object of the application while it exists. GUI thread only.
class MenuShortcutFilter : public QObject
{
    Q_OBJECT
public:
    // The menu and the window outlive the filter.
    MenuShortcutFilter(const QMenu &menu, const QWidget &window);
    ~MenuShortcutFilter() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QMenu &m_menu;
    const QWidget &m_window;
};

} // namespace kvo::ui

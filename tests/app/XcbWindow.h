#pragma once

#include <QTest>
#include <QWidget>

// How long a wait for the virtual X server may take, a process of its own that can be slow to
// answer on a busy machine; a wait that ends early costs nothing.
inline constexpr int X_SERVER_WAIT_MS = 30000;

// Shows the window and waits until the X server has mapped it and given it the keyboard: keys
// and pastes go to the active window only.
[[nodiscard]] inline bool showActive(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, X_SERVER_WAIT_MS))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, X_SERVER_WAIT_MS);
}

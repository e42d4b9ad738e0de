#pragma once

namespace kvo::ui {

class MainWindow;

// The entry point's steps once the application object exists: the application icon, the one
// main window of the line (deleted when it closes), its views, and the window shown. Returns
// that window, also kept in MainWindow::m_instance.
MainWindow *startMainWindow();

} // namespace kvo::ui

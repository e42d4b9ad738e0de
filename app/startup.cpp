/*
 * Registers the asset bundle before the icon is loaded from it, creates the main window only if
 * none exists yet, and loads its views before showing it.
 */
#include "app/startup.h"

#include "app/MainWindowMOX.h"
#include "config/assetsbundle.h"

#include <QApplication>
#include <QIcon>

namespace kvo::ui {

MainWindow *startMainWindow()
{
    kvo::config::initAssetsBundle(); // holds the icon
    QApplication::setWindowIcon(QIcon(MainWindow::iconPath()));
    if (!MainWindow::m_instance)
        MainWindow::m_instance = new MainWindowMOX(nullptr);
    MainWindow *window = MainWindow::m_instance;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->loadView();
    window->show();
    return window;
}

} // namespace kvo::ui

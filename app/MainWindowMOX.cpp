#include "app/MainWindowMOX.h"

namespace kvo::ui {

MainWindowMOX::MainWindowMOX(QWidget *parent)
    : MainWindow(parent)
{}

MainWindowMOX::~MainWindowMOX() = default;

void MainWindowMOX::setupModules()
{
    // The line's modules join the tree together with the line's own views.
}

void MainWindowMOX::showApp()
{
    // The line's first application view comes with the line's own views.
}

bool MainWindowMOX::exportCFiles(const QString &, QString &errorText)
{
    errorText = tr("The C export is not available in this build.");
    return true;
}

} // namespace kvo::ui

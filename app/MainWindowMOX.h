#pragma once

#include "app/MainWindow.h"

namespace kvo::ui {

// The main window of the reader line ("MOX"), the one variant this system builds.
class MainWindowMOX : public MainWindow
{
    Q_OBJECT
public:
    explicit MainWindowMOX(QWidget *parent);
    ~MainWindowMOX() override;

    [[nodiscard]] bool exportCFiles(const QString &folder, QString &errorText) override;

protected:
    void setupModules() override;
    void showApp() override;
};

} // namespace kvo::ui

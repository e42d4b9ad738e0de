#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace kvo::ui {

class Ui_AboutDialog;

// The about box: the maker's logo, the product and its version, and the libraries the tool uses.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    // title: the main window's title, shown after "About ".
    AboutDialog(const QString &title, QWidget *parent);
    ~AboutDialog() override;

private:
    std::unique_ptr<Ui_AboutDialog> m_ui;
};

} // namespace kvo::ui

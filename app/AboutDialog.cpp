/*
 * Builds the about box from the generated form: the caller's title, the logo from the assets
 * bundle, and the product description with its version. It then sizes itself to those texts and
 * wires the OK and "About Qt" buttons.
 */
#include "app/AboutDialog.h"

#include "config/assetsbundle.h"
#include "model/version.h"
#include "ui_AboutDialog.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace kvo::ui {

AboutDialog::AboutDialog(const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_AboutDialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(tr("About %1").arg(title));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Must run before the logo is loaded below: until the bundle is registered, the resource path
    // finds nothing and the label gets a null pixmap.
    kvo::config::initAssetsBundle(); // holds the logo
    m_ui->iconLabel->setPixmap(QPixmap(QStringLiteral(":corp_logo.gif")));
    m_ui->textLabel->setText(
        tr("%1\nVersion: %2").arg(version::TARSOLA_PRODUCT_DESCRIPTION, version::TARSOLA_VERSION));
    // The form's size cuts off the wrapped notice; grow to what the texts need.
    adjustSize();
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An empty title lets Qt use its own default title for the box.
    connect(m_ui->btnAboutQt, &QPushButton::clicked, this, [this] { QMessageBox::aboutQt(this, QString()); });
}

// Defined here, where Ui_AboutDialog is a complete type, because the unique_ptr needs the full
// type to delete the form.
AboutDialog::~AboutDialog() = default;

} // namespace kvo::ui

/*
 * Holds a vCard as raw bytes in m_vCard, shows them as UTF-8 text and wraps them in a text/vcard
 * media record. The bytes come from a parsed message in setData, or from a file the user picks
 * through m_chooseFile, which setFileChooser can replace. getData sends m_vCard, not the shown
 * text.
 */
#include "ui/ndef/NDEFVCardWidget.h"

#include "apps/NDEF.h"
#include "config/settingskeys.h"
#include "ui/logging.h"

#include "ui_NDEFVCardWidget.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace kvo::ui {

using apps::NDEF;

namespace {

const QString VCARD_MIME_TYPE = QStringLiteral("text/vcard");

} // namespace

NDEFVCardWidget::NDEFVCardWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::NDEFVCardWidget>())
    , m_chooseFile(
          [](QWidget *dialogParent, const QString &caption, const QString &folder, const QString &filter) {
              return QFileDialog::getOpenFileName(dialogParent, caption, folder, filter);
          })
{
    m_ui->setupUi(this);
    // On press, not click: the file dialog opens as the mouse button goes down.
    connect(m_ui->loadVCard, &QPushButton::pressed, this, &NDEFVCardWidget::loadVCardFile);
}

NDEFVCardWidget::~NDEFVCardWidget() = default;

void NDEFVCardWidget::setFileChooser(FileChooser chooser)
{
    m_chooseFile = std::move(chooser);
}

void NDEFVCardWidget::loadVCardFile()
{
    const QString folder = QSettings().value(config::LAST_USED_DIRECTORY_KEY).toString();
    const QString path =
        m_chooseFile(this, QStringLiteral("Open vCard file"), folder, tr("vCard files (*.vcf *.vcard)"));
    // An empty path means the user cancelled, and nothing changes.
    if (path.isEmpty())
        return;

    // Both reports name the path and append the reason, which may be empty.
    const auto openFailed = [this, &path](const QString &why) {
        QMessageBox::critical(this, tr("Failed to open vCard file!"),
                              tr("Failed to open vCard file: %1!").arg(path) + why);
    };
    const auto readFailed = [this, &path](const QString &why) {
        QMessageBox::critical(this, tr("Failed to read vCard file!"),
                              tr("Failed to read vCard file: %1!").arg(path) + why);
    };

    // Checked before opening: opening a FIFO or a device for reading can block or never end.
    const QFileInfo info(path);
    if (!info.exists())
        return openFailed({});
    if (!info.isFile())
        return openFailed(tr("\n\nIt is not a regular file."));
    // For example, a file of MAX_FILE_SIZE + 1 bytes is refused here without being opened.
    if (info.size() > MAX_FILE_SIZE)
        return readFailed(tr("\n\nThe file is larger than %1 KiB.").arg(MAX_FILE_SIZE / 1024));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return openFailed({});
    // One byte more than allowed tells a file that grew since it was looked at.
    const QByteArray bytes = file.read(MAX_FILE_SIZE + 1);
    if (bytes.size() > MAX_FILE_SIZE)
        return readFailed(tr("\n\nThe file is larger than %1 KiB.").arg(MAX_FILE_SIZE / 1024));
    // An empty file is refused, so loading never replaces the card with nothing.
    if (bytes.isEmpty())
        return readFailed({});

    // Only a successful read replaces the card, so every failure above keeps the previous one.
    m_vCard = bytes;
    showVCard();
}

void NDEFVCardWidget::showVCard()
{
    m_ui->vCardData->setPlainText(QString::fromUtf8(m_vCard));
}

bool NDEFVCardWidget::setData(const QByteArray &message)
{
    const auto [type, payload] = NDEF::getMessageTypeAndPayload(message);
    if (type != NDEF::VCard) {
        // A refused message leaves m_vCard and the shown text as they were.
        qCWarning(lcUi) << "Not an vCard!!!";
        return false;
    }
    m_vCard = payload;
    showVCard();
    return true;
}

QByteArray NDEFVCardWidget::getData() const
{
    return NDEF::createMediaNDEFMessage(VCARD_MIME_TYPE, m_vCard);
}

std::pair<bool, QString> NDEFVCardWidget::isValid() const
{
    // Any content is accepted, the empty card included.
    return {true, {}};
}

} // namespace kvo::ui

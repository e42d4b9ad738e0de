/*
 * Drives the NDEF application: reads tags in the field, shows their details and message, and
 * writes an edited message to the next tag. Board reports arrive as commands through onCommand,
 * which dispatches on their type to tagRead, tagWritten or a status text and answers each one it
 * handles with 0; any other command goes to the base. A write toggles one button.
 * writeButtonPressed starts it and relabels the button Cancel, and either a TagWritten report or a
 * second press returns it to Write. The last read message can be copied into the editor to become
 * the edited message.
 */
#include "ui/views/NDEFWidget.h"

#include "apps/NDEF.h"
#include "apps/NDEFApp.h"
#include "hip/StatusCode.h"
#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/NdefCommands.h"
#include "model/settingsutils.h"
#include "model/version.h"
#include "ui/ndef/NDEFEditing.h"

#include "ui_NDEFWidget.h"

#include <QMessageBox>
#include <QStatusBar>

#include <chrono>
#include <vector>

namespace kvo::ui {

using namespace kvo::model::commands::ndef;

namespace {

// Written to the polling setting's readerApplication once the app exists.
constexpr uint8_t NDEF_APPLICATION = 4; // the polling record's application code
constexpr std::chrono::milliseconds RESULT_MESSAGE_TIME{5000};
constexpr int DUMP_LINE_BYTES = 8;
// Any two-byte report is taken as a big-endian status code.
constexpr std::size_t FAILED_READ_SIZE = 2; // a failed read reports its status instead of a message

const QString &placeTagInFieldMsg()
{
    static const QString text = QObject::tr("Please, place NFC device in the field!");
    return text;
}

// Returns the map's display name for key, or missing when the map has none.
template <typename Key> QString nameOr(const QMap<Key, QByteArray> &names, Key key, const QString &missing)
{
    const auto it = names.find(key);
    return it != names.end() ? QString::fromLatin1(*it) : missing;
}

} // namespace

NDEFWidget::NDEFWidget(QWidget *parent)
    : KvoWidget(parent, QStringLiteral("NDEF"))
    , m_ui(std::make_unique<Ui_NDEFWidget>())
{
    m_ui->setupUi(this);
    // At first only Start is enabled.
    m_ui->startButton->setEnabled(true);
    m_ui->stopButton->setEnabled(false);
    connect(m_ui->startButton, &QPushButton::pressed, this, &NDEFWidget::startApp);
    connect(m_ui->stopButton, &QPushButton::pressed, this, &NDEFWidget::stopApp);
    connect(m_ui->writeButton, &QPushButton::pressed, this, &NDEFWidget::writeButtonPressed);
    connect(m_ui->editEditedButton, &QPushButton::pressed, this,
            [this] { std::ignore = openNDEFEditor(m_editedMessage); });
    connect(m_ui->editOriginalButton, &QPushButton::pressed, this,
            [this] { copyAndOpenNDEFEditor(m_readMessage); });
}

NDEFWidget::~NDEFWidget() = default;

QString NDEFWidget::beautifyHex(const QByteArray &data)
{
    QString dump;
    // Eight bytes per line, each as two hex digits and a space. A 10-byte message gives two lines;
    // the second holds 2 bytes, padded with 3 * 6 = 18 spaces so its character column lines up.
    // Non-printable bytes show as '.', and empty data gives an empty string.
    for (qsizetype start = 0; start < data.size(); start += DUMP_LINE_BYTES) {
        const QByteArray line = data.mid(start, DUMP_LINE_BYTES);
        QString characters;
        for (const char byte : line) {
            dump += QString::fromLatin1(QByteArray(1, byte).toHex()) + QLatin1Char(' ');
            const QChar character = QChar::fromLatin1(byte);
            characters += character.isPrint() ? character : QChar(u'.');
        }
        dump += QString(3 * (DUMP_LINE_BYTES - line.size()), QLatin1Char(' '));
        dump += QStringLiteral("  |") + characters + QStringLiteral("|\n");
    }
    return dump;
}

void NDEFWidget::startApp()
{
    kvo::model::AppConfigPollingSetting *polling = config() ? config()->appConfigPolling() : nullptr;
    // The question is asked only when a polling setting exists and polls no type; Yes is the
    // default.
    if (polling && !polling->pollsAnyType()) {
        const auto answer = QMessageBox::warning(
            nullptr, tr("No polling type enabled"),
            tr("No polling types in Application Configuration are enabled, meaning no NFC tags "
               "will be detected!\n\nDo You want to continue?"),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
    }
    if (!prepareAppLaunch())
        return;
    auto app = makeApplication<kvo::apps::NDEFApp>(*this);
    if (!app)
        return;
    // Both buttons stay off until onRunStarted enables Stop.
    m_ui->startButton->setEnabled(false);
    m_ui->stopButton->setEnabled(false);
    // Only for a created app, so a failed start leaves the setting unchanged.
    if (polling)
        kvo::model::setSetting(polling, polling->readerApplication, NDEF_APPLICATION);
    m_ui->ndefControls->setEnabled(false);
    launch(std::move(app));
}

void NDEFWidget::onRunStarted()
{
    m_ui->stopButton->setEnabled(true);
    m_ui->ndefControls->setEnabled(true);
    m_ui->editEditedButton->setEnabled(true);
    // Write starts enabled only when the edited pane already shows a message from
    // setEditedMessage.
    m_ui->writeButton->setEnabled(!m_ui->editedTagData->text().isEmpty());
    // Edit original waits for a read with a payload.
    m_ui->editOriginalButton->setEnabled(false);
    m_ui->userLabel->setText(placeTagInFieldMsg());
    KvoWidget::onRunStarted();
}

void NDEFWidget::stopApp()
{
    // Stop is disabled at once; onRunEnded enables Start again.
    m_ui->stopButton->setEnabled(false);
    KvoWidget::stopApp();
}

void NDEFWidget::onRunEnded()
{
    m_ui->ndefControls->setEnabled(false);
    m_ui->writeButton->setEnabled(false);
    m_ui->startButton->setEnabled(true);
    m_ui->stopButton->setEnabled(false);
    m_ui->userLabel->clear();
}

void NDEFWidget::onCommand(const kvo::model::commands::KvoCommand *command)
{
    // TagRemoved puts the view back to waiting for a tag.
    if (dynamic_cast<const TagRemoved *>(command)) {
        if (statusBar())
            statusBar()->showMessage(tr("Tag removed from the field!"), int(RESULT_MESSAGE_TIME.count()));
        m_ui->userLabel->setText(placeTagInFieldMsg());
        m_ui->userLabel->setToolTip(QString());
    } else if (const auto *written = dynamic_cast<const TagWritten *>(command)) {
        tagWritten(written->status);
    } else if (dynamic_cast<const MultipleCardsFound *>(command)) {
        m_ui->userLabel->setText(tr("Multiple cards found in field, please provide only a single one"));
        m_ui->userLabel->setToolTip(QString());
        m_ui->tagInfo->clear();
    } else if (const auto *read = dynamic_cast<const NDEFRead *>(command)) {
        tagRead(*read);
    } else {
        // Commands not handled here get their result from the base instead.
        KvoWidget::onCommand(command);
        return;
    }
    command->setResult(0);
}

void NDEFWidget::tagWritten(uint16_t status)
{
    // Status 0 is success. A failure's text also goes into the tooltip, where a long label can
    // still be read in full.
    if (status == 0) {
        const QString text = tr("NDEF message written successfully!");
        m_ui->userLabel->setText(text);
        m_ui->userLabel->setToolTip(QString());
        if (statusBar())
            statusBar()->showMessage(text, int(RESULT_MESSAGE_TIME.count()));
    } else {
        // The board's own status of the write, as a failed read's is shown.
        const kvo::hip::StatusCode code{status, kvo::hip::StatusCodeComponent::SDK,
                                        kvo::hip::StatusCodeSystem::READER_EB};
        const QString text = tr("NDEF message write failed: %1. Please try again!").arg(QString(code));
        m_ui->userLabel->setText(text);
        m_ui->userLabel->setToolTip(text);
        if (statusBar())
            statusBar()->showMessage(text, int(RESULT_MESSAGE_TIME.count()));
    }
    // Either way the pending write is over and the button reads Write again.
    m_writePending = false;
    m_ui->writeButton->setText(tr("Write"));
    m_ui->editEditedButton->setEnabled(true);
    m_ui->editOriginalButton->setEnabled(true);
}

void NDEFWidget::tagRead(const NDEFRead &read)
{
    // A report without a card leaves the tag line as it was.
    if (const kvo::model::CardDetail *card = read.cardDetail.get()) {
        const QString none = QStringLiteral("-");
        m_ui->userLabel->setText(
            QStringLiteral("UID: ") + QString::fromStdString(card->deviceId) + QStringLiteral(" Type: ") +
            nameOr(kvo::model::nfcTechTypeNames, card->technology, none) + QStringLiteral(" Protocol: ") +
            nameOr(kvo::model::nfcProtocolNames, card->protocol, none) + QStringLiteral(" PCD2PICC: ") +
            nameOr(kvo::model::nfcBitrates, card->bitratePcdToPicc, none) + QStringLiteral(" PICC2PCD: ") +
            nameOr(kvo::model::nfcBitrates, card->bitratePiccToPcd, none));
        m_ui->userLabel->setToolTip(QString());
    }

    const std::vector<uint8_t> &bytes = read.ndefMessage;
    if (bytes.empty()) {
        m_ui->tagInfo->setText(tr("Tag contains no NDEF data!"));
        return;
    }
    if (bytes.size() == FAILED_READ_SIZE) {
        // For bytes 0x12 and 0x34 the status is 0x1234.
        const kvo::hip::StatusCode status{uint16_t(bytes[0] << 8 | bytes[1]),
                                          kvo::hip::StatusCodeComponent::SDK,
                                          kvo::hip::StatusCodeSystem::READER_EB};
        m_ui->tagInfo->setText(QString(status));
        return;
    }
    const QByteArray message(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    const auto [type, payload] = kvo::apps::NDEF::getMessageTypeAndPayload(message);
    QString text = QStringLiteral("NDEF record (hex): %1\n\n%2")
                       .arg(kvo::apps::NDEF::decodeMessageType(type), beautifyHex(message));
    // Only a message with a payload replaces the original pane. An empty-type message shows a
    // fixed text in place of the dump; any other message without a payload keeps the dump.
    if (!payload.isEmpty())
        NDEFEditing::showHex(m_ui->originalTagData, message);
    else if (type == kvo::apps::NDEF::Empty)
        text = tr("Empty NDEF message");
    m_ui->editOriginalButton->setEnabled(!payload.isEmpty());
    m_ui->tagInfo->setText(text);
    // Stored even without a payload, but Edit original is enabled only with one.
    m_readMessage = message;
}

void NDEFWidget::writeButtonPressed()
{
    auto *app = application<kvo::apps::NDEFApp>();
    // A press while a write is pending cancels it and returns the view to waiting for a tag.
    if (m_writePending) {
        if (app)
            app->cancelWriteTag();
        m_writePending = false;
        m_ui->writeButton->setText(tr("Write"));
        m_ui->editEditedButton->setEnabled(true);
        m_ui->editOriginalButton->setEnabled(true);
        m_ui->userLabel->setText(tr("Please, place NFC device in the field!"));
        m_ui->userLabel->setToolTip(QString());
        return;
    }
    if (m_editedMessage.isEmpty()) {
        QMessageBox::warning(nullptr, tr("No NDEF message"),
                             tr("There is no NDEF message to write. Edit the message first."));
        return;
    }
    // MAX_WRITE_SIZE comes from the NDEF commands namespace.
    if (m_editedMessage.size() > MAX_WRITE_SIZE) {
        QMessageBox::warning(nullptr, tr("Message too long"),
                             tr("The length of NDEF message to write is limited to %1 bytes in %2")
                                 .arg(MAX_WRITE_SIZE)
                                 .arg(version::TARSOLA_PRODUCT_NAME));
        return;
    }
    // Without an app, or when writeTag refuses, the button stays Write and nothing changes.
    if (!app || !app->writeTag({m_editedMessage.begin(), m_editedMessage.end()}))
        return;
    // Both Edit buttons stay off while the write is pending, so the message being written cannot
    // change under it.
    m_ui->editEditedButton->setEnabled(false);
    m_ui->editOriginalButton->setEnabled(false);
    m_ui->writeButton->setText(tr("Cancel"));
    m_ui->userLabel->setText(tr("Please place NFC device in the field for write operation to complete!"));
    m_ui->userLabel->setToolTip(QString());
    m_writePending = true;
}

bool NDEFWidget::openNDEFEditor(const QByteArray &message)
{
    const NDEFEditing::Outcome outcome = NDEFEditing::edit(this, message);
    if (outcome.accepted)
        setEditedMessage(*outcome.accepted);
    // The flag telling whether the editor opened is not needed by the caller.
    return outcome.opened;
}

void NDEFWidget::copyAndOpenNDEFEditor(const QByteArray &message)
{
    if (const auto edited = NDEFEditing::copyAndEdit(this, message))
        setEditedMessage(*edited);
}

void NDEFWidget::setEditedMessage(const QByteArray &message)
{
    m_editedMessage = message;
    NDEFEditing::showHex(m_ui->editedTagData, message);
    // Any accepted edit enables Write, even while no run is going.
    m_ui->writeButton->setEnabled(true);
}

} // namespace kvo::ui

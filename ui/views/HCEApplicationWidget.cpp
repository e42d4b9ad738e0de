/*
 * Runs the HCE application with an NDEF message edited in this view and tracks the emulation's
 * progress on a bar. The edited message starts as a URL message. It changes through the editor, or
 * through a copy of the original. Start and Write hand it to the app, after which messageWritten
 * makes it the original and disables Write until the next edit. Start is enabled only while the
 * polling settings listen as a card, checked again on each polling update. enableButtons sets all
 * five buttons at each stage of a run.
 */
#include "ui/views/HCEApplicationWidget.h"

#include "apps/HCE.h"
#include "apps/NDEF.h"
#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"
#include "model/version.h"
#include "ui/ndef/NDEFEditing.h"

#include "ui_HCEApplicationWidget.h"

#include <QMessageBox>

#include <vector>

namespace kvo::ui {

namespace {

// Written to the polling setting's readerApplication before launch.
constexpr uint8_t HCE_APPLICATION = 3; // the polling record's application code

// The progress bar's value for an emulation event; -1 for one the bar does not show.
int progressOf(kvo::apps::HCEEvents status)
{
    using kvo::apps::HCEEvents;
    // A reader that activates, exchanges and deactivates moves the bar through 1, 2, 3 and 4; a
    // removed field resets it to 0.
    switch (status) {
    case HCEEvents::None:
    case HCEEvents::FieldRemoved:
        return 0;
    case HCEEvents::FieldDetected:
        return 1;
    case HCEEvents::CardActivated:
        return 2;
    case HCEEvents::DataExchange:
        return 3;
    case HCEEvents::CardDeactivated:
        return 4;
    default:
        return -1;
    }
}

} // namespace

HCEApplicationWidget::HCEApplicationWidget(QWidget *parent)
    : KvoWidget(parent, QStringLiteral("HCE"))
    , m_ui(std::make_unique<Ui_HCEApplicationWidget>())
    , m_editedMessage(kvo::apps::NDEF::urlAsNdefMessage(version::TARSOLA_COMPANY_URL))
    , m_originalMessage(m_editedMessage)
{
    // Registering the enum lets queued signal connections carry it.
    qRegisterMetaType<kvo::apps::HCEEvents>("kvo::apps::HCEEvents");
    m_ui->setupUi(this);
    connect(m_ui->startButton, &QPushButton::clicked, this, &HCEApplicationWidget::startApp);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &HCEApplicationWidget::stopApp);
    // The flag telling whether the editor opened is not needed here.
    connect(m_ui->editEditedButton, &QPushButton::pressed, this,
            [this] { std::ignore = openNDEFEditor(m_editedMessage); });
    connect(m_ui->writeButton, &QPushButton::pressed, this, &HCEApplicationWidget::writeButtonPressed);
    // The original is edited as a copy, so it stays as last written.
    connect(m_ui->editOriginalButton, &QPushButton::pressed, this,
            [this] { copyAndOpenNDEFEditor(m_originalMessage); });
    // Only Start at first; applyCardModeRule may turn it off again.
    enableButtons(true, false, false, false);
    m_ui->progressBar->setValue(0);
}

HCEApplicationWidget::~HCEApplicationWidget() = default;

void HCEApplicationWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    // UniqueConnection keeps a repeated onSetConfig with the same configuration from connecting
    // twice.
    connect(config->appConfigPolling(), &kvo::model::AppConfigPollingSetting::settingsUpdated, this,
            &HCEApplicationWidget::applyCardModeRule, Qt::UniqueConnection);
    applyCardModeRule();
}

void HCEApplicationWidget::applyCardModeRule()
{
    const kvo::model::AppConfigPollingSetting *polling = config() ? config()->appConfigPolling() : nullptr;
    // Without a configuration or polling setting, card mode counts as off: the warning shows and
    // Start is disabled.
    const bool cardMode = polling && polling->listensAsCard();
    m_ui->warningLabel->setVisible(!cardMode);
    m_ui->startButton->setEnabled(cardMode);
}

void HCEApplicationWidget::startApp()
{
    // The size is checked first, so an oversized message stops the start before prepareAppLaunch
    // runs.
    if (!editedMessageFits() || !prepareAppLaunch())
        return;
    auto app = makeApplication<kvo::apps::HCE>();
    if (!app)
        return;
    // Set only once the app exists; a failed makeApplication leaves the polling setting as it was.
    if (kvo::model::AppConfigPollingSetting *polling = config() ? config()->appConfigPolling() : nullptr)
        kvo::model::setSetting(polling, polling->readerApplication, HCE_APPLICATION);
    connect(app.get(), &kvo::apps::HCE::statusReceived, this, &HCEApplicationWidget::statusReceived);
    // The run writes it to the board before the emulation starts.
    std::ignore = app->setNdefMessage({m_editedMessage.begin(), m_editedMessage.end()});
    launch(std::move(app));
    // Everything stays off until onRunStarted enables Stop and both Edit buttons.
    enableButtons(false, false, false, false);
    // The message handed to the app counts as written and becomes the original.
    messageWritten();
    NDEFEditing::showHex(m_ui->editedTagData, m_editedMessage);
}

void HCEApplicationWidget::writeButtonPressed()
{
    if (!editedMessageFits())
        return;
    // Without a running app nothing is sent, but the message still becomes the original.
    if (auto *app = application<kvo::apps::HCE>())
        std::ignore = app->setNdefMessage({m_editedMessage.begin(), m_editedMessage.end()});
    messageWritten();
}

void HCEApplicationWidget::messageWritten()
{
    m_originalMessage = m_editedMessage;
    NDEFEditing::showHex(m_ui->originalTagData, m_originalMessage);
    m_ui->writeButton->setEnabled(false);
}

bool HCEApplicationWidget::editedMessageFits()
{
    // A message of exactly MAX_MESSAGE_SIZE bytes passes; one byte more warns and fails.
    if (std::size_t(m_editedMessage.size()) <= kvo::apps::HCE::MAX_MESSAGE_SIZE)
        return true;
    QMessageBox::warning(this, tr("Message too long"),
                         tr("The NDEF message of %1 bytes does not fit one command to the board: %2 holds at "
                            "most %3 bytes.")
                             .arg(m_editedMessage.size())
                             .arg(version::TARSOLA_PRODUCT_NAME)
                             .arg(kvo::apps::HCE::MAX_MESSAGE_SIZE));
    return false;
}

void HCEApplicationWidget::onRunStarted()
{
    // Write stays off until an edit through setEditedMessage.
    enableButtons(false, true, true, false);
    KvoWidget::onRunStarted();
}

void HCEApplicationWidget::statusReceived(kvo::apps::HCEEvents status)
{
    // Events mapped to -1 leave the bar as it is.
    if (const int value = progressOf(status); value >= 0)
        m_ui->progressBar->setValue(value);
}

void HCEApplicationWidget::stopApp()
{
    // The buttons are cleared only for a live run; onRunEnded restores them.
    if (isRunning())
        enableButtons(false, false, false, false);
    KvoWidget::stopApp();
}

void HCEApplicationWidget::onRunEnded()
{
    // Back to the construction state, with an empty bar.
    enableButtons(true, false, false, false);
    m_ui->progressBar->setValue(0);
}

bool HCEApplicationWidget::openNDEFEditor(const QByteArray &message)
{
    const NDEFEditing::Outcome outcome = NDEFEditing::edit(this, message);
    // A cancelled editor leaves the edited message unchanged.
    if (outcome.accepted)
        setEditedMessage(*outcome.accepted);
    return outcome.opened;
}

void HCEApplicationWidget::copyAndOpenNDEFEditor(const QByteArray &message)
{
    if (const auto edited = NDEFEditing::copyAndEdit(this, message))
        setEditedMessage(*edited);
}

void HCEApplicationWidget::setEditedMessage(const QByteArray &message)
{
    m_editedMessage = message;
    NDEFEditing::showHex(m_ui->editedTagData, message);
    // Any accepted edit enables Write, even one with unchanged bytes.
    m_ui->writeButton->setEnabled(true);
}

void HCEApplicationWidget::enableButtons(bool start, bool stop, bool edit, bool write)
{
    m_ui->startButton->setEnabled(start);
    m_ui->stopButton->setEnabled(stop);
    m_ui->editEditedButton->setEnabled(edit);
    m_ui->editOriginalButton->setEnabled(edit);
    m_ui->writeButton->setEnabled(write);
}

} // namespace kvo::ui

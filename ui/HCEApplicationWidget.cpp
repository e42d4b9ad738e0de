/*
 * Runs host card emulation: an HCE app on the board serves an NDEF message that the user edits in
 * this view, and the view mirrors the emulation's progress. m_editedMessage holds the message
 * being edited and m_originalMessage the one last written; both start as the same URL message.
 * startApp sets the polling record's reader application, creates the app, connects its signals,
 * writes the edited message and starts the app. statusReceived moves the progress bar, and appDone
 * resets the buttons and releases the app. The Start button follows the polling settings: it is
 * enabled only while listening with at least one listen type.
 */
#include "ui/HCEApplicationWidget.h"

#include "apps/HCE.h"
#include "apps/HipAbortException.h"
#include "apps/NDEF.h"
#include "hip/HipCmdException.h"
#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"
#include "model/version.h"
#include "ui/NDEFEditing.h"

#include "ui_HCEApplicationWidget.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QStatusBar>

#include <chrono>
#include <vector>

namespace kvo::ui {

namespace {

constexpr uint8_t HCE_APPLICATION = 3; // the polling record's application code
constexpr std::chrono::milliseconds STARTED_MESSAGE_TIME{2000};

// The progress bar's value for an emulation event; -1 for one the bar does not show.
int progressOf(kvo::apps::HCEEvents status)
{
    using kvo::apps::HCEEvents;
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
    // Any other event leaves the bar unchanged.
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
    // Registration lets these types travel in queued signals from the app's thread.
    qRegisterMetaType<kvo::apps::HCEEvents>("kvo::apps::HCEEvents");
    qRegisterMetaType<kvo::apps::HipAbortException>("kvo::apps::HipAbortException");
    m_ui->setupUi(this);
    connect(m_ui->startButton, &QPushButton::clicked, this, &HCEApplicationWidget::startApp);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &HCEApplicationWidget::stopApp);
    connect(m_ui->editEditedButton, &QPushButton::pressed, this,
            [this] { std::ignore = openNDEFEditor(m_editedMessage); });
    connect(m_ui->writeButton, &QPushButton::pressed, this, &HCEApplicationWidget::writeButtonPressed);
    connect(m_ui->editOriginalButton, &QPushButton::pressed, this,
            [this] { copyAndOpenNDEFEditor(m_originalMessage); });
    // Until a run begins, only Start is enabled.
    enableButtons(true, false, false, false);
    m_ui->progressBar->setValue(0);
}

// The run stops before the view's members go.
HCEApplicationWidget::~HCEApplicationWidget()
{
    m_app.reset();
}

void HCEApplicationWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    // UniqueConnection keeps repeated configuration calls from stacking connections to the same
    // polling object.
    connect(config->appConfigPolling(), &kvo::model::AppConfigPollingSetting::settingsUpdated, this,
            &HCEApplicationWidget::applyCardModeRule, Qt::UniqueConnection);
    applyCardModeRule();
}

void HCEApplicationWidget::applyCardModeRule()
{
    const kvo::model::AppConfigPollingSetting *polling = config() ? config()->appConfigPolling() : nullptr;
    // Card mode needs listening plus at least one listen type; with listening on but no type
    // selected, the warning shows and Start is disabled.
    const bool cardMode = polling && polling->listening &&
                          (polling->listenTypeA || polling->listenTypeB || polling->listenTypeF212 ||
                           polling->listenTypeF424);
    m_ui->warningLabel->setVisible(!cardMode);
    m_ui->startButton->setEnabled(cardMode);
}

void HCEApplicationWidget::startApp()
{
    if (!editedMessageFits() || !prepareAppLaunch())
        return;
    // Without a configuration, the reader application is left untouched and the start continues.
    if (kvo::model::AppConfigPollingSetting *polling = config() ? config()->appConfigPolling() : nullptr)
        kvo::model::setSetting(polling, polling->readerApplication, HCE_APPLICATION);

    // Any previous app is released before the new one is made.
    m_app.reset();
    try {
        m_app = std::make_unique<kvo::apps::HCE>();
    } catch (const kvo::hip::HipCmdException &error) {
        appAborted(QString::fromUtf8(error.what()));
        return;
    }
    connect(m_app.get(), &kvo::apps::HipMeasurement::measurementStarted, this, &HCEApplicationWidget::appStarted);
    connect(m_app.get(), &kvo::apps::HipMeasurement::measurementFinished, this, &HCEApplicationWidget::appDone);
    connect(m_app.get(), &kvo::apps::HipMeasurement::aborted, this, &HCEApplicationWidget::appAborted);
    connect(m_app.get(), &kvo::apps::HCE::statusReceived, this, &HCEApplicationWidget::statusReceived);
    connect(m_app.get(), &kvo::apps::HipUpgradable::checkUserFWUpgrade, this,
            &HCEApplicationWidget::checkUserFWUpgrade, Qt::DirectConnection);
    showMeasurementsRunning(true);
    enableButtons(false, false, false, false);
    // Writes the edited message into the new app and records it as the original before the board
    // starts.
    writeButtonPressed();
    NDEFEditing::showHex(m_ui->editedTagData, m_editedMessage);
    m_app->start();
}

void HCEApplicationWidget::writeButtonPressed()
{
    if (!editedMessageFits())
        return;
    if (m_app)
        std::ignore = m_app->setNdefMessage({m_editedMessage.begin(), m_editedMessage.end()});
    // The edited message becomes the original even with no app running, so a write before Start
    // updates only the display.
    m_originalMessage = m_editedMessage;
    NDEFEditing::showHex(m_ui->originalTagData, m_originalMessage);
    m_ui->writeButton->setEnabled(false);
}

bool HCEApplicationWidget::editedMessageFits()
{
    // A message of exactly MAX_MESSAGE_SIZE bytes still fits.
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

void HCEApplicationWidget::appStarted()
{
    // While running, Stop and both edit buttons are enabled; Write waits for a new edit.
    enableButtons(false, true, true, false);
    if (statusBar())
        statusBar()->showMessage(tr("%1 started").arg(name()), int(STARTED_MESSAGE_TIME.count()));
    restoreAllOverrideCursors();
}

void HCEApplicationWidget::statusReceived(kvo::apps::HCEEvents status)
{
    if (const int value = progressOf(status); value >= 0)
        m_ui->progressBar->setValue(value);
}

void HCEApplicationWidget::stopApp()
{
    if (!m_app)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    enableButtons(false, false, false, false);
    // All buttons stay disabled until appDone enables Start again.
    m_app->abort();
}

void HCEApplicationWidget::appDone()
{
    showMeasurementsRunning(false);
    enableButtons(true, false, false, false);
    m_ui->progressBar->setValue(0);
    // The app is released last, after the view has been reset.
    m_app.reset();
}

bool HCEApplicationWidget::openNDEFEditor(const QByteArray &message)
{
    const NDEFEditing::Outcome outcome = NDEFEditing::edit(this, message);
    // The edited message changes only when the editor was accepted; the return value reports only
    // whether the editor opened.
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
    // Any new edit enables Write, even while no app runs.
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

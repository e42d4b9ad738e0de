/*
 * Drives the EMVCo view: the first tab runs the loopback, and any other tab runs the device test
 * environment. Its three continuous-command buttons and five action buttons map, in array order
 * starting at one, onto the stored command and action. Every control writes into the bound
 * EmvCoSettingsParam, whose settingsUpdated signal calls updateUIModel. That method mirrors the
 * settings back into the controls and, during a run on a test tab, sends the derived configuration
 * record to the board when it differs from m_sentRecord or a button was clicked. m_sendNextUpdate
 * and m_skipNextUpdate are set just before a setting changes and are consumed by the update that
 * change triggers.
 */
#include "ui/views/EmvcoWidget.h"

#include "ui_EmvcoWidget.h"

#include "apps/EMVCoLoopback.h"
#include "model/AppConfigPollingSetting.h"
#include "model/EmvCoSettingsParam.h"
#include "model/KvoConfig.h"
#include "model/TypeNames.h"
#include "model/settingsutils.h"
#include "ui/logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMap>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <utility>

namespace kvo::ui {

using kvo::apps::EmvCoStatus;
using kvo::apps::LedState;
using kvo::apps::NFCTech;
using kvo::model::EMVCoCommands;
using kvo::model::QuickCommands;
using kvo::model::setSetting;

namespace {

// Written into the polling record's readerApplication at each start of a run.
constexpr uint8_t EMVCO_APPLICATION = 1; // the polling record's application code

// A default palette, so the lamp of a None state looks like any other label.
const QPalette palNone;
// QPalette(button, window) gives both roles the lamp colour, so an auto-filled label shows it as
// its background.
const QPalette palActive{QColor(Qt::green), QColor(Qt::green)};
const QPalette palWarn{QColor(Qt::yellow), QColor(Qt::yellow)};
const QPalette palFail{QColor(Qt::red), QColor(Qt::red)};

const QMap<LedState, QPalette> labelStates{
    {LedState::None, palNone},
    {LedState::Active, palActive},
    {LedState::Warn, palWarn},
    {LedState::Fail, palFail},
};

// QT_TRANSLATE_NOOP only marks these texts for translation under this context; updateStatus
// translates them at display time with the same context string.
const QMap<NFCTech, const char *> labelFromCardType{
    {NFCTech::TypeA, QT_TRANSLATE_NOOP("kvo::ui::EmvcoWidget", "Type A")},
    {NFCTech::TypeB, QT_TRANSLATE_NOOP("kvo::ui::EmvcoWidget", "Type B")},
    {NFCTech::TypeF, QT_TRANSLATE_NOOP("kvo::ui::EmvcoWidget", "Type F")},
};

// What the lamps and texts show outside a run.
EmvCoStatus resetStatus()
{
    return EmvCoStatus{};
}

} // namespace

EmvcoWidget::EmvcoWidget(QWidget *parent)
    : KvoWidget(parent, QStringLiteral("EMVCo DTE"))
    , m_ui(std::make_unique<Ui_EmvcoWidget>())
{
    // setupUi must run before the button arrays below are filled, since they hold pointers it
    // creates.
    m_ui->setupUi(this);
    m_consoleTimer.setObjectName(QStringLiteral("consoleTimer"));
    // The order fixes the mapping: button i stands for QuickCommands(i + 1), so Transac A at index
    // 1 is QuickCommands(2).
    m_commandButtons = {m_ui->cbCarrier, m_ui->cbTransacA, m_ui->cbTransacB};
    // Likewise action button i stands for EMVCoCommands(i + 1): WUPA at index 1 is value 2 and
    // ATTRIB at index 4 is value 5.
    m_actionButtons = {m_ui->pbReset, m_ui->pbWupA, m_ui->pbWupB, m_ui->pbRats, m_ui->pbAttrib};
    m_ui->startButton->setEnabled(true);
    // Stop stays disabled until onRunStarted, once a run has actually begun.
    m_ui->stopButton->setEnabled(false);

    connect(m_ui->startButton, &QPushButton::clicked, this, &EmvcoWidget::startApp);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &EmvcoWidget::stopApp);
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &EmvcoWidget::onTabChanged);
    // Only Qt::Checked stores true; any other state value stores false.
    connect(m_ui->checkBoxInterop, &QCheckBox::stateChanged, this, [this](int state) {
        if (m_settings)
            setSetting(m_settings.data(), m_settings->interopEnable, state == Qt::Checked);
    });
    connect(m_ui->autoScrollCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_settings)
            setSetting(m_settings.data(), m_settings->autoScroll, on);
    });
    // The loop boxes go through onLoopToggled, so the board learns of the change only when it
    // must.
    connect(m_ui->cbWupALoop, &QCheckBox::toggled, this, [this](bool on) {
        if (m_settings)
            onLoopToggled(m_ui->pbWupA, m_settings->loopWupA, on);
    });
    connect(m_ui->cbWupBLoop, &QCheckBox::toggled, this, [this](bool on) {
        if (m_settings)
            onLoopToggled(m_ui->pbWupB, m_settings->loopWupB, on);
    });
    for (QPushButton *button : m_commandButtons) {
        connect(button, &QPushButton::clicked, this,
                [this, button](bool checked) { handleCommandChange(button, checked); });
    }
    for (QPushButton *button : m_actionButtons) {
        connect(button, &QPushButton::clicked, this,
                [this, button](bool checked) { handleActionChange(button, checked); });
    }
    connect(&m_consoleTimer, &QTimer::timeout, this, &EmvcoWidget::updateTextOutput);
}

EmvcoWidget::~EmvcoWidget()
{
    m_consoleTimer.stop();
}

QString EmvcoWidget::consoleTimestamp(const std::chrono::system_clock::time_point &time)
{
    // Whole numbers throughout: a double of today's nanoseconds has no exact microsecond digit.
    const int64_t micros =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    // The division rounds down even before the epoch, which keeps the part within the second
    // non-negative: micros -1 gives seconds -1 and withinSecond 999999, shown as ":999:999".
    const int64_t seconds = micros >= 0 ? micros / 1000000 : (micros - 999999) / 1000000;
    const int64_t withinSecond = micros - seconds * 1000000;
    // The part within the second splits into milliseconds and microseconds: withinSecond 123456 is
    // shown as ":123:456".
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(":%1:%2\t")
               .arg(withinSecond / 1000, 3, 10, QLatin1Char('0'))
               .arg(withinSecond % 1000, 3, 10, QLatin1Char('0'));
}

void EmvcoWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    // A configuration without EMVCo settings leaves the view unbound, and every handler that
    // checks m_settings then does nothing.
    m_settings = config->emvCoSettingsParams();
    if (!m_settings)
        return;
    // UniqueConnection keeps a repeated bind of the same settings from calling updateUIModel twice
    // for one change.
    connect(m_settings.data(), &kvo::model::EmvCoSettingsParam::settingsUpdated, this,
            &EmvcoWidget::updateUIModel, Qt::UniqueConnection);
    // Blocked so that choosing the tab does not run onTabChanged, which would overwrite the stored
    // command with the buttons' current state.
    const QSignalBlocker tabs(m_ui->tabWidget);
    // Any stored command other than Loopback opens tab 1, so Carrier and both transactions all
    // open the test tab.
    m_ui->tabWidget->setCurrentIndex(m_settings->command != QuickCommands::Loopback ? 1 : 0);
    // Clears a stored one-shot action before updateUIModel could send it.
    validateStartConditions();
    updateUIModel();
}

void EmvcoWidget::validateStartConditions()
{
    if (!m_settings)
        return;
    const auto showLooping = [](QPushButton *button) {
        const QSignalBlocker block(button);
        button->setCheckable(true);
        button->setChecked(true);
    };
    // A repeating action is shown as a held button: WUPA's button if that is the action, otherwise
    // WUPB's.
    if (m_settings->actionRepeats()) {
        showLooping(m_settings->action == EMVCoCommands::WUPA ? m_ui->pbWupA : m_ui->pbWupB);
    } else {
        // Blocked so that clearing the action runs no updateUIModel and sends nothing.
        const QSignalBlocker block(m_settings.data());
        setSetting(m_settings.data(), m_settings->action, EMVCoCommands::None);
    }
}

void EmvcoWidget::updateUIModel()
{
    if (!m_settings)
        return;
    kvo::model::EmvCoSettingsParam &settings = *m_settings;
    // Blocked so the control signals that write back into these settings while the controls are
    // filled do not re-enter this method.
    const QSignalBlocker block(&settings);
    m_ui->autoScrollCheckBox->setChecked(settings.autoScroll);
    m_ui->checkBoxInterop->setChecked(settings.interopEnable);
    if (m_ui->tabWidget->currentIndex() == 0)
        return; // the loopback runs by itself after its start

    // Only the stored command's button ends up checked: command value 2 checks Transac A, at index
    // 1.
    for (std::size_t i = 0; i < m_commandButtons.size(); ++i)
        m_commandButtons[i]->setChecked(static_cast<std::size_t>(settings.command) == i + 1);
    const auto showLoop = [](QCheckBox *box, QPushButton *wakeUp, bool loop) {
        {
            // Filling the box is not the engineer's toggle.
            const QSignalBlocker quiet(box);
            box->setChecked(loop);
        }
        // A wake-up button keeps a pressed state only while its loop is on; without the loop it is
        // a plain one-shot button.
        wakeUp->setCheckable(loop);
        if (!loop)
            wakeUp->setChecked(false);
    };
    showLoop(m_ui->cbWupALoop, m_ui->pbWupA, settings.loopWupA);
    showLoop(m_ui->cbWupBLoop, m_ui->pbWupB, settings.loopWupB);
    // The short commands can be used only over the carrier.
    m_ui->gbCommands->setEnabled(m_ui->cbCarrier->isChecked());

    const kvo::hip::EmvCoConfiguration record = kvo::apps::EMVCoLoopback::configurationOf(settings);
    // Both flags are taken and cleared on every pass that gets this far, so each one affects a
    // single update.
    const bool clicked = std::exchange(m_sendNextUpdate, false);
    // The new record counts as sent without being sent, so this change alone never reaches the
    // board; the next change is compared against it.
    if (std::exchange(m_skipNextUpdate, false)) {
        m_sentRecord = record;
        return;
    }
    // A display option changes nothing the board uses, and is not sent.
    if (auto *app = application<kvo::apps::EMVCoLoopback>(); app && (clicked || record != m_sentRecord)) {
        app->runCommandAction(&settings);
        m_sentRecord = record;
    }
}

void EmvcoWidget::onTabChanged(int index)
{
    if (!m_settings)
        return;
    // Tab 0 means Loopback; another tab means the first checked continuous command, or Carrier
    // when none is checked.
    QuickCommands command = QuickCommands::Loopback;
    if (index != 0) {
        command = QuickCommands::Carrier;
        for (std::size_t i = 0; i < m_commandButtons.size(); ++i) {
            if (m_commandButtons[i]->isChecked()) {
                command = QuickCommands(i + 1);
                break;
            }
        }
    }
    setSetting(m_settings.data(), m_settings->command, command);
}

void EmvcoWidget::handleCommandChange(QPushButton *button, bool checked)
{
    if (!m_settings)
        return;
    // The button is checked again with its signals blocked, so the click changes nothing.
    if (!checked) {
        // A continuous command cannot be switched off, only replaced by another.
        const QSignalBlocker block(button);
        button->setChecked(true);
        return;
    }
    std::size_t position = 0;
    for (std::size_t i = 0; i < m_commandButtons.size(); ++i) {
        // Exactly one button stays checked, and position records its index for the QuickCommands
        // value.
        m_commandButtons[i]->setChecked(m_commandButtons[i] == button);
        if (m_commandButtons[i] == button)
            position = i;
    }
    kvo::model::EmvCoSettingsParam &settings = *m_settings;
    if (button == m_ui->cbCarrier) {
        // A running wake-up loop carries on over the carrier; a one-shot action is not fired again.
        const bool looping = (settings.action == EMVCoCommands::WUPA && settings.loopWupA) ||
                             (settings.action == EMVCoCommands::WUPB && settings.loopWupB);
        // The action is cleared with settings signals blocked, so that alone runs no update; the
        // command change below sends the record.
        if (!looping) {
            const QSignalBlocker block(&settings);
            setSetting(&settings, settings.action, EMVCoCommands::None);
        }
    }
    // Set before the change so the update it triggers sends the record even if it is unchanged;
    // that update clears the flag.
    m_sendNextUpdate = true;
    setSetting(&settings, settings.command, QuickCommands(position + 1));
    // A flag still set means setSetting ran no update because the value equalled the stored one,
    // so the update runs here instead.
    if (m_sendNextUpdate)
        updateUIModel(); // the command was already stored
    // The wait cursor and message stay until the next console line, which consoleMessage takes as
    // the board's answer.
    if (application()) {
        setWaitCursor(true);
        if (statusBar())
            statusBar()->showMessage(tr("Starting %1...").arg(button->text()));
    }
}

void EmvcoWidget::handleActionChange(QPushButton *button, bool checked)
{
    if (!m_settings)
        return;
    kvo::model::EmvCoSettingsParam &settings = *m_settings;
    // With settings signals blocked, storing the action runs no update of its own; the explicit
    // updateUIModel call below sends it exactly once.
    const QSignalBlocker block(&settings);
    int value = 0;
    for (std::size_t i = 0; i < m_actionButtons.size(); ++i) {
        QPushButton *other = m_actionButtons[i];
        if (other == button) {
            value = int(i) + 1;
            // A non-checkable button reports false on a click, so it counts as chosen: clicking
            // RATS, at index 3, stores EMVCoCommands(4).
            if (!button->isCheckable())
                checked = true;
        } else if (other->isCheckable() && other->isChecked()) {
            const QSignalBlocker quiet(button);
            other->setChecked(false);
        }
    }
    // A looping wake-up clicked back up stores None, which ends its loop on the board.
    setSetting(&settings, settings.action, checked ? EMVCoCommands(value) : EMVCoCommands::None);
    // Clicking the same one-shot command again fires it again.
    m_sendNextUpdate = true;
    updateUIModel();
}

void EmvcoWidget::onLoopToggled(QPushButton *wakeUp, bool &loopSetting, bool on)
{
    // Switching a loop on, or off while its wake-up is not looping, changes only how a later
    // click behaves; switching it off while it loops must reach the board.
    // An unchanged setting runs no update that would consume the flag.
    if (loopSetting != on && (on || !wakeUp->isChecked()))
        m_skipNextUpdate = true;
    setSetting(m_settings.data(), loopSetting, on);
}

void EmvcoWidget::setRunningControls(bool running)
{
    m_ui->startButton->setEnabled(!running);
    // Stop is enabled only by onRunStarted, whatever running says.
    m_ui->stopButton->setEnabled(false);
    m_ui->checkBoxInterop->setEnabled(!running);
    // The run's mode is the tab open at its start. The tab widget's own keys (Ctrl+Tab) pass the
    // tab bar by and move only to an enabled tab, so the others are disabled for the run; the open
    // tab's controls stay usable.
    QTabWidget &tabs = *m_ui->tabWidget;
    // The tab bar is disabled so a mouse click cannot change the run's mode.
    tabs.tabBar()->setEnabled(!running);
    for (int tab = 0; tab < tabs.count(); ++tab)
        tabs.setTabEnabled(tab, !running || tab == tabs.currentIndex());
}

void EmvcoWidget::startApp()
{
    // A failed preparation or application leaves every control as it was.
    if (!prepareAppLaunch())
        return;
    auto app = makeApplication<kvo::apps::EMVCoLoopback>();
    if (!app)
        return;
    setRunningControls(true);
    updateStatus(resetStatus());

    setConsoleText(consoleHeader().toStdString(), false);
    m_consoleTimer.start(CONSOLE_REFRESH);
    // The polling lamp shows yellow from the start of the run; updateStatus repaints it on each
    // report.
    m_ui->pollingLabel->setPalette(palWarn);

    // Registers the status type under this name, which queued signal connections need in order to
    // carry it.
    qRegisterMetaType<kvo::apps::EmvCoStatus>("kvo::apps::EmvCoStatus");
    if (config())
        setSetting(config()->appConfigPolling(), config()->appConfigPolling()->readerApplication,
                   EMVCO_APPLICATION);

    connect(app.get(), &kvo::apps::EMVCoLoopback::logReceived, this, &EmvcoWidget::consoleMessage);
    connect(app.get(), &kvo::apps::EMVCoLoopback::statusReceived, this, &EmvcoWidget::updateStatus);
    // Clears a stored one-shot action so the first record sent does not replay it.
    validateStartConditions();
    if (m_settings) {
        app->runCommandAction(m_settings.data());
        // Remembered so the first updateUIModel sends nothing unless a setting has changed since.
        m_sentRecord = kvo::apps::EMVCoLoopback::configurationOf(*m_settings);
    }
    launch(std::move(app));
}

void EmvcoWidget::onRunStarted()
{
    // The stop button becomes usable only now that the run has begun.
    m_ui->stopButton->setEnabled(true);
    KvoWidget::onRunStarted();
}

void EmvcoWidget::stopApp()
{
    // Disabled at once so Stop cannot be pressed again while the run ends; the console refresh
    // stops with it.
    m_ui->stopButton->setEnabled(false);
    m_consoleTimer.stop();
    KvoWidget::stopApp();
}

void EmvcoWidget::onRunEnded()
{
    // Lamps and texts return to their rest state, and a one-shot action is cleared so the next
    // start does not replay it.
    updateStatus(resetStatus());
    validateStartConditions();
    setRunningControls(false);
}

void EmvcoWidget::consoleMessage(const std::chrono::system_clock::time_point &time, const QString &text)
{
    // A pending continuous command has reached the board.
    setWaitCursor(false);
    if (statusBar())
        statusBar()->clearMessage();
    // Without bound settings, the console keeps at most 500 rows.
    appendToConsoleMessage(consoleTimestamp(time) + text,
                           consoleRowLimit(m_settings ? m_settings->maxLines : 500));
}

void EmvcoWidget::updateStatus(const EmvCoStatus &status)
{
    const std::pair<QLabel *, LedState> lamps[] = {
        {m_ui->pollingLabel, status.polling},     {m_ui->activateLabel, status.activate},
        {m_ui->testLabel, status.test},           {m_ui->completeLabel, status.complete},
        {m_ui->collisionLabel, status.collision},
    };
    for (const auto &[label, state] : lamps) {
        // Auto-fill makes the palette's colour paint the label's background.
        label->setAutoFillBackground(true);
        // A state the board added later shows the default look.
        label->setPalette(labelStates.value(state, palNone));
    }
    // A technology outside the map shows "Unknown".
    const auto cardType = labelFromCardType.constFind(status.cardType);
    m_ui->cardTypeLabel->setText(cardType != labelFromCardType.cend()
                                     ? QCoreApplication::translate("kvo::ui::EmvcoWidget", *cardType)
                                     : tr("Unknown"));
    const auto protocol = kvo::model::nfcProtocolNames.constFind(status.protocol);
    m_ui->protocolLabel->setText(
        protocol != kvo::model::nfcProtocolNames.cend() ? QString::fromLatin1(*protocol) : tr("n/a"));
    // A non-EMV card leaves the label empty rather than showing "No".
    m_ui->emvLabel->setText(status.emv ? tr("Yes") : QString());
}

void EmvcoWidget::updateTextOutput()
{
    KvoWidget::updateTextOutput(m_ui->outputTextEdit->verticalScrollBar(), m_ui->outputTextEdit,
                                m_ui->autoScrollCheckBox->isChecked());
}

} // namespace kvo::ui

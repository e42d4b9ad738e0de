/*
 * Runs the FeliCa device tests, and each control writes its value straight into the bound
 * FeliCaSettingsParam. The tab index is the stored test type, and tab GENERIC_TEST holds the
 * generic command list. startApp checks that list, hands the settings to a Felica application and
 * locks the controls, and onRunStarted then enables Stop. A run ends from its log: a line that is,
 * or begins with, an end marker clicks Stop, or, before the run has started, sets m_stopPending so
 * that onRunStarted clicks it then.
 */
#include "ui/views/FeliCaWidget.h"

#include "ui_FeliCaWidget.h"

#include "apps/Felica.h"
#include "model/AppConfigPollingSetting.h"
#include "model/FeliCaSettingsParam.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"
#include "ui/editors/settingsedit.h"

#include <QMessageBox>
#include <QMutexLocker>
#include <QScrollBar>
#include <QSignalBlocker>

#include <tuple>
#include <utility>

namespace kvo::ui {

using kvo::model::setSetting;

namespace {

constexpr uint8_t FELICA_APPLICATION = 5; // the polling record's application code
constexpr uint8_t GENERIC_TEST = 2;

const QString endOfTestMarker = QStringLiteral("Test finished!");
const QString endOfTestMarkerError = QStringLiteral("Test execution failed");
const QString endOfTestMarkerErrorStart = QStringLiteral("Starting tests failed");

} // namespace

FeliCaWidget::FeliCaWidget(QWidget *parent)
    : KvoWidget(parent, QStringLiteral("FeliCa DTE"))
    , m_ui(std::make_unique<Ui_FeliCaWidget>())
{
    m_ui->setupUi(this);
    using kvo::model::PageValues;
    // Ranges are set before any stored value arrives, so the values filled in by onSetConfig are
    // clamped into them.
    applyRange(m_ui->spinBoxCount, PageValues::FELICA_TEST_COUNT);
    applyRange(m_ui->spinBoxTimeout, PageValues::FELICA_TIMEOUT);
    applyRange(m_ui->spinBoxOnGuardTime, PageValues::FELICA_GUARD_TIME);
    applyRange(m_ui->spinBoxOffGuardTime, PageValues::FELICA_GUARD_TIME);
    m_consoleTimer.setObjectName(QStringLiteral("consoleTimer"));
    m_ui->startButton->setEnabled(true);
    m_ui->stopButton->setEnabled(false);
    m_ui->tabWidget->setEnabled(true);

    connect(m_ui->startButton, &QPushButton::clicked, this, &FeliCaWidget::startApp);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &FeliCaWidget::stopApp);
    // The tab index is stored as the test type; index -1, meaning no tab, is ignored.
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_settings && index >= 0)
            setSetting(m_settings.data(), m_settings->testType, uint8_t(index));
    });
    connect(m_ui->radioButton424, &QRadioButton::toggled, this, [this](bool on) {
        if (m_settings)
            setSetting(m_settings.data(), m_settings->bitrate424, on);
    });
    connect(m_ui->spinBoxTimeout, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_settings)
            setSetting(m_settings.data(), m_settings->timeout, value);
    });
    connect(m_ui->spinBoxCount, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_settings)
            setSetting(m_settings.data(), m_settings->testCount, uint8_t(value));
    });
    // The combo index is stored as the digital test type; an empty selection (-1) is ignored.
    connect(m_ui->comboTestType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_settings && index >= 0)
            setSetting(m_settings.data(), m_settings->digitalTestType, uint8_t(index));
    });
    connect(m_ui->spinBoxOnGuardTime, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_settings)
            setSetting(m_settings.data(), m_settings->onGuardTime, value);
    });
    connect(m_ui->spinBoxOffGuardTime, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_settings)
            setSetting(m_settings.data(), m_settings->offGuardTime, value);
    });
    // Every edit stores the editor's whole plain text as the command list.
    connect(m_ui->hexPlainTextEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (m_settings)
            setSetting(m_settings.data(), m_settings->genericCommands, m_ui->hexPlainTextEdit->toPlainText());
    });
    connect(m_ui->pushButtonClear, &QPushButton::pressed, this, &FeliCaWidget::clearConsole);
    connect(m_ui->autoScrollCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_settings)
            setSetting(m_settings.data(), m_settings->autoScroll, on);
    });
    connect(&m_consoleTimer, &QTimer::timeout, this, &FeliCaWidget::updateTextOutput);
}

FeliCaWidget::~FeliCaWidget()
{
    m_consoleTimer.stop();
}

void FeliCaWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    m_settings = config->felicaSettingsParams();
    if (!m_settings)
        return;
    kvo::model::FeliCaSettingsParam &settings = *m_settings;
    {
        // Settings signals are blocked while the controls are filled from them, so listeners to
        // the settings hear nothing of the filling.
        const QSignalBlocker block(&settings);
        m_ui->comboTestType->setCurrentIndex(settings.digitalTestType);
        // A test type without a tab leaves the tab as it is.
        m_ui->tabWidget->setCurrentIndex(settings.testType);
        m_ui->radioButton212->setChecked(!settings.bitrate424);
        m_ui->radioButton424->setChecked(settings.bitrate424);
        m_ui->autoScrollCheckBox->setChecked(settings.autoScroll);
        // setValue clamps into the range set in the constructor: a stored count above the maximum
        // shows the maximum.
        m_ui->spinBoxCount->setValue(settings.testCount);
        m_ui->spinBoxTimeout->setValue(settings.timeout);
        m_ui->spinBoxOnGuardTime->setValue(settings.onGuardTime);
        m_ui->spinBoxOffGuardTime->setValue(settings.offGuardTime);
        m_ui->hexPlainTextEdit->setCommandList(settings.genericCommands);
    }
    // A value a spin box had to clamp is what the test will use: the project keeps that, also
    // where the box showed the clamped value already and so reported no change.
    setSetting(&settings, settings.testCount, uint8_t(m_ui->spinBoxCount->value()));
    setSetting(&settings, settings.timeout, m_ui->spinBoxTimeout->value());
    setSetting(&settings, settings.onGuardTime, m_ui->spinBoxOnGuardTime->value());
    setSetting(&settings, settings.offGuardTime, m_ui->spinBoxOffGuardTime->value());
    // The list is what the editor will show: line breaks as it keeps them. A hidden editor takes
    // it into its document only when shown, and then finds it unchanged.
    QString commands;
    // commandList fills commands with the editor's list; its return value is not used.
    std::ignore = m_ui->hexPlainTextEdit->commandList(commands);
    setSetting(&settings, settings.genericCommands, commands);
}

void FeliCaWidget::setTestControlsEnabled(bool enabled)
{
    m_ui->radioButton212->setEnabled(enabled);
    m_ui->radioButton424->setEnabled(enabled);
    m_ui->spinBoxTimeout->setEnabled(enabled);
    m_ui->spinBoxCount->setEnabled(enabled);
}

void FeliCaWidget::startApp()
{
    if (!m_settings)
        return;
    // A list the board cannot take would only fail on the board; nothing starts.
    if (m_settings->testType == GENERIC_TEST) {
        // Only the generic test checks its list; an empty problem text means the list is
        // acceptable.
        if (const QString problem = kvo::apps::Felica::genericCommandsProblem(m_settings->genericCommands);
            !problem.isEmpty()) {
            QMessageBox::warning(this, name(), problem, QMessageBox::Ok);
            return;
        }
    }
    if (!prepareAppLaunch())
        return;
    // The application reads the bound settings when its run begins; the view locks their controls.
    auto app = makeApplication<kvo::apps::Felica>(*m_settings);
    if (!app)
        return;
    // Both buttons stay disabled until onRunStarted enables Stop; the tabs are locked for the
    // whole run.
    m_ui->startButton->setEnabled(false);
    m_ui->stopButton->setEnabled(false);
    m_ui->tabWidget->setEnabled(false);
    // An end marker left over from an earlier run must not stop this one.
    m_stopPending = false;

    setConsoleText(consoleHeader().toStdString(), false);
    m_consoleTimer.start(CONSOLE_REFRESH);

    // The polling record is told that the FeliCa application is the reader.
    if (config())
        setSetting(config()->appConfigPolling(), config()->appConfigPolling()->readerApplication,
                   FELICA_APPLICATION);

    connect(app.get(), &kvo::apps::Felica::logReceived, this, &FeliCaWidget::consoleMessage);
    launch(std::move(app));
}

void FeliCaWidget::onRunStarted()
{
    // Bit rate, timeout and count are locked while the test runs.
    setTestControlsEnabled(false);
    m_ui->stopButton->setEnabled(true);
    KvoWidget::onRunStarted();
    // The flag is taken and cleared, so a pending end queues one click only.
    if (std::exchange(m_stopPending, false))
        m_ui->stopButton->animateClick();
}

void FeliCaWidget::consoleMessage(const QString &line)
{
    appendToConsoleMessage(line, consoleRowLimit(m_settings ? m_settings->maxLines : 500));
    // The finish marker must match the whole line, while either failure marker need only begin it,
    // so a failure line with a reason after it still ends the run.
    if (line == endOfTestMarker || line.startsWith(endOfTestMarkerError) ||
        line.startsWith(endOfTestMarkerErrorStart)) {
        updateTextOutput();
        // Before the run has started Stop cannot be pressed; the end is kept for that moment.
        if (m_ui->stopButton->isEnabled())
            m_ui->stopButton->animateClick();
        else if (!m_ui->startButton->isEnabled())
            m_stopPending = true;
    }
}

void FeliCaWidget::stopApp()
{
    m_ui->stopButton->setEnabled(false);
    m_consoleTimer.stop();
    // A pending stop is dropped, since the run is ending already.
    m_stopPending = false;
    KvoWidget::stopApp();
}

void FeliCaWidget::onRunEnded()
{
    // Every control returns to idle and a pending stop is dropped, whatever ended the run.
    m_ui->startButton->setEnabled(true);
    m_ui->stopButton->setEnabled(false);
    setTestControlsEnabled(true);
    m_ui->tabWidget->setEnabled(true);
    m_consoleTimer.stop();
    m_stopPending = false;
}

void FeliCaWidget::clearConsole()
{
    // The refresh runs at once rather than waiting for the timer, which is stopped outside a run.
    setConsoleText(std::string(), false);
    updateTextOutput();
}

void FeliCaWidget::updateTextOutput()
{
    KvoWidget::updateTextOutput(m_ui->outputTextEdit->verticalScrollBar(), m_ui->outputTextEdit,
                                m_ui->autoScrollCheckBox->isChecked());
}

} // namespace kvo::ui

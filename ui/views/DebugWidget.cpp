/*
 * Keeps the debug application's lifetime in step with the RF test panel's reports. A report with
 * the output off stops the run, and the first report with the output on starts a run carrying the
 * reported parameters. While a run exists, each later report restarts a single-shot timer, so only
 * the last report of a burst is sent when the timer fires. The panel is disabled while a start or
 * stop is under way and enabled again once the run has started or ended, or once a start has
 * failed.
 */
#include "ui/views/DebugWidget.h"

#include "apps/MoxDebug.h"
#include "model/AppConfigDebug.h"
#include "model/KvoConfig.h"
#include "ui/views/RFTestWidget.h"

#include "ui_DebugWidget.h"

#include <QTimer>

namespace kvo::ui {

DebugWidget::DebugWidget(QWidget *parent)
    : KvoWidget(parent, QStringLiteral("Debug"))
    , m_ui(std::make_unique<Ui_DebugWidget>())
    , m_timer(new QTimer(this))
{
    m_ui->setupUi(this);
    connect(m_ui->rfTest, &RFTestWidget::parametersChanged, this,
            [this](bool enabled, kvo::model::RfTestWaveform waveform, uint16_t vddtx, uint8_t amplitude) {
                onParametersChanged(enabled, waveform, vddtx, amplitude);
            });
    connect(m_timer, &QTimer::timeout, this, [this] { onDebounced(); });
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer); // a coarse timer may be 25 ms late on 500
    m_ui->rfTest->setButtonChecked(false);
}

DebugWidget::~DebugWidget() = default;

void DebugWidget::onParametersChanged(bool enabled, kvo::model::RfTestWaveform waveform, uint16_t vddtx,
                                      uint8_t amplitude)
{
    if (!enabled) {
        stopApp();
        return;
    }
    m_waveform = waveform;
    m_vddTx = vddtx;
    m_amplitude = amplitude;
    if (!isRunning()) {
        startApp(); // switching on is not debounced
        return;
    }
    m_timer->stop();
    m_timer->start(DEBOUNCE);
}

void DebugWidget::onDebounced()
{
    // Switched off meanwhile: the stop has the last word.
    if (auto *app = application<kvo::apps::MoxDebug>(); app && m_ui->rfTest->buttonChecked())
        app->setRfOutput(m_waveform, m_vddTx, m_amplitude);
}

void DebugWidget::startApp()
{
    // If preparation fails or no application is made, the panel goes back to off and is enabled
    // again, so the user can switch it on once more.
    auto app = prepareAppLaunch() ? makeApplication<kvo::apps::MoxDebug>(*this) : nullptr;
    if (!app) {
        m_ui->rfTest->setButtonChecked(false);
        m_ui->rfTest->setEnabled(true);
        return;
    }
    m_ui->rfTest->setEnabled(false);
    // The parameters reach the application before the launch, so the run begins with the reported
    // output.
    app->setRfOutput(m_waveform, m_vddTx, m_amplitude);
    launch(std::move(app));
}

void DebugWidget::onRunStarted()
{
    m_ui->rfTest->setEnabled(true);
    KvoWidget::onRunStarted();
}

void DebugWidget::onRunEnded()
{
    m_ui->rfTest->setButtonChecked(false);
    m_ui->rfTest->setEnabled(true);
}

void DebugWidget::stopApp()
{
    // Without a run nothing would enable the panel again.
    if (!isRunning())
        return;
    m_ui->rfTest->setEnabled(false);
    KvoWidget::stopApp();
}

void DebugWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    const kvo::model::AppConfigDebug *debug = config->appConfigDebug();
    if (!debug)
        return;
    // blockSignals returns the previous state, and that state is restored afterwards; while
    // signals are blocked the setters cannot report a change, which would reach
    // onParametersChanged and could start or stop a run.
    const bool wasBlocked = m_ui->rfTest->blockSignals(true);
    m_ui->rfTest->setAmplitude(debug->amplitude);
    m_ui->rfTest->setVDDTX(debug->voltage);
    m_ui->rfTest->blockSignals(wasBlocked);
}

} // namespace kvo::ui

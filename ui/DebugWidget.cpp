#include "ui/DebugWidget.h"

#include "apps/MoxDebug.h"
#include "model/AppConfigDebug.h"
#include "model/KvoConfig.h"
#include "ui/RFTestWidget.h"

#include "ui_DebugWidget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace kvo::ui {

namespace {

constexpr std::chrono::milliseconds STARTED_MESSAGE_TIME{2000};

} // namespace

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

DebugWidget::~DebugWidget()
{
    // Nothing of the run may reach a view that is going away.
    if (m_app)
        disconnect(m_app.get(), nullptr, this, nullptr);
    m_app.reset();
}

void DebugWidget::onParametersChanged(bool enabled, kvo::model::RfTestWaveform waveform, uint16_t vddtx,
                                      uint8_t amplitude)
{
    if (!enabled) {
        if (m_app)
            stopApp();
        return;
    }
    m_waveform = waveform;
    m_vddTx = vddtx;
    m_amplitude = amplitude;
    if (!m_app) {
        startApp(); // switching on is not debounced
        return;
    }
    m_timer->stop();
    m_timer->start(DEBOUNCE);
}

void DebugWidget::onDebounced()
{
    // Switched off meanwhile: the stop has the last word.
    if (m_app && m_ui->rfTest->buttonChecked())
        m_app->setRfOutput(m_waveform, m_vddTx, m_amplitude);
}

void DebugWidget::startApp()
{
    if (!prepareAppLaunch()) {
        m_ui->rfTest->setButtonChecked(false);
        m_ui->rfTest->setEnabled(true);
        return;
    }
    m_ui->rfTest->setEnabled(false);
    m_app = std::make_unique<kvo::apps::MoxDebug>(*this);
    // Queued even when abort() gives up on a hung worker and emits on this thread: appDone()
    // deletes the application, which must not happen inside its own abort(), nor inside the
    // message box that appAborted() shows from within it.
    connect(m_app.get(), &kvo::apps::MoxDebug::measurementStarted, this, &DebugWidget::appStarted,
            Qt::QueuedConnection);
    connect(m_app.get(), &kvo::apps::MoxDebug::measurementFinished, this, &DebugWidget::appDone,
            Qt::QueuedConnection);
    connect(m_app.get(), &kvo::apps::MoxDebug::aborted, this, &DebugWidget::appAborted, Qt::QueuedConnection);
    // Direct: the worker waits for the answer, which the user gives on the GUI thread.
    connect(m_app.get(), &kvo::apps::HipUpgradable::checkUserFWUpgrade, this, &DebugWidget::checkUserFWUpgrade,
            Qt::DirectConnection);
    showMeasurementsRunning(true);
    m_app->setRfOutput(m_waveform, m_vddTx, m_amplitude);
    m_app->start();
}

void DebugWidget::appStarted()
{
    m_ui->rfTest->setEnabled(true);
    if (statusBar())
        statusBar()->showMessage(tr("%1 started").arg(name()), int(STARTED_MESSAGE_TIME.count()));
    restoreAllOverrideCursors();
}

void DebugWidget::appDone()
{
    // A finished run of an application already replaced: nothing of it is left to end.
    if (!m_app)
        return;
    std::exchange(m_app, nullptr).reset();
    m_ui->rfTest->setButtonChecked(false);
    showMeasurementsRunning(false);
    m_ui->rfTest->setEnabled(true);
}

void DebugWidget::stopApp()
{
    // Without a run nothing would enable the panel again.
    if (!m_app)
        return;
    m_ui->rfTest->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    // The run may have ended by itself in those events; appDone() then took the application.
    if (m_app)
        m_app->abort();
}

void DebugWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    const kvo::model::AppConfigDebug *debug = config->appConfigDebug();
    if (!debug)
        return;
    const bool wasBlocked = m_ui->rfTest->blockSignals(true);
    m_ui->rfTest->setAmplitude(debug->amplitude);
    m_ui->rfTest->setVDDTX(debug->voltage);
    m_ui->rfTest->blockSignals(wasBlocked);
}

} // namespace kvo::ui

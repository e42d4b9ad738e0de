/*
 * Edits a TxSettingLpcd page. The settling-time spin box and the hidden ICD hex field write
 * through their own handlers. The detection-threshold and LPCD amplitude panels are instead handed
 * entities to edit directly. Until setSetting binds settings, or after it gets null, both handlers
 * write nothing.
 */
#include "ui/editors/TxLpcdWidget.h"

#include "model/SettableEntity.h"
#include "model/TxSettingLpcd.h"
#include "model/WaveAmplitudes.h"
#include "model/settingsutils.h"
#include "ui/editors/settingsedit.h"

#include "ui_TxLpcdWidget.h"

#include <QSignalBlocker>

namespace kvo::ui {

namespace {

// Step of the detection-threshold panel: one unit per step, up to the LPCD_THRESHOLD maximum.
constexpr unsigned int THRESHOLD_RESOLUTION = 1;

const QString &settlingTimeTooltip()
{
    // Built once on first use and shared by the label and the spin box.
    static const QString text =
        QObject::tr("This parameter specifies the DCC settling time, the value shall be between 7 and 255µs");
    return text;
}

} // namespace

TxLpcdWidget::TxLpcdWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_TxLpcdWidget>())
{
    m_ui->setupUi(this);
    applyRange(m_ui->dccSettlingTime, kvo::model::PageValues::LPCD_SETTLING_TIME);
    m_ui->icdThreshold->setLabel(tr("ICD Threshold"));
    m_ui->icdThreshold->setToolTip(tr("ICD threshold may vary between 0x01 to 0x3F"));
    m_ui->waveAmplitudeWidget1->setTitle(tr("Wave Amplitude - LPCD"), true);
    m_ui->detectionThreshold->setTitle(tr("Detection Threshold"), false);
    m_ui->labelDccSettling->setToolTip(settlingTimeTooltip());
    m_ui->dccSettlingTime->setToolTip(settlingTimeTooltip());

    // Programmatic setValue calls reach this handler too, which is how setSetting stores a clamped
    // value.
    connect(m_ui->dccSettlingTime, &QSpinBox::valueChanged, this, &TxLpcdWidget::onSettlingTimeChanged);
    connect(m_ui->icdThreshold, &HexWidget::valueChanged, this, &TxLpcdWidget::onIcdThresholdChanged);

    // The ICD threshold is not for the user to change.
    m_ui->labelImpedanceChangeDetection->hide();
    m_ui->icdThreshold->hide();
}

TxLpcdWidget::~TxLpcdWidget() = default;

void TxLpcdWidget::setSetting(kvo::model::TxSettingLpcd *settings, kvo::model::WaveAmplitudes *amplitudes)
{
    m_settings = settings;
    if (!settings)
        return;

    // The controls stay live, so a value the spin box clamps goes back into the settings.
    const QSignalBlocker blocker(settings);
    // Example: with a box minimum of 7, a stored 3 shows as 7, and the handler then stores 7.
    m_ui->dccSettlingTime->setValue(settings->settlingTime);
    // The spin box may already have shown the clamped value, and then it signals nothing.
    onSettlingTimeChanged(m_ui->dccSettlingTime->value());
    m_ui->detectionThreshold->setAmplitudes({{QStringLiteral("DT"), settings->lpcdThreshold()}},
                                            kvo::model::PageValues::LPCD_THRESHOLD.high,
                                            THRESHOLD_RESOLUTION);
    // Without amplitudes, the LPCD amplitude panel keeps whatever it showed before.
    if (amplitudes) {
        m_ui->waveAmplitudeWidget1->setAmplitudes({{QStringLiteral("CW"), amplitudes->cwLpcd()}},
                                                  AMPLITUDE_MAX, AMPLITUDE_RESOLUTION);
    }
    // Filled while the settings are still muted, so any valueChanged the field emits writes back
    // through onIcdThresholdChanged without a change signal.
    m_ui->icdThreshold->setValue(settings->icdThreshold);
}

void TxLpcdWidget::onSettlingTimeChanged(int microseconds)
{
    // Before binding, or once the settings object is destroyed, the QPointer is null and the edit
    // is dropped.
    if (m_settings)
        kvo::model::setSetting(m_settings.data(), m_settings->settlingTime,
                               static_cast<uint8_t>(microseconds));
}

void TxLpcdWidget::onIcdThresholdChanged(uint8_t threshold)
{
    if (m_settings)
        kvo::model::setSetting(m_settings.data(), m_settings->icdThreshold, threshold);
}

} // namespace kvo::ui

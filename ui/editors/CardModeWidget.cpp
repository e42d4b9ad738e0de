/*
 * Edits a CardModeSetting. The constructor ties each control to its field and hides all but the
 * power-level amplitude and the field-detection threshold. The WURX switch and time go to handlers
 * of their own. setSetting() binds the settings, gives the amplitude widgets their values and runs
 * modelLogic(), which reruns on settingsUpdated. While modelLogic() fills the controls, m_filling
 * makes editable() return null, so the WURX handlers write nothing. The WURX time is shown in
 * microseconds and stored in 32 µs units.
 */
#include "ui/editors/CardModeWidget.h"

#include "model/CardModeSetting.h"
#include "model/SettableEntity.h"
#include "model/settingsutils.h"
#include "ui/editors/settingsedit.h"

#include "ui_CardModeWidget.h"

#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <cstdint>

namespace kvo::ui {

namespace {

// The board counts the WURX polling time in units of 32 µs, in one byte.
constexpr int WURX_TIME_UNIT_US = 32;
// Unit counts one byte holds; stored times wrap at this.
constexpr int WURX_TIME_UNITS = 256;

} // namespace

CardModeWidget::CardModeWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_CardModeWidget>())
{
    m_ui->setupUi(this);
    // These stay tied to their fields below, so modelLogic still fills them.
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             m_ui->labelLmaUpperThreshold, m_ui->labelLmaLowerThreshold, m_ui->labelWurxAmplitude,
             m_ui->labelWurxPollingTime, m_ui->labelFrameDelayTime, m_ui->frameDelayTime,
             m_ui->enableWurxPolling, m_ui->wurxPollingTime, m_ui->wurxAmplitude, m_ui->lmaUpperThreshold,
             m_ui->lmaLowerThreshold}) {
        hidden->hide();
    }
    m_ui->waveAmplitudeWidgetRp->setTitle(tr("Power Level"), true);
    m_ui->waveAmplitudeWidgetHp->setTitle(QString(), true);
    m_ui->waveAmplitudeWidgetHp->hide();

    using kvo::model::CardModeSetting;
    // Set before the box is connected, so clamping to the range stores nothing.
    applyRange(m_ui->fdThreshold, kvo::model::PageValues::FD_THRESHOLD);
    connectSpinBox(m_ui->fdThreshold, m_settings, &CardModeSetting::fdThreshold);
    connectSpinBox(m_ui->almPowerAverage, m_settings, &CardModeSetting::almPowerAverage);
    connectSpinBox(m_ui->almPowerThreshold, m_settings, &CardModeSetting::almPowerThreshold);
    connectSpinBox(m_ui->frameDelayTime, m_settings, &CardModeSetting::frameDelayTime);
    connectCheckBox(m_ui->enableDetuning, m_settings, &CardModeSetting::deQEnabled);
    connectSpinBox(m_ui->lmaUpperThreshold, m_settings, &CardModeSetting::lmaUpperThreshold);
    connectSpinBox(m_ui->lmaLowerThreshold, m_settings, &CardModeSetting::lmaLowerThreshold);
    connectComboBox(m_ui->wurxAmplitude, m_settings, &CardModeSetting::wurxAmplitude);
    // Not the shared helpers: turning the switch sets the time, and a zero time clears the switch.
    connect(m_ui->enableWurxPolling, &QCheckBox::stateChanged, this, &CardModeWidget::onWurxPollingToggled);
    connect(m_ui->wurxPollingTime, &QSpinBox::valueChanged, this, &CardModeWidget::onWurxPollingTimeChanged);

    m_ui->enableDetuning->hide();
    m_ui->labelAlmPowerThreshold->hide();
    m_ui->almPowerThreshold->hide();
    m_ui->labelAlmPowerAverage->hide();
    m_ui->almPowerAverage->hide();
}

CardModeWidget::~CardModeWidget() = default;

void CardModeWidget::setSetting(kvo::model::CardModeSetting *settings)
{
    // Stored before the null check. With null the controls keep what they show, and the WURX
    // handlers write nothing.
    m_settings = settings;
    if (!settings)
        return;
    // UniqueConnection keeps a rebinding of the same object from connecting modelLogic twice.
    connect(settings, &kvo::model::CardModeSetting::settingsUpdated, this, &CardModeWidget::modelLogic,
            Qt::UniqueConnection);
    // Blocks settingsUpdated during the fill, so values stored back by the controls do not rerun
    // modelLogic within the call below.
    const QSignalBlocker blocker(settings);
    m_ui->waveAmplitudeWidgetRp->setAmplitudes({{tr("Wave Amplitude"), settings->modAmpRp()}}, AMPLITUDE_MAX,
                                               AMPLITUDE_RESOLUTION);
    m_ui->waveAmplitudeWidgetHp->setAmplitudes(
        {{tr("Wave Amplitude - High Power Mode"), settings->modAmpHp()}}, AMPLITUDE_MAX,
        AMPLITUDE_RESOLUTION);
    modelLogic();
}

kvo::model::CardModeSetting *CardModeWidget::editable() const
{
    // Null during modelLogic, so the values it sets into the WURX controls are not written back
    // through their handlers.
    return m_filling ? nullptr : m_settings.data();
}

void CardModeWidget::modelLogic()
{
    if (!m_settings)
        return;
    // A shown box writes what it shows, so a value clamped by it is stored back; the hidden ones
    // leave their fields alone. The WURX polling switch and time only show, since their handlers
    // change each other's fields.
    const QScopedValueRollback filling(m_filling, true);
    using kvo::model::CardModeSetting;
    m_ui->enableDetuning->setChecked(m_settings->deQEnabled);
    m_ui->enableWurxPolling->setChecked(m_settings->wurxEnabled);
    fillSpinBox(m_ui->frameDelayTime, m_settings, &CardModeSetting::frameDelayTime);
    fillSpinBox(m_ui->almPowerAverage, m_settings, &CardModeSetting::almPowerAverage);
    fillSpinBox(m_ui->almPowerThreshold, m_settings, &CardModeSetting::almPowerThreshold);
    fillSpinBox(m_ui->fdThreshold, m_settings, &CardModeSetting::fdThreshold);
    fillSpinBox(m_ui->lmaLowerThreshold, m_settings, &CardModeSetting::lmaLowerThreshold);
    fillSpinBox(m_ui->lmaUpperThreshold, m_settings, &CardModeSetting::lmaUpperThreshold);
    // An index outside the list leaves the selector without a current entry, and stores nothing.
    m_ui->wurxAmplitude->setCurrentIndex(m_settings->wurxAmplitude);
    // Converts stored units to microseconds: 3 units show 96.
    m_ui->wurxPollingTime->setValue(WURX_TIME_UNIT_US * m_settings->wurxPollingTime);
    // The time box is editable only while WURX polling is on.
    m_ui->wurxPollingTime->setEnabled(m_settings->wurxEnabled);
}

void CardModeWidget::onWurxPollingToggled(int state)
{
    auto *settings = editable();
    if (!settings)
        return;
    // Any state but Unchecked, partially checked included, counts as on.
    const bool enabled = state != Qt::Unchecked;
    kvo::model::setSetting(settings, settings->wurxEnabled, enabled);
    // The value set next reaches the time handler only if it differs from the one shown; otherwise
    // the stored time stays as it was.
    m_ui->wurxPollingTime->setEnabled(enabled);
    // Runs the polling-time handler: one unit when switched on, none when off.
    m_ui->wurxPollingTime->setValue(enabled ? WURX_TIME_UNIT_US : 0);
}

void CardModeWidget::onWurxPollingTimeChanged(int microseconds)
{
    auto *settings = editable();
    if (!settings)
        return;
    if (microseconds != 0) {
        // Example: 100 µs stores 100 / 32 = 3 units. 8224 µs gives 257 units, stored as 1 after
        // the wrap at 256.
        kvo::model::setSetting(settings, settings->wurxPollingTime,
                               (microseconds / WURX_TIME_UNIT_US) % WURX_TIME_UNITS);
        return;
    }
    // A zero time switches WURX polling off: the box is disabled and both fields are cleared.
    m_ui->wurxPollingTime->setEnabled(false);
    kvo::model::setSetting(settings, settings->wurxEnabled, false);
    kvo::model::setSetting(settings, settings->wurxPollingTime, 0);
}

} // namespace kvo::ui

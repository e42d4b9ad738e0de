/*
 * Binds the card-mode form to a CardModeSetting in both directions. Control signals pass through
 * writer-built lambdas or the two WURX handlers into setSetting. The model's settingsUpdated
 * signal runs modelLogic, which copies the setting fields back into the controls. While modelLogic
 * fills the controls, m_filling is set, so editable() returns null and the change signals those
 * setters raise write nothing back. Until setSetting has been given a model, every handler finds
 * no target and does nothing.
 */
#include "ui/CardModeWidget.h"

#include "model/CardModeSetting.h"
#include "model/SettableEntity.h"
#include "model/settingsutils.h"

#include "ui_CardModeWidget.h"

#include <QScopedValueRollback>

#include <cstdint>

namespace kvo::ui {

namespace {

constexpr double AMPLITUDE_MAX = 100.0; // percent
constexpr unsigned int AMPLITUDE_RESOLUTION = 2; // half percent steps
// The board counts the WURX polling time in units of 32 µs, in one byte.
constexpr int WURX_TIME_UNIT_US = 32;
constexpr int WURX_TIME_UNITS = 256;

} // namespace

// Builds a handler for an int-valued signal that casts the value to the field's type T and stores
// it through setSetting. It does nothing while editable() yields null, that is, before a model is
// set or while modelLogic fills the controls.
template <typename T>
std::function<void(int)> CardModeWidget::writer(T kvo::model::CardModeSetting::*field)
{
    return [this, field](int value) {
        if (auto *settings = editable())
            kvo::model::setSetting(settings, settings->*field, static_cast<T>(value));
    };
}

CardModeWidget::CardModeWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_CardModeWidget>())
{
    m_ui->setupUi(this);
    // These controls stay hidden, yet their handlers are still connected below and modelLogic
    // still fills them, so their values keep following the model.
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             m_ui->labelLmaUpperThreshold, m_ui->labelLmaLowerThreshold, m_ui->labelWurxAmplitude,
             m_ui->labelWurxPollingTime, m_ui->labelFrameDelayTime, m_ui->frameDelayTime, m_ui->enableWurxPolling,
             m_ui->wurxPollingTime, m_ui->wurxAmplitude, m_ui->lmaUpperThreshold, m_ui->lmaLowerThreshold}) {
        hidden->hide();
    }
    m_ui->waveAmplitudeWidgetRp->setTitle(tr("Power Level"), true);
    m_ui->waveAmplitudeWidgetHp->setTitle(QString(), true);
    // The high-power amplitude widget stays hidden, but setSetting still loads its amplitude.
    m_ui->waveAmplitudeWidgetHp->hide();

    using kvo::model::CardModeSetting;
    connect(m_ui->fdThreshold, &QSpinBox::valueChanged, this, writer(&CardModeSetting::fdThreshold));
    connect(m_ui->almPowerAverage, &QSpinBox::valueChanged, this, writer(&CardModeSetting::almPowerAverage));
    connect(m_ui->almPowerThreshold, &QSpinBox::valueChanged, this, writer(&CardModeSetting::almPowerThreshold));
    connect(m_ui->frameDelayTime, &QSpinBox::valueChanged, this, writer(&CardModeSetting::frameDelayTime));
    // Any state but unchecked counts as on.
    connect(m_ui->enableDetuning, &QCheckBox::stateChanged, this, writer(&CardModeSetting::deQEnabled));
    connect(m_ui->lmaUpperThreshold, &QSpinBox::valueChanged, this, writer(&CardModeSetting::lmaUpperThreshold));
    connect(m_ui->lmaLowerThreshold, &QSpinBox::valueChanged, this, writer(&CardModeSetting::lmaLowerThreshold));
    // The selector's index is stored as the amplitude value, and modelLogic reads that value back
    // as an index.
    connect(m_ui->wurxAmplitude, &QComboBox::currentIndexChanged, this, writer(&CardModeSetting::wurxAmplitude));
    // Polling on/off and polling time go through dedicated handlers because each one changes the
    // other.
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
    m_settings = settings;
    if (!settings)
        return;
    // UniqueConnection keeps a repeated call with the same model from connecting modelLogic twice,
    // which would refill the controls twice per update.
    connect(settings, &kvo::model::CardModeSetting::settingsUpdated, this, &CardModeWidget::modelLogic,
            Qt::UniqueConnection);
    m_ui->waveAmplitudeWidgetRp->setAmplitudes({{tr("Wave Amplitude"), settings->modAmpRp()}}, AMPLITUDE_MAX,
                                               AMPLITUDE_RESOLUTION);
    m_ui->waveAmplitudeWidgetHp->setAmplitudes({{tr("Wave Amplitude - High Power Mode"), settings->modAmpHp()}},
                                               AMPLITUDE_MAX, AMPLITUDE_RESOLUTION);
    // Fills the controls at once instead of waiting for the model's next update.
    modelLogic();
}

kvo::model::CardModeSetting *CardModeWidget::editable() const
{
    // Null while filling, so values that modelLogic has just loaded into the controls are not
    // written back into the model.
    return m_filling ? nullptr : m_settings.data();
}

void CardModeWidget::modelLogic()
{
    if (!m_settings)
        return;
    // m_filling stays true until this function returns, on every path, and then regains its
    // earlier value.
    const QScopedValueRollback filling(m_filling, true);
    const kvo::model::CardModeSetting &settings = *m_settings;
    m_ui->enableDetuning->setChecked(settings.deQEnabled);
    m_ui->enableWurxPolling->setChecked(settings.wurxEnabled);
    m_ui->frameDelayTime->setValue(settings.frameDelayTime);
    m_ui->almPowerAverage->setValue(settings.almPowerAverage);
    m_ui->almPowerThreshold->setValue(settings.almPowerThreshold);
    m_ui->fdThreshold->setValue(settings.fdThreshold);
    m_ui->lmaLowerThreshold->setValue(settings.lmaLowerThreshold);
    m_ui->lmaUpperThreshold->setValue(settings.lmaUpperThreshold);
    // An index outside the list leaves the selector without a current entry.
    m_ui->wurxAmplitude->setCurrentIndex(settings.wurxAmplitude);
    // Stored units are shown as microseconds: a stored 5 appears as 160.
    m_ui->wurxPollingTime->setValue(WURX_TIME_UNIT_US * settings.wurxPollingTime);
    // The polling time is editable only while polling is enabled.
    m_ui->wurxPollingTime->setEnabled(settings.wurxEnabled);
}

void CardModeWidget::onWurxPollingToggled(int state)
{
    auto *settings = editable();
    if (!settings)
        return;
    // Qt::PartiallyChecked also counts as enabled.
    const bool enabled = state != Qt::Unchecked;
    kvo::model::setSetting(settings, settings->wurxEnabled, enabled);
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
        // Converts back to 32 µs units, truncating and wrapping to one byte: 100 µs stores 3 (96
        // µs), and 8224 µs stores 257 % 256 = 1.
        kvo::model::setSetting(settings, settings->wurxPollingTime,
                               (microseconds / WURX_TIME_UNIT_US) % WURX_TIME_UNITS);
        return;
    }
    // Zero means polling off: the spin box is disabled, and both the enabled flag and the time are
    // cleared in the model.
    m_ui->wurxPollingTime->setEnabled(false);
    kvo::model::setSetting(settings, settings->wurxEnabled, false);
    kvo::model::setSetting(settings, settings->wurxPollingTime, 0);
}

} // namespace kvo::ui

#pragma once

#include "model/TypeNames.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

namespace kvo::model {
class SettableEntity;
class TxPowerSettings;
class WaveAmplitudes;
} // namespace kvo::model

namespace kvo::ui {

class Ui_TxPowerSettingsWidget;

// The transmitter's CW and modulation amplitudes of the high-power and the reduced-power mode, the
// DPC thresholds that switch between them, the phase offset and the single-ended output. When a
// mode's CW amplitude moves, the page moves its modulation amplitude so that the modulation index
// stays. GUI thread only.
class TxPowerSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TxPowerSettingsWidget(QWidget *parent = nullptr);
    ~TxPowerSettingsWidget() override;

    // Binds the page to both objects of one configuration and refills it; binding the same
    // objects again adds no second reaction. The modulation indices are taken anew from the
    // amplitudes. A null argument unbinds the page, which keeps what it shows.
    void setSetting(kvo::model::TxPowerSettings *settings, kvo::model::WaveAmplitudes *amplitudes);

    // Refreshes the controls from the bound objects; a value outside a control's range is shown
    // clamped and stored so.
    void updateUIModel();

private:
    void modelLogic();
    // Reactions to the bound amplitudes.
    void onCwChanged(const kvo::model::SettableEntity *entity);
    void onModulationChanged(kvo::model::NfcType type, bool highPower,
                             const kvo::model::SettableEntity *entity);

    [[nodiscard]] kvo::model::SettableEntity *cw(bool highPower) const;
    // The modulation level the page edits: that of the first modulated type.
    [[nodiscard]] kvo::model::SettableEntity *modulation(bool highPower) const;

    std::unique_ptr<Ui_TxPowerSettingsWidget> m_ui;
    QPointer<kvo::model::TxPowerSettings> m_settings;      // owned by the configuration
    QPointer<kvo::model::WaveAmplitudes> m_waveAmplitudes; // owned by the same configuration
    QMetaObject::Connection m_cwReaction;
    QMetaObject::Connection m_modulationReaction;
    // Per edited modulation level: its modulation index in percent, on a 0.5 grid.
    std::map<const kvo::model::SettableEntity *, double> m_modIndex;
    // Per edited modulation level: true while the page waits for the change it wrote itself.
    std::map<const kvo::model::SettableEntity *, bool> m_ownChange;
};

} // namespace kvo::ui

#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace kvo::model {
class TxSettingLpcd;
class WaveAmplitudes;
} // namespace kvo::model

namespace kvo::ui {

class Ui_TxLpcdWidget;

// Low-power card detection: the LPCD carrier amplitude, the detection threshold and the DCC
// settling time. The impedance-change-detection threshold is loaded but stays hidden.
class TxLpcdWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TxLpcdWidget(QWidget *parent = nullptr);
    ~TxLpcdWidget() override;

    // Binds the page and refills every control; amplitudes serves the LPCD amplitude row only.
    // Nothing else changes the settling time or the ICD threshold, and the sliders follow their
    // entities by themselves, so the page needs no refresh of its own.
    void setSetting(kvo::model::TxSettingLpcd *settings, kvo::model::WaveAmplitudes *amplitudes);

private:
    void onSettlingTimeChanged(int microseconds);
    void onIcdThresholdChanged(uint8_t threshold);

    std::unique_ptr<Ui_TxLpcdWidget> m_ui;
    QPointer<kvo::model::TxSettingLpcd> m_settings; // owned by the configuration
};

} // namespace kvo::ui

#pragma once

#include "model/RfTestWaveform.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace kvo::ui {

class Ui_RFTestWidget;

// The RF test output panel: switches the output on and off and chooses waveform, amplitude and
// VDD_TX. It talks to no board; every change reports the whole parameter set.
class RFTestWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RFTestWidget(QWidget *parent = nullptr);
    ~RFTestWidget() override;

signals:
    // With the output off every value is 0. amplitude: the register code of the percentage.
    void parametersChanged(bool enabled, kvo::model::RfTestWaveform waveform, uint16_t vddtx,
                           uint8_t amplitude);

public slots: // setters of the controls report like a user edit; the button setters never report
    // Millivolts, clamped to 3000..5400.
    void setVDDTX(uint16_t value);
    uint16_t vddtx() const;
    // Percent.
    void setAmplitude(uint8_t value);
    // The percentage truncated to a whole number.
    uint8_t amplitude() const;
    void setButtonEnabled(bool enable);
    bool buttonEnabled() const;
    // The output is meant to be on.
    void setButtonChecked(bool pressed);
    bool buttonChecked() const;
    // A value that is no waveform is ignored.
    void setWave(kvo::model::RfTestWaveform wave);
    kvo::model::RfTestWaveform wave() const;

private:
    void onButtonClicked(bool checked);
    void onWaveToggled(bool checked);
    void reportParameters();

    std::unique_ptr<Ui_RFTestWidget> m_ui;
};

} // namespace kvo::ui

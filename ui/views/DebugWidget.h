#pragma once

#include "model/RfTestWaveform.h"
#include "ui/KvoWidget.h"

#include <chrono>
#include <cstdint>
#include <memory>

class QTimer;

namespace kvo::ui {

class Ui_DebugWidget;

// Keeps the board's RF test output in line with its RF test output panel: switching the output
// on starts the RF debug application, later changes reach it 500 ms after the last one, and
// switching off stops it. GUI thread only.
class DebugWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit DebugWidget(QWidget *parent = nullptr);
    ~DebugWidget() override;

    // A burst of changes reaches the board as one request this long after its last change.
    static constexpr std::chrono::milliseconds DEBOUNCE{500};

public slots:
    // Starts the application with the pending output parameters.
    void startApp();
    void stopApp() override;

protected:
    // Shows the configuration's debug amplitude and voltage on the panel without reporting them.
    void onSetConfig(kvo::model::KvoConfig *config) override;
    void onRunStarted() override;
    void onRunEnded() override;

private:
    void onParametersChanged(bool enabled, kvo::model::RfTestWaveform waveform, uint16_t vddtx,
                             uint8_t amplitude);
    void onDebounced();

    std::unique_ptr<Ui_DebugWidget> m_ui;
    QTimer *m_timer; // single shot, the debounce; a child
    // The panel's last report with the output on; the panel starts with these.
    kvo::model::RfTestWaveform m_waveform = kvo::model::RfTestWaveform::CW;
    uint16_t m_vddTx = 5000;   // mV
    uint8_t m_amplitude = 177; // register code
};

} // namespace kvo::ui

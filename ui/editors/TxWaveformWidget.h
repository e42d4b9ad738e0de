#pragma once

#include "model/TxSettingWaveform.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLineSeries;
class QValueAxis;

namespace kvo::ui {

class Ui_TxWaveformWidget;

// The transmitter's waveform shape and the saturation of its trapezoid, with a plot of one period.
// GUI thread only.
class TxWaveformWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TxWaveformWidget(QWidget *parent = nullptr);
    ~TxWaveformWidget() override;

    // Shows the setting's shape and saturation; a change made elsewhere shows at the next call
    // only. A saturation beyond the slider's range is stored as the slider shows it.
    void setSetting(kvo::model::TxSettingWaveform *settings);

    // Plots one period as 65 samples from -255 to 255; saturation in percent, below 0 counts
    // as 0. A shape without a formula plots the zero line.
    void plotWaveform(kvo::model::TxSettingWaveform::Type shape, int saturation);

private:
    // The handler of the button of shape turning on.
    void onShapeChosen(kvo::model::TxSettingWaveform::Type shape);
    void onSaturationChanged(int percent);
    // The bound shape; the checked button while no setting is bound.
    [[nodiscard]] kvo::model::TxSettingWaveform::Type currentShape() const;

    std::unique_ptr<Ui_TxWaveformWidget> m_ui;
    QLineSeries *m_curve = nullptr; // owned by the chart, which the view owns
    QValueAxis *m_xAxis = nullptr;
    QValueAxis *m_yAxis = nullptr;
    QPointer<kvo::model::TxSettingWaveform> m_settings; // owned by the configuration
};

} // namespace kvo::ui

#pragma once

#include "ui/KvoWidget.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>

class QChart;
class QLabel;
class QLineSeries;
class QTimer;
class QValueAxis;

namespace kvo::model {
class KvoConfig;
class SettableEntity;
} // namespace kvo::model

namespace kvo::ui {

class StepOverlayItem;
class Ui_RssiMeasurementWidget;

// The DDPC view: the threshold measurement, run to its end on the GUI thread, whose results can
// be applied to the transmitter power settings, and the switching-point evaluation, whose RSSI
// run is plotted every 100 ms from the latest readings until it is stopped.
class RssiMeasurementWidget : public KvoWidget
{
    Q_OBJECT
public:
    // The curves, in the order of the readings of one report.
    enum Curve { HighThreshold, ReducedThreshold, Rssi, DdpcState, CURVE_COUNT };

    // The plot refresh period, and how many samples back the x axis reaches.
    static constexpr int PLOT_PERIOD_MS = 100;
    static constexpr qsizetype VISIBLE_SAMPLES = 600;

    explicit RssiMeasurementWidget(QWidget *parent);
    ~RssiMeasurementWidget() override;

    // Starts each curve again at the single point (0, 0); the axes stay as they are.
    void clearPlot();
    // One sample per curve from the latest readings; a tick of the plot timer.
    void updateCurve();
    // The current run's latest samples, the start point (0, 0) included while it is one of them:
    // the visible ones and the one before, at most VISIBLE_SAMPLES + 1.
    const QList<QPointF> &samples(Curve curve) const { return m_samples[curve]; }
    // Appends count samples per curve, PLOT_PERIOD_MS apart after the last, with the latest
    // readings, as that many ticks would, and draws once: for benchmarks and tests of long runs.
    void appendSamples(qsizetype count);

signals:
    // The main window blinks the module-tree entry of that name.
    void blinkTreeViewItem(const QString &name);

public slots:
    // The evaluation's start and end, as the base's appStarted() and appDone().
    void measurementStarted();
    void measurementFinished();
    void runRssiMeasurement();
    void runSwitchingPointMeasurement();
    void rssiReceived(uint16_t ddpcHighToLowThreshold, uint16_t ddpcLowToHighThreshold, uint16_t rssi,
                      uint8_t ddpcState);

protected:
    void onSetConfig(kvo::model::KvoConfig *config) override;
    void onRunStarted() override;
    void onRunEnded() override;

private: // GUI thread
    void setDynamicPowerEnabled();
    void waveChanged(const kvo::model::SettableEntity *sender);
    void applyHighThresholdToConfig();
    void applyLowThresholdToConfig();
    void initCurves();
    void initDiagram();
    void addSamplePoints(double x);
    // Hands the chart the visible window of each curve and sets the axes.
    void showSamples();
    // Amplitude spin box -> continuous-wave amplitude of the configuration.
    void copyAmplitude(double value, bool highPower);

    QPointer<QLabel> m_statusLabel; // in the status bar while an evaluation runs; owned by it
    std::unique_ptr<Ui_RssiMeasurementWidget> m_ui;
    QTimer *m_plotTimer = nullptr; // child
    double m_leftMax = 0;          // the largest value any curve got in this view's life; never reset
    QElapsedTimer m_runClock;      // monotonic: a run across midnight keeps counting up
    std::array<QList<QPointF>, CURVE_COUNT> m_samples; // the window; x in seconds since the run's start
    std::array<double, CURVE_COUNT> m_readings{};      // the latest report; kept across runs
    QChart *m_chart = nullptr;                         // owned by the chart view
    QValueAxis *m_xAxis = nullptr;                     // the axes and series: owned by the chart
    QValueAxis *m_leftAxis = nullptr;
    QValueAxis *m_rightAxis = nullptr;
    std::array<QLineSeries *, DdpcState> m_series{}; // the curves drawn against the left axis
    StepOverlayItem *m_stateCurve = nullptr;         // the DDPC state as steps; a chart item
};

} // namespace kvo::ui

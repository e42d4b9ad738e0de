#pragma once

#include "apps/QMeasurement.h"
#include "ui/KvoWidget.h"

#include <QList>
#include <QPointF>

#include <memory>
#include <optional>
#include <vector>

class QLineSeries;
class QValueAxis;

namespace kvo::ui {

class AxisAutoScaler;
class PlotTracker;
class Ui_QMeasurementWidget;
class VerticalMarker;

// The Q-factor sweep of the reader antenna: its live frequency response, a kept copy of it, and
// the resonance the board finds (centre, corners, Q) as fields and markers. GUI thread only.
class QMeasurementWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit QMeasurementWidget(QWidget *parent);
    ~QMeasurementWidget() override;

    // Slots of a sweep, each two frequency steps wide: the whole part of
    // (stop - start) / step, halved. 0 for a step <= 0, stop <= start or a count past 32 bits.
    [[nodiscard]] static qsizetype slotCount(double startFreq, double stopFreq, double stepFreq);
    // The slot of a frequency (all in Hz; start already whole), or nothing when it lies before
    // slot 0, past the last slot or the values are not finite.
    [[nodiscard]] static std::optional<qsizetype> slotIndex(double freq, double startFreq, double stepFreq,
                                                            qsizetype count);

    // The live trace, one point per slot (MHz, dB); (0, 0) where no sample came yet.
    const QList<QPointF> &samples() const { return m_samples; }

public slots:
    void startApp();
    void stopApp() override;
    // The run's start and end, as the base's appStarted() and appDone().
    void measurementStarted();
    void measurementDone();
    void clearResultDisplay();
    // Hz.
    void rangeSet(double startFreq, double stopFreq, double stepFreq);
    // (frequency in Hz, amplitude in dB) pairs.
    void dataReceived(const kvo::apps::QMeasurement::FrequencyData &data);
    // Frequencies in MHz.
    void resultReceived(double centerFreq, double lowerCornerFreq, double upperCornerFreq,
                        double calcQFactor);

protected:
    void onRunStarted() override;
    void onRunEnded() override;

private:
    void keepTrace();
    void clearTrace();
    // The filled slots of samples, smoothed, into the series; then the left axis fits what is drawn.
    void draw(QLineSeries *series, const QList<QPointF> &samples, const std::vector<bool> &filled);
    void placeMarker(VerticalMarker *marker, double frequency, const QString &format);

    std::unique_ptr<Ui_QMeasurementWidget> ui;
    QLineSeries *m_curve = nullptr; // live trace; owned by the chart, which the view owns
    QLineSeries *m_keptCurve = nullptr;
    QValueAxis *m_xAxis = nullptr;
    QValueAxis *m_yAxis = nullptr;
    VerticalMarker *m_centerMarker = nullptr; // items of the chart
    VerticalMarker *m_lowerCornerMarker = nullptr;
    VerticalMarker *m_upperCornerMarker = nullptr;
    PlotTracker *m_tracker = nullptr;
    std::unique_ptr<AxisAutoScaler> m_yScaler;
    bool m_autoScale = false; // the left axis fits the data once a sweep has announced its band

    double m_startFreq = 0; // Hz
    double m_stepFreq = 0;  // Hz; 0 before the first rangeSet
    QList<QPointF> m_samples;
    std::vector<bool> m_filled; // per slot: a sample came
};

} // namespace kvo::ui

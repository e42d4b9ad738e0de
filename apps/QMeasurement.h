#pragma once

#include "apps/HipApplication.h"

#include <QMetaType>

#include <cstdint>
#include <utility>
#include <vector>

namespace kvo::apps {

// The board's Q-factor sweep of the reader antenna: the amplitude per frequency over a fixed band,
// streamed block by block, and the resonance the board finds in it, sweep after sweep until stopped.
class QMeasurement : public HipApplication
{
    Q_OBJECT
public:
    // (frequency in Hz, amplitude in dB) per sample, in the order swept.
    using FrequencyData = std::vector<std::pair<double, double>>;

    static constexpr double START_FREQ_HZ = 12'800'000;
    static constexpr double STOP_FREQ_HZ = 14'400'000;
    static constexpr double STEP_FREQ_HZ = 5'000;
    static constexpr uint8_t DATA_EVENT = 0xEB;
    static constexpr uint8_t RESULT_EVENT = 0xEC;

    // Throws HipCmdException when the cache holds no port pair.
    QMeasurement();
    ~QMeasurement() override;

signals: // emitted on the worker
    // The band of the run in Hz, once, before the sweep starts.
    void rangeSet(double startFreq, double stopFreq, double stepFreq);
    // The samples of one data event.
    void dataReceived(const kvo::apps::QMeasurement::FrequencyData &data);
    // Frequencies in MHz.
    void resultReceived(double centerFreq, double lowerCornerFreq, double upperCornerFreq,
                        double calcQFactor);

protected: // worker thread
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    void stopMeasurement() override;

    HipAbortStatus processDataEvent(const std::vector<uint8_t> &payload);
    HipAbortStatus processResultEvent(const std::vector<uint8_t> &payload);
};

} // namespace kvo::apps

Q_DECLARE_METATYPE(kvo::apps::QMeasurement::FrequencyData)

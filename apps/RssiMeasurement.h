#pragma once

#include "apps/HipAbortStatus.h"
#include "apps/HipApplication.h"
#include "hip/BoardData.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace kvo::apps {

// The DDPC measurements, for one pair of CW amplitudes (high power, reduced power, in percent):
// the RSSI run on the worker thread, streaming the board's switching-point evaluation, and the
// one-shot threshold measurement, which runs on the caller's thread without starting the thread.
class RssiMeasurement : public HipApplication
{
    Q_OBJECT
public:
    static constexpr uint8_t RSSI_EVENT = 0xED;
    static constexpr std::size_t RSSI_EVENT_SIZE = 7; // two thresholds, RSSI, DDPC state

    // Throws HipCmdException when the cache holds no port pair.
    RssiMeasurement(uint8_t highPowerAmplitude, uint8_t reducedPowerAmplitude);
    ~RssiMeasurement() override;

    // Caller's thread, the object's thread never started: mode switch (the firmware question is
    // delivered by a direct call), RF and system records, the board's DDPC measurement; the
    // connection is closed again. True with both results filled; false with both left as they
    // were, after exactly one aborted(text).
    [[nodiscard]] bool runDdpcMeasurement(uint16_t &highPowerResult, uint16_t &reducedPowerResult);

signals:
    // One per RSSI event, values as the board sent them.
    void rssiReceived(uint16_t ddpcHighToLowThreshold, uint16_t ddpcLowToHighThreshold, uint16_t rssi,
                      uint8_t ddpcState);

protected: // worker thread
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    void stopMeasurement() override;

private:
    HipAbortStatus processRssiEvent(const std::vector<uint8_t> &payload);
    // The steps of runDdpcMeasurement; throws what they throw.
    void measureDdpc(uint16_t &highPowerResult, uint16_t &reducedPowerResult);

    const uint8_t m_highPowerAmplitude;
    const uint8_t m_reducedPowerAmplitude;
};

} // namespace kvo::apps

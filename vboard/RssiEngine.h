#pragma once

#include "vboard/AppEngine.h"

namespace kvo::vboard {

// The switching-point evaluation (command 0x84): an RSSI event 0xED each period with the two
// DDPC thresholds of the amplitudes, the RSSI and the DDPC state, which steps 0, 1, 2 over and
// over with the RSSI below, between and above the thresholds.
class RssiEngine : public AppEngine
{
public:
    RssiEngine(const RssiSettings &settings, uint8_t highPowerAmplitude, uint8_t reducedPowerAmplitude,
               Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override { return m_due; }
    void emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out) override;

    // The payload of the event with index `index` (from 0).
    static std::vector<uint8_t> payload(uint8_t highPowerAmplitude, uint8_t reducedPowerAmplitude,
                                        uint64_t index);

private:
    RssiSettings m_settings;
    uint8_t m_high;
    uint8_t m_reduced;
    uint64_t m_index = 0;
    Clock::time_point m_due;
};

} // namespace kvo::vboard

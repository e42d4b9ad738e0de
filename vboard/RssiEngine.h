#pragma once

#include "vboard/AppEngine.h"

namespace kvo::vboard {

// The switching-point evaluation (command 0x84): an RSSI event 0xED each period with the two DDPC
// thresholds of the amplitudes, the RSSI of the field (RssiSettings) and the DDPC state, 0 at
// high power and 1 at reduced power. The state goes to reduced power when a reading rises above
// the higher threshold and back when one falls below the lower, so readings between them switch
// nothing: the band between the thresholds is the hysteresis, whichever amplitude gave which.
class RssiEngine : public AppEngine
{
public:
    RssiEngine(const RssiSettings &settings, uint8_t highPowerAmplitude, uint8_t reducedPowerAmplitude,
               Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override { return m_due; }
    void emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out) override;
    // The field changes at once; the period holds until the next start.
    void settingsChanged(const EngineSettings &settings, Clock::time_point now) override;

    // The field's reading number `index` (from 0) for the thresholds `lower` and `upper`.
    static uint16_t reading(const RssiSettings &field, uint16_t lower, uint16_t upper, uint64_t index);

    static constexpr uint8_t HIGH_POWER = 0;
    static constexpr uint8_t REDUCED_POWER = 1;

private:
    RssiSettings m_settings;
    uint16_t m_highToLow;
    uint16_t m_lowToHigh;
    uint64_t m_index = 0;
    uint8_t m_state = HIGH_POWER;
    Clock::time_point m_due;
};

} // namespace kvo::vboard

#pragma once

#include "vboard/AppEngine.h"

namespace kvo::vboard {

// The Q-factor sweep (command 0x9B): data events 0xEB over the requested band, at least two
// samples each, then the result 0xEC, sweep after sweep until stopped. The antenna is a
// resonance of the configured centre and Q.
class QFactorEngine : public AppEngine
{
public:
    // The band must hold at least one point (step > 0, stop >= start).
    QFactorEngine(const QFactorSettings &settings, uint32_t startHz, uint32_t stopHz, uint32_t stepHz,
                  Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override { return m_due; }
    void emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out) override;

    // Amplitude at `hz` in hundredths of a dB: 0 at the centre, -301 at the corners.
    static int16_t amplitude(const QFactorSettings &settings, double hz);
    // The 0xEC payload: centre, upper corner, lower corner (Hz), Q x 100.
    static std::vector<uint8_t> resultPayload(const QFactorSettings &settings);

private:
    BoardEvent dataEvent();
    BoardEvent resultEvent() const;

    QFactorSettings m_settings;
    uint32_t m_start;
    uint32_t m_step;
    uint64_t m_points;
    uint64_t m_next = 0; // the sweep's next sample; m_points: the result is next
    Clock::time_point m_due;
};

} // namespace kvo::vboard

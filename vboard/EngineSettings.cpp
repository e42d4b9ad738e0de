/*
 * Checks engine settings against their allowed ranges and returns the message for the first value
 * out of range, in the order the checks appear, or an empty string when all pass. All durations
 * share the 60 s upper bound through inRange, each with its own lower bound.
 */
#include "vboard/EngineSettings.h"

namespace kvo::vboard {

namespace {

constexpr std::chrono::milliseconds MAX_PERIOD{60'000};
constexpr uint16_t MAX_NOISE = 10'000;
constexpr uint8_t MAX_READER_TECHNOLOGY = 2;

bool inRange(std::chrono::milliseconds value, std::chrono::milliseconds low)
{
    // Both ends are inclusive: 60000 ms passes, 60001 ms fails.
    return value >= low && value <= MAX_PERIOD;
}

} // namespace

std::string settingsProblem(const EngineSettings &s)
{
    using std::chrono::milliseconds;
    // The Q test is written as a negated range, so a NaN Q, for which every comparison is false,
    // is rejected too.
    if (s.qFactor.centreHz == 0 || !(s.qFactor.q >= 0.5 && s.qFactor.q <= 1000.0))
        return "The Q-factor resonance needs a centre above 0 Hz and a Q from 0.5 to 1000";
    if (s.qFactor.samplesPerBlock < 2 || s.qFactor.samplesPerBlock > 122)
        return "A Q-factor data event carries 2 to 122 samples";
    if (!inRange(s.qFactor.blockInterval, milliseconds(1)) || !inRange(s.qFactor.sweepPause, milliseconds(0)))
        return "The Q-factor block interval lies from 1 ms and the sweep pause from 0 ms, both up to 60 s";
    if (!inRange(s.rssi.period, milliseconds(1)) || !inRange(s.rssi.swingPeriod, milliseconds(1)))
        return "The RSSI period and the field's swing period lie from 1 ms to 60 s";
    if (s.rssi.noise > MAX_NOISE)
        return "The field's noise lies from 0 to 10000";
    if (!inRange(s.discovery.cycle, milliseconds(1)))
        return "The discovery cycle lies from 1 ms to 60 s";
    if (s.discovery.maxEntriesPerFrame < 1 || s.discovery.maxEntriesPerFrame > 255)
        return "A detect event announces 1 to 255 entries";
    if (!inRange(s.emvco.cycle, milliseconds(1)))
        return "The EMVCo cycle lies from 1 ms to 60 s";
    if (s.emvco.loopLinesPerSecond < 1 || s.emvco.loopLinesPerSecond > 20'000)
        return "A looping EMVCo command logs 1 to 20000 lines a second";
    if (!inRange(s.felica.lineInterval, milliseconds(1)))
        return "The FeliCa line interval lies from 1 ms to 60 s";
    if (!inRange(s.externalReader.step, milliseconds(1)) || !inRange(s.externalReader.pause, milliseconds(1)))
        return "The external reader's step and pause lie from 1 ms to 60 s";
    if (s.externalReader.technology > MAX_READER_TECHNOLOGY)
        return "The external reader polls technology 0 (A), 1 (B) or 2 (F)";
    // A GPIO period of 0 passes, because 0 means no periodic status event.
    if (!inRange(s.gpio.period, milliseconds(0)))
        return "The GPIO period lies from 0 (none) to 60 s";
    return {};
}

} // namespace kvo::vboard

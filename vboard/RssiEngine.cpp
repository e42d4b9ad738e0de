#include "vboard/RssiEngine.h"

#include "vboard/Frames.h"
#include "vboard/Measurements.h"

#include <algorithm>
#include <cmath>

namespace kvo::vboard {

namespace {

constexpr uint8_t EVT_RSSI = 0xED;
constexpr double SWING_BEYOND = 200; // how far past the farther threshold the automatic swing goes

// A well-mixed 64-bit hash of the reading's index, so the noise is the same on every run.
uint64_t mixed(uint64_t value)
{
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

} // namespace

RssiEngine::RssiEngine(const RssiSettings &settings, uint8_t highPowerAmplitude,
                       uint8_t reducedPowerAmplitude, Clock::time_point now)
    : m_settings(settings)
    , m_highToLow(measurements::ddpcThreshold(highPowerAmplitude))
    , m_lowToHigh(measurements::ddpcThreshold(reducedPowerAmplitude))
    , m_due(now + settings.period)
{}

uint16_t RssiEngine::reading(const RssiSettings &field, uint16_t lower, uint16_t upper, uint64_t index)
{
    const double centre = field.level ? double(*field.level) : (double(lower) + double(upper)) / 2;
    const double swing =
        field.swing ? double(*field.swing) : std::max(upper - centre, centre - lower) + SWING_BEYOND;
    // Where the card is on its way: a triangle that starts at its lowest, so a run starts at
    // high power and its first switching point comes on the way up.
    const auto swingPeriod = static_cast<uint64_t>(field.swingPeriod.count());
    const auto at = static_cast<int64_t>(index * static_cast<uint64_t>(field.period.count()) % swingPeriod);
    const auto span = static_cast<int64_t>(swingPeriod);
    const int64_t rise = 4 * at < 2 * span ? 4 * at - span : 3 * span - 4 * at; // -span to span
    const auto noiseSpan = static_cast<uint64_t>(field.noise) * 2 + 1;
    const auto noise = static_cast<int64_t>(mixed(index) % noiseSpan) - field.noise;
    const double value = centre + swing * double(rise) / double(span) + double(noise);
    return static_cast<uint16_t>(std::clamp(std::llround(value), 0LL, 0xFFFFLL));
}

void RssiEngine::emitDue(Clock::time_point now, std::size_t /*room*/, std::vector<BoardEvent> &out)
{
    const uint16_t lower = std::min(m_highToLow, m_lowToHigh);
    const uint16_t upper = std::max(m_highToLow, m_lowToHigh);
    while (m_due <= now) {
        const uint16_t rssi = reading(m_settings, lower, upper, m_index);
        const uint8_t before = m_state;
        if (m_state == HIGH_POWER && rssi > upper)
            m_state = REDUCED_POWER;
        else if (m_state == REDUCED_POWER && rssi < lower)
            m_state = HIGH_POWER;
        std::vector<uint8_t> data;
        frames::appendBigEndian16(data, m_highToLow);
        frames::appendBigEndian16(data, m_lowToHigh);
        frames::appendBigEndian16(data, rssi);
        data.push_back(m_state);
        std::string note = "RSSI " + std::to_string(rssi) + ", DDPC state " + std::to_string(m_state);
        if (m_state != before)
            note += m_state == REDUCED_POWER ? " (above " + std::to_string(upper) + ": reduced power)"
                                             : " (below " + std::to_string(lower) + ": high power)";
        out.push_back({frames::event(EVT_RSSI, data), std::move(note)});
        ++m_index;
        m_due = nextPeriod(m_due, m_settings.period, now);
    }
}

void RssiEngine::settingsChanged(const EngineSettings &settings, Clock::time_point)
{
    const auto period = m_settings.period;
    m_settings = settings.rssi;
    m_settings.period = period;
}

} // namespace kvo::vboard

#include "vboard/RssiEngine.h"

#include "vboard/Frames.h"
#include "vboard/Measurements.h"

#include <algorithm>

namespace kvo::vboard {

namespace {

constexpr uint8_t EVT_RSSI = 0xED;
constexpr int RSSI_MARGIN = 100; // how far the RSSI lies outside the thresholds

} // namespace

RssiEngine::RssiEngine(const RssiSettings &settings, uint8_t highPowerAmplitude,
                       uint8_t reducedPowerAmplitude, Clock::time_point now)
    : m_settings(settings)
    , m_high(highPowerAmplitude)
    , m_reduced(reducedPowerAmplitude)
    , m_due(now + settings.period)
{}

std::vector<uint8_t> RssiEngine::payload(uint8_t highPowerAmplitude, uint8_t reducedPowerAmplitude,
                                         uint64_t index)
{
    const uint16_t highToLow = measurements::ddpcThreshold(highPowerAmplitude);
    const uint16_t lowToHigh = measurements::ddpcThreshold(reducedPowerAmplitude);
    const int low = std::min(highToLow, lowToHigh);
    const int high = std::max(highToLow, lowToHigh);
    const auto state = static_cast<uint8_t>(index % 3);
    const int rssi = state == 0 ? low - RSSI_MARGIN : state == 1 ? (low + high) / 2 : high + RSSI_MARGIN;
    std::vector<uint8_t> out;
    frames::appendBigEndian16(out, highToLow);
    frames::appendBigEndian16(out, lowToHigh);
    frames::appendBigEndian16(out, static_cast<uint16_t>(std::clamp(rssi, 0, 0xFFFF)));
    out.push_back(state);
    return out;
}

void RssiEngine::emitDue(Clock::time_point now, std::size_t /*room*/, std::vector<BoardEvent> &out)
{
    while (m_due <= now) {
        const std::vector<uint8_t> data = payload(m_high, m_reduced, m_index);
        out.push_back({frames::event(EVT_RSSI, data), "RSSI " +
                                                          std::to_string(frames::readBigEndian16(&data[4])) +
                                                          ", DDPC state " + std::to_string(data[6])});
        ++m_index;
        m_due = nextPeriod(m_due, m_settings.period, now);
    }
}

} // namespace kvo::vboard

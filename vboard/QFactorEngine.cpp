/*
 * Simulates a frequency sweep over a resonant antenna. The constructor counts the band's points,
 * and emitDue walks them in blocks of data events, closes each sweep with a result event, then
 * starts over. m_next and m_due carry the progress from one call to the next. amplitude and
 * resultPayload depend only on the settings, so the same settings always give the same samples and
 * result.
 */
#include "vboard/QFactorEngine.h"

#include "vboard/Frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kvo::vboard {

namespace {

constexpr uint8_t EVT_Q_DATA = 0xEB;
constexpr uint8_t EVT_Q_RESULT = 0xEC;

// The corners of a resonance lie where its amplitude has fallen by 3 dB (half the power).
double cornerOffset(double q)
{
    return 1.0 / (2.0 * q);
}

uint32_t hertz(double value)
{
    // Rounded to the nearest hertz and held to 0…4294967295, so the 32-bit field never wraps.
    return static_cast<uint32_t>(std::clamp(std::llround(value), 0LL, 0xFFFF'FFFFLL));
}

} // namespace

QFactorEngine::QFactorEngine(const QFactorSettings &settings, uint32_t startHz, uint32_t stopHz,
                             uint32_t stepHz, Clock::time_point now)
    : m_settings(settings)
    , m_start(startHz)
    , m_step(stepHz)
    , m_points((uint64_t{stopHz} - startHz) / stepHz + 1)
    , m_due(now + settings.blockInterval)
{}

int16_t QFactorEngine::amplitude(const QFactorSettings &settings, double hz)
{
    constexpr double FLOOR_DB = -327.68; // the lowest a sample can say
    // At or below 0 Hz the term centre / hz has no meaning, so the floor value is returned.
    if (hz <= 0.0)
        return INT16_MIN;
    const double centre = settings.centreHz;
    const double detune = settings.q * (hz / centre - centre / hz);
    // At a corner detune is ±1, which gives −10·log10(2) ≈ −3.01 dB, stored as −301. Far from
    // resonance the value stops at −327.68 dB, so that ×100 still fits int16 as −32768.
    const double db = std::max(FLOOR_DB, -10.0 * std::log10(1.0 + detune * detune));
    return static_cast<int16_t>(std::lround(db * 100.0));
}

std::vector<uint8_t> QFactorEngine::resultPayload(const QFactorSettings &settings)
{
    const double centre = settings.centreHz;
    const double offset = cornerOffset(settings.q);
    // The corners solve f/f0 − f0/f = ±1/q, which gives f0·(√(1+o²) ± o) with o = 1/(2q). For
    // 13.56 MHz and q 20, o is 0.025 and the corners are about 13.903 and 13.225 MHz, f0/q = 678
    // kHz apart.
    const double middle = std::sqrt(1.0 + offset * offset);
    std::vector<uint8_t> payload;
    frames::appendBigEndian32(payload, settings.centreHz);
    frames::appendBigEndian32(payload, hertz(centre * (middle + offset)));
    frames::appendBigEndian32(payload, hertz(centre * (middle - offset)));
    frames::appendBigEndian32(payload, hertz(settings.q * 100.0));
    return payload;
}

void QFactorEngine::emitDue(Clock::time_point now, std::size_t /*room*/, std::vector<BoardEvent> &out)
{
    // Emits every event due by now in one call, so a late call sends several events in their
    // proper order.
    while (m_due <= now) {
        if (m_next < m_points) {
            out.push_back(dataEvent());
            m_due = nextPeriod(m_due, m_settings.blockInterval, now);
        } else {
            out.push_back(resultEvent());
            m_next = 0;
            // After the result, the next sweep's first block waits for the pause plus the usual
            // block interval.
            m_due = nextPeriod(m_due, m_settings.sweepPause + m_settings.blockInterval, now);
        }
    }
}

BoardEvent QFactorEngine::dataEvent()
{
    const uint64_t left = m_points - m_next;
    uint64_t count = std::min<uint64_t>(m_settings.samplesPerBlock, left);
    // Example: 101 points at 50 per block. The first block takes 50 and leaves 51; 51 − 50 = 1, so
    // the second block takes all 51 rather than leaving a lone last sample.
    if (left - count == 1)
        ++count; // no event of a single sample: the last one rides with the block before
    const uint64_t first = uint64_t{m_start} + m_next * m_step;
    std::vector<uint8_t> payload;
    frames::appendBigEndian32(payload, static_cast<uint32_t>(first));
    frames::appendBigEndian32(payload, m_step);
    // Each sample frequency stays at or below stop, because count never exceeds the points left;
    // negative hundredths of a dB go out as 16-bit two's complement.
    for (uint64_t k = 0; k < count; ++k)
        frames::appendBigEndian16(payload,
                                  static_cast<uint16_t>(amplitude(m_settings, double(first + k * m_step))));
    m_next += count;
    char note[96];
    std::snprintf(note, sizeof note, "Q-factor data: %llu samples from %llu Hz", (unsigned long long)count,
                  (unsigned long long)first);
    return {frames::event(EVT_Q_DATA, payload), note};
}

BoardEvent QFactorEngine::resultEvent() const
{
    char note[96];
    std::snprintf(note, sizeof note, "Q-factor result: centre %u Hz, Q %.2f", m_settings.centreHz,
                  m_settings.q);
    return {frames::event(EVT_Q_RESULT, resultPayload(m_settings)), note};
}

} // namespace kvo::vboard

/*
 * Keeps the eight GPIO pin levels and queues a 0xE9 event holding one 0 or 1 byte per pin. The
 * levels come from the stored record laid over the input levels of the settings. m_reported keeps
 * the last set sent, so change-driven reports are dropped when nothing differs, while start-up and
 * periodic reports always go out. Queued events leave when emitDue passes their time.
 */
#include "vboard/GpioEngine.h"

#include "vboard/Frames.h"

#include <algorithm>

namespace kvo::vboard {

namespace {

constexpr uint8_t EVT_GPIO = 0xE9;
constexpr uint8_t GPIO_RECORD = 0x87;
constexpr std::size_t ENTRY_SIZE = 3; // direction (1 output), level, flags

} // namespace

GpioEngine::GpioEngine(const EngineSettings &settings, const std::vector<uint8_t> &record,
                       Clock::time_point now)
    : m_settings(settings.gpio)
    , m_record(record)
{
    // A period of zero leaves m_periodDue empty, so no periodic report ever becomes due.
    if (m_settings.period.count() > 0)
        m_periodDue = now + m_settings.period;
    report(now, true);
}

GpioEngine::Levels GpioEngine::levels(const std::vector<uint8_t> &record, const Levels &inputs)
{
    Levels levels = inputs;
    // Pin i reads bytes 3i and 3i+1; a 6-byte record covers pins 0 and 1 only, and the other pins
    // keep their input levels.
    for (std::size_t pin = 0; pin < levels.size() && (pin + 1) * ENTRY_SIZE <= record.size(); ++pin) {
        if (record[pin * ENTRY_SIZE] != 0)
            levels[pin] = record[pin * ENTRY_SIZE + 1] != 0;
    }
    return levels;
}

std::optional<GpioEngine::Clock::time_point> GpioEngine::nextDue() const
{
    const auto queued = m_queue.nextDue();
    if (queued && m_periodDue)
        return std::min(*queued, *m_periodDue);
    return queued ? queued : m_periodDue;
}

void GpioEngine::emitDue(Clock::time_point now, std::size_t /*room*/, std::vector<BoardEvent> &out)
{
    if (m_periodDue && *m_periodDue <= now) {
        m_periodDue = nextPeriod(*m_periodDue, m_settings.period, now);
        report(now, true);
    }
    m_queue.emitDue(now, out);
}

void GpioEngine::recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now)
{
    if (commandId != GPIO_RECORD)
        return;
    m_record = params;
    report(now, false);
}

void GpioEngine::settingsChanged(const EngineSettings &settings, Clock::time_point now)
{
    // Only the inputs are copied; the period fixed at construction stays as it was.
    m_settings.inputs = settings.gpio.inputs;
    report(now, false);
}

void GpioEngine::report(Clock::time_point now, bool always)
{
    const Levels current = levels(m_record, m_settings.inputs);
    if (!always && m_reported == current)
        return;
    m_reported = current;
    std::vector<uint8_t> payload;
    std::string note = "GPIO levels:";
    for (const bool high : current) {
        payload.push_back(high ? 1 : 0);
        note += high ? " 1" : " 0";
    }
    m_queue.push(now, {frames::event(EVT_GPIO, payload), note});
}

} // namespace kvo::vboard

#pragma once

#include "vboard/EventQueue.h"

#include <array>

namespace kvo::vboard {

// The GPIO application (application 6): status events 0xE9 with the eight pin levels, at the
// start and whenever a level changes (and each period when the settings ask for it). A pin the
// last 0x87 record makes an output has the record's level; any other pin is an input and has
// the level the settings give it.
class GpioEngine : public AppEngine
{
public:
    using Levels = std::array<bool, 8>;

    // `record` is the last 0x87 record, empty when none was written.
    GpioEngine(const EngineSettings &settings, const std::vector<uint8_t> &record, Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override;
    void emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out) override;
    void recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now) override;
    void settingsChanged(const EngineSettings &settings, Clock::time_point now) override;

    static Levels levels(const std::vector<uint8_t> &record, const Levels &inputs);

private:
    void report(Clock::time_point now, bool always);

    GpioSettings m_settings;
    std::vector<uint8_t> m_record;
    std::optional<Levels> m_reported;
    EventQueue m_queue;
    std::optional<Clock::time_point> m_periodDue;
};

} // namespace kvo::vboard

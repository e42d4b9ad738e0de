#pragma once

#include "vboard/AppEngine.h"

namespace kvo::vboard {

// The FeliCa test (application 5): it runs the test of the last 0x99 record and logs it with
// log events 0xF0, a line an interval, ending with "Test finished!", "Test execution failed" or
// "Starting tests failed" as the settings' outcome says. Without a record it cannot start.
// The log then stays quiet until the stop.
class FelicaEngine : public AppEngine
{
public:
    // `record` is the last 0x99 record, empty when none was written.
    FelicaEngine(const EngineSettings &settings, const std::vector<uint8_t> &record, Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const override;
    void emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out) override;

    // Every line of the run, in order.
    static std::vector<std::string> lines(FelicaOutcome outcome, const std::vector<uint8_t> &record);

private:
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
    std::chrono::milliseconds m_interval;
    Clock::time_point m_start;
    Clock::time_point m_due;
};

} // namespace kvo::vboard

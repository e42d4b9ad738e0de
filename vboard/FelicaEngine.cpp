/*
 * Builds the FeliCa test's entire log up front from the 0x99 record and the settings' outcome,
 * then hands it out one line per interval. lines picks the test from the record's header: a first
 * byte of 0 runs the performance test. Otherwise a seventh byte other than 0x0C runs the
 * reader/writer test, and 0x0C runs the generic test over the commands after the header. A record
 * under 11 bytes, a StartFail outcome or an unparsable command list yields only the start-failure
 * line. Once the lines run out, nextDue returns nothing and the engine stays silent.
 */
#include "vboard/FelicaEngine.h"

#include "vboard/FelicaCommands.h"
#include "vboard/Frames.h"

#include <algorithm>

namespace kvo::vboard {

namespace {

constexpr uint8_t EVT_LOG = 0xF0;
constexpr std::size_t HEADER = 11;
constexpr uint8_t GENERIC_MARK = 0x0C;
constexpr uint16_t MAX_LISTED_TESTS = 1000; // a longer performance run logs the first ones

const std::string FINISHED = "Test finished!";
const std::string FAILED = "Test execution failed";
const std::string NOT_STARTED = "Starting tests failed";

void performance(std::vector<std::string> &lines, bool pass, const std::vector<uint8_t> &p)
{
    // The bit-rate byte 1 reads as 424 kbit/s when it is 2 and 212 otherwise; the timeout comes
    // from bytes 2 and 3 and the test count from bytes 4 and 5, all within the 11-byte header the
    // caller checked.
    const uint16_t count = frames::readBigEndian16(&p[4]);
    lines.push_back("Performance test: " + std::string(p[1] == 2 ? "424" : "212") + " kbit/s, timeout " +
                    std::to_string(frames::readBigEndian16(&p[2])) + " ms, " + std::to_string(count) +
                    " tests");
    // A failing run stops at the test just past the middle, so 10 tests fail at test 6. A passing
    // run gets 0, which no test number matches.
    const uint16_t failing = pass ? 0 : static_cast<uint16_t>(count / 2 + 1);
    const uint16_t listed = std::min(count, MAX_LISTED_TESTS);
    for (uint16_t test = 1; test <= listed; ++test) {
        const std::string prefix = "Test " + std::to_string(test) + " of " + std::to_string(count) + ": ";
        if (test == failing) {
            lines.push_back(prefix + "no response");
            break;
        }
        lines.push_back(prefix + "passed");
    }
    // Tests beyond the first 1000 are summed up in one line, and only when the run passes.
    if (count > listed && pass)
        lines.push_back("Tests " + std::to_string(listed + 1) + " to " + std::to_string(count) + ": passed");
    lines.push_back(pass ? FINISHED : FAILED);
}

void readerWriter(std::vector<std::string> &lines, bool pass, const std::vector<uint8_t> &p)
{
    lines.push_back("Reader/writer test: variant " + std::to_string(p[6]) + ", guard times " +
                    std::to_string(frames::readBigEndian16(&p[7])) + " ms on, " +
                    std::to_string(frames::readBigEndian16(&p[9])) + " ms off");
    if (!pass) {
        lines.push_back("Polling: no response");
        lines.push_back(FAILED);
        return;
    }
    lines.push_back("Polling: response received");
    lines.push_back("Read without encryption: response received");
    lines.push_back(FINISHED);
}

void generic(std::vector<std::string> &lines, bool pass, const std::vector<std::vector<uint8_t>> &commands)
{
    lines.push_back("Generic test, commands: " + std::to_string(commands.size()));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        const std::vector<uint8_t> &command = commands[i];
        lines.push_back("Command " + number + ": " + (command.empty() ? "(empty)" : frames::toHex(command)));
        // In a failing run the last command times out and gets no response line.
        if (!pass && i + 1 == commands.size()) {
            lines.push_back("Response " + number + ": timeout");
            break;
        }
        // A FeliCa response carries the command's code plus one after its length byte.
        std::vector<uint8_t> response = command;
        // Command 06 04 01 gives response 06 05 01. A command under two bytes has no code to echo,
        // so its response reads none.
        if (response.size() >= 2)
            ++response[1];
        lines.push_back("Response " + number + ": " +
                        (response.size() >= 2 ? frames::toHex(response) : "none"));
    }
    lines.push_back(pass ? FINISHED : FAILED);
}

} // namespace

FelicaEngine::FelicaEngine(const EngineSettings &settings, const std::vector<uint8_t> &record,
                           Clock::time_point now)
    : m_lines(lines(settings.felica.outcome, record))
    , m_interval(settings.felica.lineInterval)
    , m_start(now)
    , m_due(now + settings.felica.lineInterval)
{}

std::vector<std::string> FelicaEngine::lines(FelicaOutcome outcome, const std::vector<uint8_t> &record)
{
    std::vector<std::string> lines;
    const bool pass = outcome == FelicaOutcome::Pass;
    // The list is parsed only when the header fits, so the iterator past the header stays inside
    // the record.
    const auto commands = record.size() >= HEADER
                              ? records::felicaGenericCommands({record.begin() + HEADER, record.end()})
                              : std::nullopt;
    if (outcome == FelicaOutcome::StartFail || record.size() < HEADER)
        lines.push_back(NOT_STARTED);
    else if (record[0] == 0x00)
        performance(lines, pass, record);
    else if (record[6] != GENERIC_MARK)
        readerWriter(lines, pass, record);
    else if (commands)
        generic(lines, pass, *commands);
    else
        lines.push_back(NOT_STARTED);
    return lines;
}

std::optional<FelicaEngine::Clock::time_point> FelicaEngine::nextDue() const
{
    if (m_next >= m_lines.size())
        return std::nullopt;
    return m_due;
}

void FelicaEngine::emitDue(Clock::time_point now, std::size_t /*room*/, std::vector<BoardEvent> &out)
{
    // A late call emits every line that has fallen due, each stamped with now rather than its own
    // due time; room is not checked.
    while (m_next < m_lines.size() && m_due <= now) {
        const std::string &text = m_lines[m_next++];
        out.push_back(
            {frames::event(EVT_LOG, frames::logPayload(microsSince(m_start, now), text)), "log: " + text});
        m_due = nextPeriod(m_due, m_interval, now);
    }
}

} // namespace kvo::vboard

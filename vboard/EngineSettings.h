#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kvo::vboard {

// How the board's applications behave, beyond what the host's commands tell them. An
// application takes its settings when it starts; a change reaches the next start, but for the
// external reader, the RSSI field and the GPIO inputs, which stand for the world outside and
// count at once.

// The antenna's resonance that the Q-factor sweep measures.
struct QFactorSettings
{
    uint32_t centreHz = 13'560'000;
    double q = 30.0;                             // 0.5 to 1000
    unsigned samplesPerBlock = 40;               // 2 to 122 a data event
    std::chrono::milliseconds blockInterval{10}; // between two events of a sweep
    std::chrono::milliseconds sweepPause{200};   // after the result, before the next sweep
};

// The field the switching-point evaluation reads: a card moving slowly to the antenna and away,
// the RSSI a triangle from level - swing up to level + swing and back, each reading off by up
// to the noise either way. It stands for the world outside, so a running evaluation follows a
// change at once.
struct RssiSettings
{
    std::chrono::milliseconds period{100};         // between two RSSI events
    std::optional<uint16_t> level;                 // nothing: midway between the two thresholds
    std::optional<uint16_t> swing;                 // nothing: 200 beyond the farther threshold
    std::chrono::milliseconds swingPeriod{20'000}; // one way to the antenna and back
    uint16_t noise = 30;                           // 0 to 10000
};

struct DiscoverySettings
{
    std::chrono::milliseconds cycle{200}; // one discovery cycle: one detect report
    // Cards a detect event announces. Up to 16 fit in one frame; more makes the board announce
    // more entries than the frame carries, a malformed event on purpose.
    unsigned maxEntriesPerFrame = 16;
};

struct EmvcoSettings
{
    std::chrono::milliseconds cycle{100}; // one step of a transaction, one TRANSAC round
    unsigned loopLinesPerSecond = 2500;   // log rate of a looping WUPA or WUPB
};

// How the FeliCa test run ends.
enum class FelicaOutcome {
    Pass,      // ... "Test finished!"
    Fail,      // ... "Test execution failed"
    StartFail, // "Starting tests failed" alone
};

struct FelicaSettings
{
    FelicaOutcome outcome = FelicaOutcome::Pass;
    std::chrono::milliseconds lineInterval{20}; // between two log lines
};

// An external reader in front of the board's emulated card.
struct ReaderSettings
{
    bool on = false;                       // in the field: it runs one session after another
    uint8_t technology = 0;                // what it polls: 0 A, 1 B, 2 F
    std::chrono::milliseconds step{50};    // between the steps of one session
    std::chrono::milliseconds pause{1000}; // between two sessions
};

struct GpioSettings
{
    std::array<bool, 8> inputs{};        // the level at each pin the record makes an input
    std::chrono::milliseconds period{0}; // a status event this often besides those on change; 0 = none
};

struct EngineSettings
{
    QFactorSettings qFactor;
    RssiSettings rssi;
    DiscoverySettings discovery;
    EmvcoSettings emvco;
    FelicaSettings felica;
    ReaderSettings externalReader;
    GpioSettings gpio;
};

// What is wrong with `settings` (a value out of its range), or empty when nothing is.
std::string settingsProblem(const EngineSettings &settings);

} // namespace kvo::vboard

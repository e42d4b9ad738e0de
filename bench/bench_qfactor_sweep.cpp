// The Q-factor application against the virtual board with its 115200-baud wire model on: how long
// after the board's last data event of a sweep the whole sweep (321 points) has reached the GUI
// thread, over many sweeps.

#include "apps/QMeasurement.h"

#include "support/AppRunFixture.h"
#include "support/RunTimeout.h"

#include "vboard/VirtualBoard.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int SWEEPS = 40;
constexpr std::size_t SWEEP_POINTS = 321;
constexpr double LAST_HZ = 14.4e6;
// How long the sweeps may take once the run has started.
constexpr int SWEEPS_MS = 60000;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=false"));

    kvo::vboard::BoardOptions options;
    options.wireModel = true;
    AppRunFixture fixture;
    if (!fixture.setUp(options, kvo::hip::PollingConfiguration{}, 1200)) {
        std::fprintf(stderr, "virtual board: %s\n", qPrintable(fixture.error()));
        return 1;
    }
    kvo::vboard::VirtualBoard &board = fixture.board();
    auto settings = board.engineSettings();
    settings.qFactor.sweepPause = std::chrono::milliseconds(100);
    board.setEngineSettings(settings);

    // GUI thread: when each sweep was complete, and how many points it had.
    QObject receiver;
    std::vector<Clock::time_point> completed;
    std::vector<std::size_t> sweepPoints;
    std::size_t points = 0;
    bool started = false;
    auto app = std::make_unique<kvo::apps::QMeasurement>();
    QObject::connect(app.get(), &kvo::apps::QMeasurement::measurementStarted, &receiver,
                     [&] { started = true; });
    QObject::connect(app.get(), &kvo::apps::QMeasurement::dataReceived, &receiver,
                     [&](const kvo::apps::QMeasurement::FrequencyData &data) {
                         points += data.size();
                         if (!data.empty() && data.back().first >= LAST_HZ) {
                             completed.push_back(Clock::now());
                             sweepPoints.push_back(points);
                             points = 0;
                         }
                     });
    board.clearTranscript();
    app->start();
    if (!QTest::qWaitFor([&] { return started; }, RUN_TIMEOUT_MS) ||
        !QTest::qWaitFor([&] { return completed.size() >= SWEEPS + 1; }, SWEEPS_MS)) {
        std::fprintf(stderr, "the sweep did not run: started %d, sweeps %zu\n", int(started),
                     completed.size());
        return 2;
    }
    app->abort();

    // The board's last data event of each sweep: the last 0xEB sent before the sweep was complete.
    // A board frame is its length byte, the code and the event marker 0xF0, then the payload.
    std::vector<Clock::time_point> lastEvents;
    for (const auto &entry : board.transcript()) {
        if (!entry.fromHost && entry.frame.size() > 2 &&
            entry.frame[1] == kvo::apps::QMeasurement::DATA_EVENT && entry.frame[2] == 0xF0)
            lastEvents.push_back(entry.time);
    }
    std::vector<double> delays;
    std::size_t incomplete = 0;
    // The first sweep may have started before the application listened; it is left out.
    for (std::size_t sweep = 1; sweep < completed.size(); ++sweep) {
        const auto last = std::find_if(lastEvents.rbegin(), lastEvents.rend(),
                                       [&](Clock::time_point t) { return t <= completed[sweep]; });
        if (last == lastEvents.rend())
            continue;
        delays.push_back(Ms(completed[sweep] - *last).count());
        incomplete += sweepPoints[sweep] != SWEEP_POINTS ? 1 : 0;
    }
    if (delays.empty()) {
        std::fprintf(stderr, "no data event of the board found\n");
        return 3;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("%-52s sweeps %zu  median %7.2f ms  p95 %7.2f ms  max %7.2f ms\n",
                "last data event to whole sweep on the GUI thread", delays.size(), delays[delays.size() / 2],
                delays[std::min(delays.size() - 1, delays.size() * 95 / 100)], delays.back());
    std::printf("%-52s %zu\n", "sweeps not of 321 points", incomplete);
    return 0;
}

// The Q-factor view offscreen:
// - one data block of the whole sweep (160 slots, smoothed) and the repaint of the plot;
// - a stream of 40 blocks a second for 30 s from another thread, as a running sweep delivers
//   them, while probes posted every 10 ms measure how late the GUI thread gets to its events.

#include "BenchHarness.h"

#include "apps/QMeasurement.h"
#include "ui/views/QMeasurementWidget.h"

#include <QApplication>
#include <QChartView>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Block = kvo::apps::QMeasurement::FrequencyData;

constexpr double START_HZ = 12.8e6;
constexpr double STEP_HZ = 5000;
constexpr int SWEEP_POINTS = 321;
constexpr int BLOCK_POINTS = 40; // as the board sends them
constexpr std::chrono::milliseconds BLOCK_PERIOD{25};
constexpr std::chrono::seconds STREAM_TIME{30};
constexpr std::chrono::milliseconds PROBE_PERIOD{10};

// A resonance whose centre moves a little with each sweep, so every block changes the curve.
double amplitude(double hz, int sweep)
{
    const double centre = 13.56e6 + 2000.0 * (sweep % 20);
    const double detune = 30 * (hz / centre - centre / hz);
    return -10 * std::log10(1 + detune * detune);
}

Block points(int first, int count, int sweep)
{
    Block block;
    for (int i = first; i < std::min(first + count, SWEEP_POINTS); ++i)
        block.emplace_back(START_HZ + i * STEP_HZ, amplitude(START_HZ + i * STEP_HZ, sweep));
    return block;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QMainWindow window;
    window.statusBar()->setObjectName(QStringLiteral("statusBar"));
    auto *view = new kvo::ui::QMeasurementWidget(&window);
    window.setCentralWidget(view);
    window.resize(1000, 640);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QWidget *plot = view->findChild<QChartView *>(QStringLiteral("diagram"))->viewport();

    view->rangeSet(START_HZ, 14.4e6, STEP_HZ);
    int sweep = 0;
    kvo::bench::measure("one whole-sweep block and repaint", 200, [&] {
        view->dataReceived(points(0, SWEEP_POINTS, ++sweep));
        plot->repaint();
    });

    // The stream.
    std::vector<double> lateness;
    lateness.reserve(4000);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread source([&] {
        int next = 0;
        int streamSweep = 0;
        auto due = Clock::now();
        while (running) {
            Block block = points(next, BLOCK_POINTS, streamSweep);
            QMetaObject::invokeMethod(
                view, [view, block] { view->dataReceived(block); }, Qt::QueuedConnection);
            ++blocks;
            next += BLOCK_POINTS;
            if (next >= SWEEP_POINTS) {
                next = 0;
                ++streamSweep;
            }
            due += BLOCK_PERIOD;
            std::this_thread::sleep_until(due);
        }
    });
    std::thread probe([&] {
        auto due = Clock::now();
        while (running) {
            const auto sent = Clock::now();
            QMetaObject::invokeMethod(
                &application,
                [&lateness, sent] {
                    lateness.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                },
                Qt::QueuedConnection);
            due += PROBE_PERIOD;
            std::this_thread::sleep_until(due);
        }
    });
    QTest::qWait(int(std::chrono::milliseconds(STREAM_TIME).count()));
    running = false;
    source.join();
    probe.join();
    QTest::qWait(200);

    std::sort(lateness.begin(), lateness.end());
    std::printf("%-48s blocks %5d  probes %5zu  median %7.2f ms  p95 %7.2f ms  max %7.2f ms\n",
                "GUI event latency, 40 blocks/s for 30 s", blocks.load(), lateness.size(),
                lateness[lateness.size() / 2],
                lateness[std::min(lateness.size() - 1, lateness.size() * 95 / 100)], lateness.back());
    return 0;
}

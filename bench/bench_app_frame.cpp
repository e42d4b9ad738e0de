// The board application frame against the virtual board with its 115200-baud wire model on:
// - 200 start/abort cycles, the stop requested at moments spread over the board check, the
//   configuration and the running loop: how long abort() blocks, and how many runs ran into the
//   disconnect time-out (there must be none);
// - the time from an event leaving the board to its handler on the worker;
// - an application's start, from start() to measurementStarted, with the firmware current and the
//   board already holding the RF configuration.

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/SystemConfig.h"

#include "support/AppRunFixture.h"
#include "support/FrameTestApp.h"
#include "support/FrameTestView.h"
#include "support/RunTimeout.h"

#include "vboard/VirtualBoard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

constexpr int CYCLES = 200;
constexpr int EVENTS = 200;
constexpr int STARTS = 30;

struct Percentiles
{
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Percentiles percentiles(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[std::min(values.size() - 1, values.size() * 95 / 100)],
            values.back()};
}

void print(const char *name, const Percentiles &p)
{
    std::printf("%-52s median %8.2f ms  p95 %8.2f ms  max %8.2f ms\n", name, p.median, p.p95, p.max);
}

// One run of the test application with its view stand-in.
struct Run
{
    FrameTestView view;
    std::unique_ptr<FrameTestApp> app;

    explicit Run(kvo::apps::RequiredConfiguration required = kvo::apps::RequiredConfiguration::Rf)
        : app(std::make_unique<FrameTestApp>(required))
    {
        view.attach(*app);
    }
    bool waitStarted()
    {
        return QTest::qWaitFor([this] { return view.log.contains("started") || view.finished(); },
                               RUN_TIMEOUT_MS);
    }
    bool waitFinished()
    {
        return QTest::qWaitFor([this] { return view.finished(); }, RUN_TIMEOUT_MS) &&
               app->wait(RUN_TIMEOUT_MS);
    }
};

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
    kvo::apps::Cache &cache = *kvo::apps::Cache::instance();
    const QString datPath = fixture.datPath();
    const auto prepareLaunch = [&cache, &datPath] { cache.set(kvo::hip::RfConfiguration{datPath}); };

    // Start/abort cycles.
    std::vector<double> abortMs;
    int disconnectTimeouts = 0;
    int startsFailed = 0;
    const QString timeoutText = QString::fromUtf8(
        kvo::apps::HipAbortException(kvo::apps::HipAbortStatus::DisconnectTimeout,
                                     kvo::hip::StatusCode::gui(kvo::hip::SUCCESS), QString())
            .what());
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        prepareLaunch();
        cache.set(kvo::hip::SystemConfig{1, 3300, 0, 5000000});
        cache.set(kvo::hip::PollingConfiguration{});
        Run run(kvo::apps::RequiredConfiguration::Rf | kvo::apps::RequiredConfiguration::System |
                kvo::apps::RequiredConfiguration::Polling);
        run.app->start();
        // Spread the stop over the check (the first tens of ms), the configuration and the loop.
        QTest::qWait((cycle % 20) * 5);
        QElapsedTimer timer;
        timer.start();
        run.app->abort();
        abortMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!run.waitFinished())
            ++startsFailed;
        disconnectTimeouts += int(run.view.abortTexts.count(timeoutText));
    }
    print("abort() blocking, 200 start/abort cycles", percentiles(abortMs));
    std::printf("%-52s %d (runs not ended: %d)\n", "disconnect time-outs", disconnectTimeouts, startsFailed);

    // Event to handler.
    std::vector<double> eventMs;
    {
        prepareLaunch();
        Run run;
        run.app->start();
        if (!run.waitStarted())
            return 2;
        for (int i = 0; i < EVENTS; ++i) {
            const Clock::time_point sent = Clock::now();
            board.injectEvent(FrameTestApp::TEST_EVENT, {uint8_t(i), 0, 0, 0});
            if (!QTest::qWaitFor([&] { return run.app->testEvents().size() > size_t(i); }, RUN_TIMEOUT_MS))
                return 3;
            eventMs.push_back(Ms(run.app->testEventTimes().back() - sent).count());
            QTest::qWait(2);
        }
        run.app->abort();
        run.waitFinished();
    }
    print("event to handler (7 bytes on the wire, 0.6 ms)", percentiles(eventMs));

    // Start with nothing to upgrade or upload.
    std::vector<double> startMs;
    for (int i = 0; i < STARTS; ++i) {
        prepareLaunch();
        Run run;
        Clock::time_point startedAt;
        QObject::connect(
            run.app.get(), &kvo::apps::HipMeasurement::measurementStarted, run.app.get(),
            [&startedAt] { startedAt = Clock::now(); }, Qt::DirectConnection);
        const Clock::time_point begin = Clock::now();
        run.app->start();
        if (!run.waitStarted() || run.view.finished())
            return 4;
        startMs.push_back(Ms(startedAt - begin).count());
        run.app->abort();
        run.waitFinished();
    }
    print("start, firmware current, RF configuration unchanged", percentiles(startMs));
    return 0;
}

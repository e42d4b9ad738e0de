// A board application's worker hands commands to an idle view through the view base's command
// bridge, one at a time, and waits for each result: the time from execute() until the view's
// onCommand runs on the GUI thread, and the whole round trip back to the worker.

#include "BenchHarness.h"

#include "model/KvoCommand.h"
#include "ui/KvoWidget.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int RUNS = 2000;

using Clock = std::chrono::steady_clock;

class StampedCommand : public kvo::model::commands::KvoCommand
{
public:
    const Clock::time_point sent = Clock::now();
};

// Notes how long each command took to reach it, and answers at once.
class TimingView : public kvo::ui::KvoWidget
{
public:
    TimingView()
        : KvoWidget(nullptr, QStringLiteral("bench"))
    {
        delays.reserve(RUNS + 1);
    }
    std::vector<double> delays; // milliseconds; GUI thread

protected:
    void onCommand(const kvo::model::commands::KvoCommand *command) override
    {
        const auto *stamped = static_cast<const StampedCommand *>(command);
        delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - stamped->sent).count());
        command->setResult(0);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TimingView view;

    std::unique_ptr<QThread> worker(QThread::create([&view] {
        kvo::bench::measure("execute -> result back on the worker", RUNS,
                            [&view] { view.execute(std::make_unique<StampedCommand>()).get(); });
    }));
    QObject::connect(worker.get(), &QThread::finished, &app, &QCoreApplication::quit);
    worker->start();
    QApplication::exec();
    worker->wait();

    std::vector<double> delays = view.delays;
    delays.erase(delays.begin()); // the harness's warm-up run
    std::sort(delays.begin(), delays.end());
    std::printf("%-48s runs %5zu  median %9.3f ms  p95 %9.3f ms\n", "execute -> onCommand on the GUI thread",
                delays.size(), delays[delays.size() / 2], delays[delays.size() * 95 / 100]);
    return 0;
}

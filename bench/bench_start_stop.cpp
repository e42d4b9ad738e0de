// A board view's Start and Stop in the main window, against a virtual board in its registry: the
// time the window's thread is busy from the press until the run shows that it has started (ended)
// and the port label has followed, as the sum of the events it handled, and the press alone. Its
// peer, taken in the same rounds: one listing of the system's serial ports on the same thread, and
// the look-up of the configured port as a start makes it. Each phase's start is marked in a
// system-call trace as a look at "/kvo-bench-<phase>".
//     bench_start_stop [runs]

#include "BenchHarness.h"

#include "config/portsettings.h"
#include "hip/SerialPortEnumerator.h"
#include "model/AppModel.h"
#include "ui/views/DiscoveryWidget.h"

#include "support/FindChild.h"
#include "support/RunTimeout.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int DEFAULT_RUNS = 30;

// Sums the time the GUI thread spends handling events, nested ones counted once.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Threads with event loops of their own (the ports', the run's) come here too.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const auto start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        m_busy += Ms(Clock::now() - start).count();
        --m_depth;
        return handled;
    }
    double takeBusy() { return std::exchange(m_busy, 0.0); }

private:
    int m_depth = 0;
    double m_busy = 0;
};

QLabel *portLabel(QMainWindow &window)
{
    const QList<QLabel *> labels = window.statusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
        if (labels.at(i)->text() == QLatin1String("COM port:"))
            return labels.at(i + 1);
    }
    return nullptr;
}

// Marks where a phase begins in a system-call trace (strace -f): a look at a path that is not there.
void mark(const char *phase)
{
    std::ignore = ::access((std::string("/kvo-bench-") + phase).c_str(), F_OK);
}

double timed(const std::function<void()> &body)
{
    const auto start = Clock::now();
    body();
    return Ms(Clock::now() - start).count();
}

struct Phase
{
    std::vector<double> press; // the click, handled at once
    std::vector<double> busy;  // every event from the press until settled
};

void print(const char *name, const std::vector<double> &values, double peer)
{
    std::printf("%-44s median %8.2f ms  min %8.2f  max %8.2f  (%5.2fx a port listing)\n", name,
                kvo::bench::median(values), *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), kvo::bench::median(values) / peer);
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : DEFAULT_RUNS;
    int appArgc = 1; // the window parses the command line
    TimedApplication app(appArgc, argv);
    WindowFixture fixture;
    if (!fixture.setUp() || !fixture.open()) {
        std::fprintf(stderr, "no window with a board\n");
        return 1;
    }
    kvo::ui::MainWindowMOX &window = *fixture.window();
    // A known set-up, as after the user's first scan: the run's end then starts no scan.
    child<QMenu>(&window, "menuLoad_Defaults")->actions().at(4)->trigger();
    window.updateComPortStatus();
    auto *view = qobject_cast<kvo::ui::DiscoveryWidget *>(fixture.trigger("actionDiscovery"));
    QLabel *port = portLabel(window);
    if (!view || !port) {
        std::fprintf(stderr, "no discovery view or port label\n");
        return 1;
    }
    QPushButton *start = child<QPushButton>(view, "startButton");
    QPushButton *stop = child<QPushButton>(view, "stopButton");
    const QString inUse = QStringLiteral("Serial port in use by application");
    const QString available = QStringLiteral("Serial port available");

    const auto settle = [&](const std::function<bool()> &settled) {
        if (!QTest::qWaitFor(settled, RUN_TIMEOUT_MS)) {
            std::fprintf(stderr, "the run did not settle\n");
            std::exit(1);
        }
    };
    const auto run = [&](Phase &starts, Phase &stops) {
        mark("start");
        app.takeBusy();
        starts.press.push_back(timed([&] { QTest::mouseClick(start, Qt::LeftButton); }));
        settle([&] { return stop->isEnabled() && port->toolTip() == inUse; });
        starts.busy.push_back(app.takeBusy());
        mark("started");
        QTest::qWait(50); // the board's first cycles, outside the clock
        mark("stop");
        app.takeBusy();
        stops.press.push_back(timed([&] { QTest::mouseClick(stop, Qt::LeftButton); }));
        settle([&] {
            return start->isEnabled() && !kvo::model::AppModel::instance()->measurementRunning() &&
                   port->toolTip() == available;
        });
        stops.busy.push_back(app.takeBusy());
        mark("stopped");
    };

    Phase warmStarts, warmStops;
    run(warmStarts, warmStops); // first use of the view, the DAT writer and the board
    Phase starts, stops;
    std::vector<double> listing;
    std::vector<double> lookup;
    std::vector<double> systemLookup; // of a port of this machine's own, where it has one
    QString systemPort;
    for (const kvo::hip::SerialPortEntry &entry : kvo::hip::SerialPortEnumerator::availablePorts()) {
        if (!entry.isVirtual && systemPort.isEmpty())
            systemPort = entry.portName;
    }
    const auto lookUp = [] { std::ignore = kvo::config::getConfiguredSerialPort(nullptr, QString(), false); };
    for (int i = 0; i < runs; ++i) {
        listing.push_back(timed([] { std::ignore = kvo::hip::SerialPortEnumerator::availablePorts(); }));
        lookup.push_back(timed(lookUp));
        if (!systemPort.isEmpty()) {
            storeConfiguredPort(systemPort);
            systemLookup.push_back(timed(lookUp));
            storeConfiguredPort(BoardRegistry::portName(fixture.board()));
        }
        run(starts, stops);
    }
    const double peer = kvo::bench::median(listing);
    std::printf("Discovery in the main window, %d runs, load average at the end: ", runs);
    if (FILE *load = std::fopen("/proc/loadavg", "r")) {
        double one = 0, five = 0;
        if (std::fscanf(load, "%lf %lf", &one, &five) == 2)
            std::printf("%.1f (1 min), %.1f (5 min)", one, five);
        std::fclose(load);
    }
    std::printf("\n");
    print("listing the serial ports (the peer)", listing, peer);
    print("looking up the configured port", lookup, peer);
    if (!systemLookup.empty())
        print(qPrintable(QStringLiteral("looking up %1 as the configured port").arg(systemPort)),
              systemLookup, peer);
    print("Start: the press", starts.press, peer);
    print("Start: busy until started, port label in use", starts.busy, peer);
    print("Stop: the press (waits for the board)", stops.press, peer);
    print("Stop: busy until ended, port label available", stops.busy, peer);
    std::vector<double> stopAfterPress;
    for (size_t i = 0; i < stops.busy.size(); ++i)
        stopAfterPress.push_back(stops.busy[i] - stops.press[i]);
    print("Stop: busy after the press", stopAfterPress, peer);
    fixture.tearDown();
    return 0;
}

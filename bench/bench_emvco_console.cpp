// The EMVCo console:
// - its cost at the line limit of 500 and of 100,000 lines, in a shown view: each refresh with
//   the 400 lines that 200 ms at 2,000 lines a second bring, painted, and each appended line; the
//   ratio of the two limits, and of a refresh to a bare repaint of the console (its floor);
// - the application alone for 10 s against the virtual board logging a looping WUPA at 2,000
//   lines a second (no wire model: the pty carries what the board sends at once): every line
//   reaches the GUI thread in order, and the GUI thread's event latency (how late a 10 ms timer
//   fires) stays low;
// - the EMVCo view for 30 s against the same board: the cost of each 200 ms console refresh,
//   painted, the lines its buffer holds at each refresh (at most maxLines + 1), and the GUI
//   thread's event latency meanwhile.
// Usage: bench_emvco_console [scale]   (scale: the first part alone)

#include "BenchHarness.h"

#include "apps/EMVCoLoopback.h"
#include "hip/PollingConfiguration.h"
#include "model/EmvCoSettingsParam.h"
#include "model/KvoConfig.h"
#include "ui/console/ConsoleView.h"
#include "ui/views/EmvcoWidget.h"

#include "support/AppRunFixture.h"
#include "support/DefaultProject.h"
#include "support/FrameTestView.h"
#include "support/RunTimeout.h"
#include "support/ViewFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
using namespace std::chrono_literals;

constexpr unsigned LINES_PER_SECOND = 2000;

struct Percentiles
{
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Percentiles percentiles(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[std::min(values.size() - 1, values.size() * 95 / 100)],
            values.back()};
}

void print(const char *name, const Percentiles &p, std::size_t samples)
{
    std::printf("%-44s n %6zu  median %8.3f ms  p95 %8.3f ms  max %8.3f ms\n", name, samples, p.median, p.p95,
                p.max);
}

// How late each tick of a 10 ms timer on the GUI thread comes.
class LatencyProbe : public QObject
{
public:
    void start()
    {
        m_samples.clear();
        m_last = Clock::now();
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const auto now = Clock::now();
            m_samples.push_back(std::max(0.0, Ms(now - m_last - PERIOD).count()));
            m_last = now;
        });
        m_timer.start(PERIOD);
    }
    void stop() { m_timer.stop(); }
    const std::vector<double> &samples() const { return m_samples; }

private:
    static constexpr std::chrono::milliseconds PERIOD{10};
    QTimer m_timer;
    Clock::time_point m_last;
    std::vector<double> m_samples;
};

// The run's lines in order: the numbers of "WUPA <n>: ..." must follow one another.
struct LineCheck
{
    quint64 lines = 0;
    quint64 looped = 0;
    quint64 gaps = 0;
    quint64 last = 0;

    void take(const QString &text)
    {
        ++lines;
        static const QRegularExpression number(QStringLiteral("^WUPA (\\d+):"));
        const auto match = number.match(text);
        if (!match.hasMatch())
            return;
        const quint64 n = match.captured(1).toULongLong();
        if (last != 0 && n != last + 1)
            ++gaps;
        last = n;
        ++looped;
    }
};

void looping(kvo::model::EmvCoSettingsParam &settings)
{
    settings.command = kvo::model::QuickCommands::Carrier;
    settings.action = kvo::model::EMVCoCommands::WUPA;
    settings.loopWupA = true;
}

bool applicationAlone(AppRunFixture &fixture)
{
    kvo::model::EmvCoSettingsParam settings(nullptr);
    looping(settings);
    kvo::apps::EMVCoLoopback app;
    FrameTestView &view = fixture.attach(app);
    LineCheck check;
    QObject::connect(
        &app, &kvo::apps::EMVCoLoopback::logReceived, &view,
        [&check](const std::chrono::system_clock::time_point &, const QString &text) { check.take(text); });
    app.runCommandAction(&settings);
    if (!fixture.startAndWaitRunning()) {
        std::printf("application: the run did not start\n");
        return false;
    }
    LatencyProbe probe;
    probe.start();
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::qWait(10000);
    probe.stop();
    const double seconds = elapsed.elapsed() / 1000.0;
    app.abort();
    if (!fixture.waitEnded())
        std::printf("application: the run did not end\n");
    std::printf(
        "application, 10 s: %llu lines (%.0f a second), %llu WUPA lines, %llu gaps in their numbers\n",
        static_cast<unsigned long long>(check.lines), check.looped / seconds,
        static_cast<unsigned long long>(check.looped), static_cast<unsigned long long>(check.gaps));
    print("application: GUI event latency", percentiles(probe.samples()), probe.samples().size());
    return check.gaps == 0;
}

// Times each refresh of the view's console: from the timer's event to the end of the slots its
// timeout runs, the view's own first, and the console's repaint.
class RefreshTimer : public QObject
{
public:
    RefreshTimer(QTimer *timer, kvo::ui::EmvcoWidget *view, unsigned int maxLines)
        : m_view(view)
        , m_maxLines(maxLines)
    {
        timer->installEventFilter(this);
        connect(timer, &QTimer::timeout, this, [this] {
            // What the user waits for: the refreshed console painted.
            m_view->findChild<kvo::ui::ConsoleView *>(QStringLiteral("outputTextEdit"))
                ->viewport()
                ->repaint();
            refreshes.push_back(Ms(Clock::now() - m_tick).count());
            const QMutexLocker lock(&m_view->consoleLocker());
            const std::string &text = m_view->consoleText();
            const auto lines = std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
            maxBufferLines = std::max(maxBufferLines, lines);
            if (lines > m_maxLines + 1)
                ++overLimit;
        });
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            m_tick = Clock::now();
        return false;
    }

    std::vector<double> refreshes;
    std::size_t maxBufferLines = 0;
    int overLimit = 0;

private:
    kvo::ui::EmvcoWidget *m_view;
    const unsigned int m_maxLines;
    Clock::time_point m_tick;
};

// A line as the board's WUPA loop logs it.
QString wupaLine(quint64 n)
{
    return QStringLiteral("WUPA %1: 26 -> 44 00 04 A1 B2 C3 D4 (collision none)").arg(n);
}

// An EMVCo view in a window of its own whose console is full at a limit of maxLines lines.
class FullConsole
{
public:
    FullConsole(kvo::model::KvoConfig &project, int maxLines, bool autoScroll)
        : m_maxLines(maxLines)
    {
        project.emvCoSettingsParams()->maxLines = maxLines;
        m_window.statusBar()->setObjectName(QStringLiteral("statusBar"));
        m_view = new kvo::ui::EmvcoWidget(&m_window);
        m_window.setCentralWidget(m_view);
        m_window.resize(760, 640);
        m_view->setConfig(&project);
        m_window.show();
        if (!QTest::qWaitForWindowExposed(&m_window))
            std::printf("scale: the window was not exposed\n");
        m_view->findChild<QCheckBox *>(QStringLiteral("autoScrollCheckBox"))->setChecked(autoScroll);
        m_console = m_view->findChild<kvo::ui::ConsoleView *>(QStringLiteral("outputTextEdit"))->viewport();
        m_view->setConsoleText("Started at now using Port: bench\nPath: bench", false);
        for (int i = 0; i < maxLines; ++i)
            m_view->consoleMessage(m_stamp, wupaLine(++m_lines));
        m_view->updateTextOutput();
        m_console->repaint();
    }
    FullConsole(const FullConsole &) = delete;
    FullConsole &operator=(const FullConsole &) = delete;

    // One refresh period: its lines appended (the time per line kept), then the console refreshed
    // and painted (its time kept).
    void period(int lines)
    {
        auto start = Clock::now();
        for (int i = 0; i < lines; ++i)
            m_view->consoleMessage(m_stamp, wupaLine(++m_lines));
        appends.push_back(Ms(Clock::now() - start).count() / lines);
        start = Clock::now();
        m_view->updateTextOutput();
        m_console->repaint();
        refreshes.push_back(Ms(Clock::now() - start).count());
    }
    void bareRepaint()
    {
        const auto start = Clock::now();
        m_console->repaint();
        floors.push_back(Ms(Clock::now() - start).count());
    }
    int maxLines() const { return m_maxLines; }

    std::vector<double> appends; // per line
    std::vector<double> refreshes;
    std::vector<double> floors; // a repaint of the unchanged console

private:
    const int m_maxLines;
    QMainWindow m_window;
    kvo::ui::EmvcoWidget *m_view = nullptr;
    QWidget *m_console = nullptr;
    const std::chrono::system_clock::time_point m_stamp = std::chrono::system_clock::now();
    quint64 m_lines = 0;
};

// The two limits side by side, their refresh periods interleaved, so that a change of the
// machine's load meanwhile weighs on both alike.
bool scale()
{
    constexpr int RUNS = 60;
    constexpr int LINES_PER_REFRESH = int(LINES_PER_SECOND) / 5; // 200 ms
    auto smallProject = loadDefaultProject();
    auto largeProject = loadDefaultProject();
    if (!smallProject || !largeProject)
        return false;
    std::printf("console at 500 and 100,000 lines, %d new lines per refresh, interleaved:\n",
                LINES_PER_REFRESH);
    bool flat = true;
    for (const bool autoScroll : {true, false}) {
        FullConsole small(*smallProject, 500, autoScroll);
        FullConsole large(*largeProject, 100000, autoScroll);
        QApplication::processEvents();
        small.period(LINES_PER_REFRESH); // warm-up
        large.period(LINES_PER_REFRESH);
        for (FullConsole *console : {&small, &large}) {
            console->appends.clear();
            console->refreshes.clear();
        }
        for (int run = 0; run < RUNS; ++run) {
            for (FullConsole *console : {&small, &large}) {
                console->period(LINES_PER_REFRESH);
                console->bareRepaint();
                QApplication::processEvents(); // what else the event loop has, outside the clock
            }
        }
        for (const FullConsole *console : {&small, &large}) {
            const QString label = QStringLiteral("%1 lines, auto-scroll %2: ")
                                      .arg(console->maxLines())
                                      .arg(QLatin1String(autoScroll ? "on" : "off"));
            print(qPrintable(label + QStringLiteral("refresh, painted")), percentiles(console->refreshes),
                  RUNS);
            print(qPrintable(label + QStringLiteral("bare repaint (floor)")), percentiles(console->floors),
                  RUNS);
            print(qPrintable(label + QStringLiteral("one appended line")), percentiles(console->appends),
                  RUNS);
            std::printf("%-44s median %.2f\n", qPrintable(label + QStringLiteral("refresh / floor")),
                        percentiles(console->refreshes).median / percentiles(console->floors).median);
        }
        const Percentiles smallRefresh = percentiles(small.refreshes);
        const Percentiles largeRefresh = percentiles(large.refreshes);
        const Percentiles smallAppend = percentiles(small.appends);
        const Percentiles largeAppend = percentiles(large.appends);
        const double refreshRatio = largeRefresh.median / smallRefresh.median;
        const double appendRatio = largeAppend.median / smallAppend.median;
        std::printf("auto-scroll %s: 100,000 / 500 lines: refresh, painted, median %.2f (p95 %.2f); "
                    "appended line median %.2f (p95 %.2f)\n",
                    autoScroll ? "on" : "off", refreshRatio, largeRefresh.p95 / smallRefresh.p95, appendRatio,
                    largeAppend.p95 / smallAppend.p95);
        flat = flat && refreshRatio <= 1.5 && appendRatio <= 1.5;
    }
    return flat;
}

// The view in a window of its own against its own board, the port configured.
bool view(const kvo::vboard::BoardOptions &options)
{
    ViewFixture fixture;
    if (!fixture.setUp(options))
        return false;
    looping(*fixture.project().emvCoSettingsParams());
    auto *emvco = fixture.open<kvo::ui::EmvcoWidget>();
    if (!fixture.show())
        std::printf("view: the window was not exposed\n");
    emvco->findChild<QCheckBox *>(QStringLiteral("autoScrollCheckBox"))->setChecked(true);

    const unsigned int maxLines = unsigned(fixture.project().emvCoSettingsParams()->maxLines);
    RefreshTimer refresh(emvco->findChild<QTimer *>(QStringLiteral("consoleTimer")), emvco, maxLines);
    auto *stop = emvco->findChild<QPushButton *>(QStringLiteral("stopButton"));
    emvco->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    if (!QTest::qWaitFor([stop] { return stop->isEnabled(); }, RUN_TIMEOUT_MS)) {
        std::printf("view: the run did not start\n");
        return false;
    }
    refresh.refreshes.clear();
    LatencyProbe probe;
    probe.start();
    QTest::qWait(30000);
    probe.stop();
    stop->click();
    print("view, 30 s: console refresh, painted", percentiles(refresh.refreshes), refresh.refreshes.size());
    std::printf("view: buffer at most %zu lines (limit %u + 1), %d refreshes over it\n",
                refresh.maxBufferLines, maxLines, refresh.overLimit);
    print("view: GUI event latency", percentiles(probe.samples()), probe.samples().size());
    return refresh.overLimit == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    isolateSettings();
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=false"));
    kvo::model::BoardIdent::instance();

    const bool flat = scale();
    if (argc > 1 && qstrcmp(argv[1], "scale") == 0)
        return flat ? 0 : 1;

    kvo::vboard::BoardOptions options;
    options.engines.emvco.cycle = 60000ms;
    options.engines.emvco.loopLinesPerSecond = LINES_PER_SECOND;
    bool appOk = false;
    {
        AppRunFixture fixture;
        if (!fixture.setUp(options, kvo::hip::PollingConfiguration{}, 64))
            return 1;
        appOk = applicationAlone(fixture);
    }
    const bool viewOk = view(options);
    return flat && appOk && viewOk ? 0 : 1;
}

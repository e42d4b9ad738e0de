// The discovery application and view:
// - a 16-entry report in a shown view whose device table lists 50 and 5,000 devices, the 16 at
//   its bottom (the longest look-up by a search of the rows), painted, the two tables' reports
//   interleaved: the ratio of the two, and of a report to a bare repaint of the view (its floor);
//   the same for 16 new devices;
// - the board reporting a discovery cycle every 50 ms (20 a second) for 10 s: every report it
//   sent must reach the view's side on the GUI thread.

#include "BenchHarness.h"

#include "apps/Discovery.h"
#include "config/assetsbundle.h"
#include "model/BoardIdent.h"
#include "model/CardDetail.h"
#include "ui/views/DiscoveryWidget.h"

#include "support/AppRunFixture.h"
#include "support/RunTimeout.h"

#include "vboard/VirtualBoard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int REPORT_ENTRIES = 16;
constexpr int RUNS = 300;
constexpr std::chrono::milliseconds CYCLE{50};
constexpr std::chrono::seconds STREAM_TIME{10};

kvo::model::CardDetail device(int number)
{
    kvo::model::CardDetail card;
    char id[16];
    std::snprintf(id, sizeof id, "04%08X", unsigned(number));
    card.deviceId = id;
    card.protocol = kvo::model::NfcProtocolType(2 + number % 5);
    card.technology = kvo::model::NfcBaseType(number % 4);
    return card;
}

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

kvo::bench::Figures figures(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
}

// A shown view whose table lists a number of devices; each report is timed with the repaint of
// the view that follows it.
class ListedDevices
{
public:
    explicit ListedDevices(int rows)
        : m_rows(rows)
        , m_next(rows)
    {
        m_window.statusBar()->setObjectName(QStringLiteral("statusBar"));
        m_view = new kvo::ui::DiscoveryWidget(&m_window);
        m_window.setCentralWidget(m_view);
        m_window.resize(900, 700);
        m_window.show();
        if (!QTest::qWaitForWindowExposed(&m_window))
            std::fprintf(stderr, "the window was not exposed\n");
        for (int i = 0; i < rows; ++i)
            m_view->tagDataReceived({device(i)}, false);
        // The first devices reported are the bottom rows now.
        for (int i = 0; i < REPORT_ENTRIES; ++i)
            m_known.push_back(device(i));
    }
    ListedDevices(const ListedDevices &) = delete;
    ListedDevices &operator=(const ListedDevices &) = delete;

    void knownReport()
    {
        known.push_back(timed([this] { m_view->tagDataReceived(m_known, false); }));
    }
    void freshReport()
    {
        std::vector<kvo::model::CardDetail> report;
        for (int i = 0; i < REPORT_ENTRIES; ++i)
            report.push_back(device(m_next++));
        fresh.push_back(timed([&] { m_view->tagDataReceived(report, false); }));
    }
    void bareRepaint()
    {
        floor.push_back(timed([] {}));
    }
    int rows() const { return m_rows; }

    std::vector<double> known; // 16 listed devices
    std::vector<double> fresh; // 16 new ones
    std::vector<double> floor; // a repaint of the unchanged view

private:
    template <typename Report> double timed(const Report &report)
    {
        const auto start = Clock::now();
        report();
        m_window.repaint();
        const double ms = Ms(Clock::now() - start).count();
        QApplication::processEvents(); // what else the event loop has, outside the clock
        return ms;
    }

    const int m_rows;
    int m_next;
    QMainWindow m_window;
    kvo::ui::DiscoveryWidget *m_view = nullptr;
    std::vector<kvo::model::CardDetail> m_known;
};

void print(const char *name, const std::vector<double> &samples)
{
    const kvo::bench::Figures f = figures(samples);
    std::printf("%-48s runs %5zu  median %9.3f ms  p95 %9.3f ms\n", name, samples.size(), f.medianMs,
                f.p95Ms);
}

// The two tables side by side, their reports interleaved, so that a change of the machine's load
// meanwhile weighs on both alike.
int reportTime()
{
    ListedDevices small(50);
    ListedDevices large(5000);
    QApplication::processEvents();
    for (ListedDevices *table : {&small, &large}) {
        table->knownReport(); // warm-up
        table->known.clear();
    }
    for (int run = 0; run < RUNS; ++run) {
        for (ListedDevices *table : {&small, &large}) {
            table->knownReport();
            table->bareRepaint();
            if (run % 10 == 0)
                table->freshReport();
        }
    }
    for (const ListedDevices *table : {&small, &large}) {
        const QString label = QStringLiteral("%1 devices listed: ").arg(table->rows());
        print(qPrintable(label + QStringLiteral("16 listed, painted")), table->known);
        print(qPrintable(label + QStringLiteral("16 new, painted")), table->fresh);
        print(qPrintable(label + QStringLiteral("bare repaint (floor)")), table->floor);
        std::printf("%-48s listed %.2f  new %.2f\n",
                    qPrintable(label + QStringLiteral("report / floor, median:")),
                    figures(table->known).medianMs / figures(table->floor).medianMs,
                    figures(table->fresh).medianMs / figures(table->floor).medianMs);
    }
    const double ratio = figures(large.known).medianMs / figures(small.known).medianMs;
    std::printf("5,000 / 50 devices: 16 listed median %.2f (p95 %.2f); 16 new median %.2f (p95 %.2f)\n",
                ratio, figures(large.known).p95Ms / figures(small.known).p95Ms,
                figures(large.fresh).medianMs / figures(small.fresh).medianMs,
                figures(large.fresh).p95Ms / figures(small.fresh).p95Ms);
    return ratio <= 1.5 ? 0 : 1;
}

int reportStream()
{
    // No polling record: the board polls every technology.
    AppRunFixture fixture;
    if (!fixture.setUp({}, std::nullopt, 200))
        return 1;
    kvo::vboard::VirtualBoard &board = fixture.board();
    auto settings = board.engineSettings();
    settings.discovery.cycle = CYCLE;
    board.setEngineSettings(settings);
    kvo::vboard::VirtualTag tag;
    if (!board.presentTag(tag))
        return 1;

    kvo::apps::Discovery app;
    int received = 0;
    bool started = false;
    bool finished = false;
    QObject receiver;
    QObject::connect(&app, &kvo::apps::Discovery::cardsDetected, &receiver,
                     [&](const std::vector<kvo::model::CardDetail> &, bool) { ++received; });
    QObject::connect(&app, &kvo::apps::Discovery::measurementStarted, &receiver, [&] { started = true; });
    QObject::connect(&app, &kvo::apps::Discovery::measurementFinished, &receiver, [&] { finished = true; });
    app.start();
    if (!QTest::qWaitFor([&] { return started || finished; }, RUN_TIMEOUT_MS) || finished) {
        std::fprintf(stderr, "the discovery run did not start\n");
        return 1;
    }
    board.clearTranscript();
    received = 0;
    QTest::qWait(int(std::chrono::milliseconds(STREAM_TIME).count()));
    app.abort();
    if (!QTest::qWaitFor([&] { return finished; }, RUN_TIMEOUT_MS))
        return 1;
    QCoreApplication::sendPostedEvents();

    int sent = 0;
    for (const auto &entry : board.transcript()) {
        if (!entry.fromHost && entry.frame.size() > 1 &&
            entry.frame[1] == kvo::apps::Discovery::EVT_DISCOVERY_STATUS)
            ++sent;
    }
    // A report the board sent while the stop was on its way is not looked for.
    std::printf("%-48s sent %5d  received %5d  (%.1f a second)\n", "discovery reports over 10 s", sent,
                received, double(received) / double(STREAM_TIME.count()));
    return received >= sent - 1 && sent >= 190 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=false"));
    QApplication application(argc, argv);
    kvo::config::initAssetsBundle();
    kvo::model::BoardIdent::instance();
    const int table = reportTime();
    const int stream = reportStream();
    return table != 0 ? table : stream;
}

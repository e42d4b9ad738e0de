// The discovery application and view:
// - a 16-entry report in a shown view whose device table lists 50 and 5,000 devices, the 16 at
//   its bottom (the longest look-up by a search of the rows), painted: the ratio of the two, and
//   of a report to a bare repaint of the view (its floor); the same for 16 new devices;
// - the board reporting a discovery cycle every 50 ms (20 a second) for 10 s: every report it
//   sent must reach the view's side on the GUI thread.

#include "BenchHarness.h"

#include "apps/Cache.h"
#include "apps/Discovery.h"
#include "config/assetsbundle.h"
#include "hip/RfConfiguration.h"
#include "hip/SystemConfig.h"
#include "model/BoardIdent.h"
#include "model/CardDetail.h"
#include "ui/DiscoveryWidget.h"

#include "support/PluggedBoard.h"

#include "vboard/VirtualBoard.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

constexpr int REPORT_ENTRIES = 16;
constexpr int RUNS = 300;
constexpr std::chrono::milliseconds CYCLE{50};
constexpr std::chrono::seconds STREAM_TIME{10};
constexpr int WAIT_MS = 30000;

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

struct TableFigures
{
    kvo::bench::Figures known; // a report of listed devices
    kvo::bench::Figures fresh; // a report of new ones
    kvo::bench::Figures floor; // a repaint of the unchanged view
};

// Reports into a shown view that lists rows devices, each followed by the repaint of the view.
TableFigures reportsAt(int rows)
{
    QMainWindow window;
    window.statusBar()->setObjectName(QStringLiteral("statusBar"));
    auto *view = new kvo::ui::DiscoveryWidget(&window);
    window.setCentralWidget(view);
    window.resize(900, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not exposed\n");
    for (int i = 0; i < rows; ++i)
        view->tagDataReceived({device(i)}, false);
    QApplication::processEvents();
    // The first devices reported are the bottom rows now.
    std::vector<kvo::model::CardDetail> known;
    for (int i = 0; i < REPORT_ENTRIES; ++i)
        known.push_back(device(i));
    const QString label = QStringLiteral("%1 devices listed: ").arg(rows);
    TableFigures figures;
    figures.known = kvo::bench::measure(qPrintable(label + "16 listed, painted"), RUNS, [&] {
        view->tagDataReceived(known, false);
        window.repaint();
    });
    int next = rows;
    figures.fresh = kvo::bench::measure(qPrintable(label + "16 new, painted"), RUNS / 10, [&] {
        std::vector<kvo::model::CardDetail> fresh;
        for (int i = 0; i < REPORT_ENTRIES; ++i)
            fresh.push_back(device(next++));
        view->tagDataReceived(fresh, false);
        window.repaint();
    });
    figures.floor = kvo::bench::measure(qPrintable(label + "bare repaint (floor)"), RUNS, [&] { window.repaint(); });
    std::printf("%-48s listed %.2f  new %.2f\n", "  report / floor, median:", figures.known.medianMs / figures.floor.medianMs,
                figures.fresh.medianMs / figures.floor.medianMs);
    return figures;
}

int reportTime()
{
    const TableFigures small = reportsAt(50);
    const TableFigures large = reportsAt(5000);
    const double ratio = large.known.medianMs / small.known.medianMs;
    std::printf("5,000 / 50 devices: 16 listed median %.2f (p95 %.2f); 16 new median %.2f (p95 %.2f)\n", ratio,
                large.known.p95Ms / small.known.p95Ms, large.fresh.medianMs / small.fresh.medianMs,
                large.fresh.p95Ms / small.fresh.p95Ms);
    return ratio <= 1.5 ? 0 : 1;
}

int reportStream()
{
    QTemporaryDir dir;
    const QString datPath = dir.filePath(QStringLiteral("NSC_RF_CONFIG.dat"));
    QFile dat(datPath);
    if (!dat.open(QIODevice::WriteOnly))
        return 1;
    dat.write(QByteArray(200, '\x29'));
    dat.close();

    PluggedBoard plugged;
    if (!plugged.plug())
        return 1;
    kvo::vboard::VirtualBoard &board = plugged.board();
    auto settings = board.engineSettings();
    settings.discovery.cycle = CYCLE;
    board.setEngineSettings(settings);
    kvo::vboard::VirtualTag tag;
    if (!board.presentTag(tag))
        return 1;
    auto &cache = *kvo::apps::Cache::instance();
    cache.set(std::pair<QString, QString>(plugged.portName(), QString()));
    cache.set(kvo::hip::RfConfiguration{datPath});
    cache.set(kvo::hip::SystemConfig{1, 3300, 0, 5000000});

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
    if (!QTest::qWaitFor([&] { return started || finished; }, WAIT_MS) || finished) {
        std::fprintf(stderr, "the discovery run did not start\n");
        return 1;
    }
    board.clearTranscript();
    received = 0;
    QTest::qWait(int(std::chrono::milliseconds(STREAM_TIME).count()));
    app.abort();
    if (!QTest::qWaitFor([&] { return finished; }, WAIT_MS))
        return 1;
    QCoreApplication::sendPostedEvents();

    int sent = 0;
    for (const auto &entry : board.transcript()) {
        if (!entry.fromHost && entry.frame.size() > 1 && entry.frame[1] == kvo::apps::Discovery::EVT_DISCOVERY_STATUS)
            ++sent;
    }
    // A report the board sent while the stop was on its way is not looked for.
    std::printf("%-48s sent %5d  received %5d  (%.1f a second)\n", "discovery reports over 10 s", sent, received,
                double(received) / double(STREAM_TIME.count()));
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

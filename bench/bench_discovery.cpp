// The discovery application and view:
// - a 16-entry report taken into a device table that already lists 500 devices, the 16 at its
//   bottom (the longest look-up);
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
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

constexpr int KNOWN_ROWS = 500;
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

int reportTime()
{
    kvo::ui::DiscoveryWidget view(nullptr);
    for (int i = 0; i < KNOWN_ROWS; ++i)
        view.tagDataReceived({device(i)}, false);
    // The first devices reported are the bottom rows now.
    std::vector<kvo::model::CardDetail> report;
    for (int i = 0; i < REPORT_ENTRIES; ++i)
        report.push_back(device(i));
    kvo::bench::measure("16-entry report, 500 devices listed", RUNS, [&] { view.tagDataReceived(report, false); });
    const auto *table = view.findChild<QTableWidget *>(QStringLiteral("deviceTable"));
    if (table->rowCount() != KNOWN_ROWS) {
        std::fprintf(stderr, "known devices were listed again: %d rows\n", table->rowCount());
        return 1;
    }
    return 0;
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

// The RSSI run against the virtual board with its 115200-baud wire model: 30 s of events at
// 10 Hz, each counted as it reaches the GUI thread, against what the board sent.

#include "apps/RssiMeasurement.h"

#include "support/AppRunFixture.h"

#include "vboard/VirtualBoard.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <cstdio>

namespace {

constexpr int RUN_MS = 30000;
constexpr uint8_t RSSI_EVENT = 0xED;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=false"));

    kvo::vboard::BoardOptions options;
    options.wireModel = true;
    AppRunFixture run;
    if (!run.setUp(options)) {
        std::fprintf(stderr, "virtual board: %s\n", qPrintable(run.error()));
        return 1;
    }
    kvo::vboard::VirtualBoard &board = run.board();
    auto settings = board.engineSettings();
    settings.rssi.period = std::chrono::milliseconds(100);
    board.setEngineSettings(settings);

    kvo::apps::RssiMeasurement &app = run.make<kvo::apps::RssiMeasurement>(47, 99);
    int received = 0;
    QObject::connect(&app, &kvo::apps::RssiMeasurement::rssiReceived, &run.view(),
                     [&received] { ++received; });
    if (!run.startAndWaitRunning()) {
        std::fprintf(stderr, "the run did not start: %s\n", qPrintable(run.view().abortTexts.join('\n')));
        return 1;
    }
    board.clearTranscript();
    received = 0;
    QTest::qWait(RUN_MS);
    // The stop ends the board's stream, so every event it sent has come once the run has ended.
    app.abort();
    if (!run.waitEnded())
        return 1;
    int sent = 0;
    for (const auto &entry : board.transcript()) {
        if (!entry.fromHost && entry.frame.size() > 1 && entry.frame[1] == RSSI_EVENT)
            ++sent;
    }
    std::printf("RSSI events in %d s at 10 Hz: sent %d, received %d, lost %d; run ended %s\n", RUN_MS / 1000,
                sent, received, sent - received,
                run.view().abortTexts.isEmpty() ? "cleanly" : "with an abort");
    return sent == received && run.view().abortTexts.isEmpty() ? 0 : 1;
}

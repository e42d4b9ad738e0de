// Reads of the longest NDEF message a tag announces (0xFFFE bytes, some 260 event frames)
// through the NDEF application against the virtual board with its 115200-baud wire model on,
// N runs in a row (default 20; the first argument sets N): how many reads complete, and for each
// the time from the tag's arrival to the message reaching the view against the wire time of the
// frames the board sent meanwhile. Each run plugs a fresh board, starts the application and stops
// it after the read; a run that ends early is counted as failed, with the reason it gave.

#include "apps/NDEFApp.h"
#include "hip/SerialLine.h"
#include "model/IKvoCommandExecutor.h"
#include "model/NdefCommands.h"

#include "support/AppRunFixture.h"

#include "vboard/VirtualBoard.h"

#include "LastDebugLine.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int DEFAULT_RUNS = 20;
// 8N1: ten bit times a byte.
constexpr Ms BYTE_TIME = kvo::serial::lineTime(1);

// Stands in for the view's command bridge: notes the first completed read and when it came.
class ReadCatcher : public kvo::model::commands::IKvoCommandExecutor
{
public:
    std::future<unsigned short> execute(std::unique_ptr<kvo::model::commands::KvoCommand> command) override
    {
        auto future = command->result();
        const std::lock_guard lock(m_mutex);
        if (const auto *read = dynamic_cast<const kvo::model::commands::ndef::NDEFRead *>(command.get());
            read && !m_message) {
            m_message = read->ndefMessage;
            m_time = Clock::now();
        }
        return future;
    }
    std::optional<std::vector<uint8_t>> message() const
    {
        const std::lock_guard lock(m_mutex);
        return m_message;
    }
    Clock::time_point time() const
    {
        const std::lock_guard lock(m_mutex);
        return m_time;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<std::vector<uint8_t>> m_message;
    Clock::time_point m_time;
};

struct Run
{
    bool succeeded = false;
    QString failure;
    Ms time{0};
    Ms wire{0};
};

Run readOnce(const kvo::vboard::VirtualTag &tag, const kvo::bench::LastDebugLine &reason)
{
    Run run;
    AppRunFixture bench;
    kvo::vboard::BoardOptions options;
    options.wireModel = true;
    if (!bench.setUp(options, AppRunFixture::pollingAB())) {
        run.failure = QStringLiteral("no virtual board");
        return run;
    }
    ReadCatcher catcher;
    kvo::apps::NDEFApp app(catcher);
    if (!bench.startAndWaitRunning(app)) {
        run.failure = QStringLiteral("did not start: ") +
                      bench.view().abortTexts.join(QStringLiteral("; ")).simplified();
        std::ignore = bench.waitEnded();
        return run;
    }
    kvo::vboard::VirtualBoard &board = bench.board();
    board.clearTranscript();
    const Clock::time_point presented = Clock::now();
    if (!board.presentTag(tag)) {
        run.failure = QStringLiteral("the tag was refused");
    } else if (!QTest::qWaitFor([&] { return catcher.message() || bench.view().finished(); },
                                RUN_TIMEOUT_MS)) {
        run.failure = QStringLiteral("no read within the wait");
    } else if (!catcher.message()) {
        run.failure = QStringLiteral("the run ended: ") +
                      bench.view().abortTexts.join(QStringLiteral("; ")).simplified() + QStringLiteral(" (") +
                      reason.text() + QLatin1Char(')');
    } else if (*catcher.message() != *tag.ndef) {
        run.failure =
            QStringLiteral("a read of %1 bytes that differ from the tag's").arg(catcher.message()->size());
    } else {
        run.succeeded = true;
        run.time = catcher.time() - presented;
        for (const auto &entry : board.transcript()) {
            if (!entry.fromHost && entry.time <= catcher.time())
                run.wire += BYTE_TIME * static_cast<double>(entry.frame.size());
        }
    }
    app.abort();
    std::ignore = bench.waitEnded();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_RUNS;
    QStandardPaths::setTestModeEnabled(true);
    const kvo::bench::LastDebugLine reason("kvo.apps");

    kvo::vboard::VirtualTag tag;
    tag.ndef = std::vector<uint8_t>(kvo::apps::NDEFApp::MAX_READ_SIZE);
    for (size_t i = 0; i < tag.ndef->size(); ++i)
        (*tag.ndef)[i] = uint8_t(i * 7 + i / 256);

    std::printf("NDEF message of %zu bytes\n", tag.ndef->size());
    std::printf("%4s  %-7s %12s %12s %8s\n", "run", "result", "time ms", "wire ms", "ratio");
    int succeeded = 0;
    std::vector<double> ratios;
    for (int i = 1; i <= runs; ++i) {
        const Run run = readOnce(tag, reason);
        if (!run.succeeded) {
            std::printf("%4d  FAILED  %s\n", i, qPrintable(run.failure));
        } else {
            const double ratio = run.time / run.wire;
            std::printf("%4d  %-7s %12.1f %12.1f %8.3f\n", i, "ok", run.time.count(), run.wire.count(),
                        ratio);
            ++succeeded;
            ratios.push_back(ratio);
        }
        std::fflush(stdout);
    }

    std::printf("reads succeeded             %d of %d\n", succeeded, runs);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("time / wire time            median %.3f x, worst %.3f x (successful runs)\n",
                    ratios[ratios.size() / 2], ratios.back());
    }
    return succeeded == runs ? 0 : 2;
}

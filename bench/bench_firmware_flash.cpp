// Full-image MCU firmware upgrades against the virtual board with its 115200-baud wire model on,
// N runs in a row (default 20; the first argument sets N): how many succeed, and for each the
// time of HipFirmware::doFWUpgrade against the wire time of every frame and answer of that run
// (the floor), with the board's configured port-away delays taken out, and the slowest block
// cycle. Run it on a loaded machine too: a failed upgrade is counted and its reason printed.

#include "hip/BoardUsbIds.h"
#include "hip/HipComm.h"
#include "hip/HipFirmware.h"
#include "hip/SerialLine.h"
#include "hip/fwbundle.h"

#include "vboard/VirtualBoard.h"

#include "LastDebugLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int DEFAULT_RUNS = 20;
// 8N1: ten bit times a byte.
constexpr Ms BYTE_TIME = kvo::serial::lineTime(1);
constexpr std::chrono::milliseconds PORT_AWAY{300};
constexpr uint8_t ERASE = 0x80;
constexpr uint8_t WRITE_BLOCK = 0x81;
constexpr uint8_t TERMINATE = 0x82;

struct Run
{
    bool succeeded = false;
    QString failure;
    Ms total{0};
    Ms floor{0};
    Ms slowestCycle{0};
};

Run upgradeOnce(const QString &registryPath, const kvo::hip::FirmwareImage &image,
                kvo::bench::LastDebugLine &reason)
{
    kvo::vboard::BoardOptions options;
    options.registryDir = registryPath.toStdString();
    options.wireModel = true;
    options.firmwareVersion = "1.4.2";
    options.portAwayDelay = PORT_AWAY;
    kvo::vboard::VirtualBoard board(options);
    Run run;
    std::string error;
    if (!board.plug(&error)) {
        run.failure = QStringLiteral("virtual board: ") + QString::fromStdString(error);
        return run;
    }
    kvo::hip::HipFirmware firmware(
        std::make_unique<kvo::hip::HipComm>(QDir::cleanPath(QString::fromStdString(board.portPath()))));
    board.clearTranscript();
    reason.set({});

    const Clock::time_point start = Clock::now();
    bool flashed = false;
    try {
        flashed = firmware.doFWUpgrade(false, image);
    } catch (const std::exception &e) {
        reason.set(QString::fromUtf8(e.what()));
    }
    run.total = Clock::now() - start - 2 * Ms(PORT_AWAY);
    run.succeeded = flashed && board.firmwareVersion() == "1.5.0";
    if (!run.succeeded)
        run.failure = reason.text().isEmpty() ? QStringLiteral("no reason given") : reason.text();

    // The floor: every byte of every frame on the wire, one direction at a time. A block cycle
    // runs from one block's answer to the next one's, host turnaround included.
    Clock::time_point previousAnswer{};
    uint8_t lastHostCommand = 0;
    for (const auto &entry : board.transcript()) {
        run.floor += BYTE_TIME * static_cast<double>(entry.frame.size());
        if (entry.fromHost) {
            lastHostCommand = entry.frame.at(0);
            continue;
        }
        if (lastHostCommand == WRITE_BLOCK)
            run.slowestCycle = std::max<Ms>(run.slowestCycle, entry.time - previousAnswer);
        if (lastHostCommand == ERASE || lastHostCommand == WRITE_BLOCK || lastHostCommand == TERMINATE)
            previousAnswer = entry.time;
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_RUNS;
    kvo::bench::LastDebugLine reason("kvo.hip");
    QTemporaryDir registry;
    if (!registry.isValid())
        return 1;
    qputenv(kvo::usb::REGISTRY_ENV, QFile::encodeName(registry.path()));

    kvo::hip::initFwBundle();
    const kvo::hip::FirmwareImage image = kvo::hip::HipFirmware::getFWImage(
        kvo::hip::HipFirmware::FW_IMAGE_PATH, kvo::hip::HipFirmware::FW_FIRST_ADDRESS,
        kvo::hip::HipFirmware::FW_END_ADDRESS);
    const Ms blockFloor = BYTE_TIME * double(9 + kvo::hip::HipFirmware::FW_BLOCK_SIZE + 4);
    std::printf("image %zu blocks of %zu bytes; port-away delays (2 x %lld ms) taken out of every time\n",
                image.size(), kvo::hip::HipFirmware::FW_BLOCK_SIZE,
                static_cast<long long>(PORT_AWAY.count()));
    std::printf("%4s  %-7s %12s %12s %8s %16s\n", "run", "result", "time ms", "wire ms", "ratio",
                "slowest block ms");

    int succeeded = 0;
    std::vector<double> ratios;
    Ms slowestCycle{0};
    for (int i = 1; i <= runs; ++i) {
        const Run run = upgradeOnce(registry.path(), image, reason);
        if (!run.succeeded) {
            std::printf("%4d  FAILED  %s\n", i, qPrintable(run.failure));
        } else {
            const double ratio = run.total / run.floor;
            std::printf("%4d  %-7s %12.1f %12.1f %8.3f %16.2f\n", i, "ok", run.total.count(),
                        run.floor.count(), ratio, run.slowestCycle.count());
            ++succeeded;
            ratios.push_back(ratio);
            slowestCycle = std::max(slowestCycle, run.slowestCycle);
        }
        std::fflush(stdout);
    }

    std::printf("upgrades succeeded          %d of %d\n", succeeded, runs);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("time / wire time            median %.3f x, worst %.3f x (successful runs)\n",
                    ratios[ratios.size() / 2], ratios.back());
        std::printf("slowest block cycle         %.2f ms (wire floor %.2f ms)\n", slowestCycle.count(),
                    blockFloor.count());
    }
    qunsetenv(kvo::usb::REGISTRY_ENV);
    return succeeded == runs ? 0 : 2;
}

// Full-image MCU firmware upgrade against the virtual board with its 115200-baud wire model on:
// the time of HipFirmware::doFWUpgrade against the wire time of every frame and answer (the
// floor), with the board's configured port-away delays taken out, and the slowest block cycle.

#include "hip/BoardUsbIds.h"
#include "hip/HipComm.h"
#include "hip/HipFirmware.h"
#include "hip/fwbundle.h"

#include "vboard/VirtualBoard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// 8N1: ten bit times a byte.
constexpr Ms BYTE_TIME{10.0 * 1000.0 / 115200.0};
constexpr std::chrono::milliseconds PORT_AWAY{300};
constexpr uint8_t ERASE = 0x80;
constexpr uint8_t WRITE_BLOCK = 0x81;
constexpr uint8_t TERMINATE = 0x82;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.hip.debug=false"));
    QTemporaryDir registry;
    if (!registry.isValid())
        return 1;
    qputenv(kvo::usb::REGISTRY_ENV, QFile::encodeName(registry.path()));

    kvo::vboard::BoardOptions options;
    options.registryDir = registry.path().toStdString();
    options.wireModel = true;
    options.firmwareVersion = "1.4.2";
    options.portAwayDelay = PORT_AWAY;
    kvo::vboard::VirtualBoard board(options);
    std::string error;
    if (!board.plug(&error)) {
        std::fprintf(stderr, "virtual board: %s\n", error.c_str());
        return 1;
    }

    kvo::hip::initFwBundle();
    const kvo::hip::FirmwareImage image =
        kvo::hip::HipFirmware::getFWImage(kvo::hip::HipFirmware::FW_IMAGE_PATH, kvo::hip::HipFirmware::FW_FIRST_ADDRESS,
                                          kvo::hip::HipFirmware::FW_END_ADDRESS);
    kvo::hip::HipFirmware firmware(
        std::make_unique<kvo::hip::HipComm>(QDir::cleanPath(QString::fromStdString(board.portPath()))));
    board.clearTranscript();

    const Clock::time_point start = Clock::now();
    const bool flashed = firmware.doFWUpgrade(false, image);
    const Ms total = Clock::now() - start;
    if (!flashed || board.firmwareVersion() != "1.5.0") {
        std::fprintf(stderr, "the upgrade failed\n");
        return 1;
    }

    // The floor: every byte of every frame on the wire, one direction at a time. The slowest
    // block cycle runs from one block's answer to the next one's, host turnaround included.
    Ms floor{0};
    Ms slowestCycle{0};
    size_t slowestBlock = 0;
    size_t blocks = 0;
    Clock::time_point previousAnswer{};
    uint8_t lastHostCommand = 0;
    for (const auto &entry : board.transcript()) {
        floor += BYTE_TIME * static_cast<double>(entry.frame.size());
        if (entry.fromHost) {
            lastHostCommand = entry.frame.at(0);
            continue;
        }
        if (lastHostCommand == WRITE_BLOCK) {
            const Ms cycle = entry.time - previousAnswer;
            if (cycle > slowestCycle) {
                slowestCycle = cycle;
                slowestBlock = blocks;
            }
            ++blocks;
        }
        if (lastHostCommand == ERASE || lastHostCommand == WRITE_BLOCK || lastHostCommand == TERMINATE)
            previousAnswer = entry.time;
    }
    const Ms away = 2 * Ms(PORT_AWAY);
    const Ms blockFloor = BYTE_TIME * double(9 + kvo::hip::HipFirmware::FW_BLOCK_SIZE + 4);

    std::printf("image                      %zu blocks of %zu bytes\n", image.size(),
                kvo::hip::HipFirmware::FW_BLOCK_SIZE);
    std::printf("block answers              %zu\n", blocks);
    std::printf("total doFWUpgrade          %10.1f ms\n", total.count());
    std::printf("configured port-away       %10.1f ms (two restarts)\n", away.count());
    std::printf("total less port-away       %10.1f ms\n", (total - away).count());
    std::printf("wire floor                 %10.1f ms\n", floor.count());
    std::printf("ratio to the floor         %10.3f x\n", (total - away) / floor);
    std::printf("slowest block cycle        %10.2f ms (block %zu; wire floor %.2f ms)\n", slowestCycle.count(),
                slowestBlock, blockFloor.count());
    qunsetenv(kvo::usb::REGISTRY_ENV);
    return 0;
}

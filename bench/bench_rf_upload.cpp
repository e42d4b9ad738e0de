// RF configuration upload of the largest DAT file (2044 bytes) against the virtual board with its
// 115200-baud wire model on: the time of HipRFConfigurator::updateRFConfig against the wire time of
// every frame it exchanged (the floor), and the cost of an unchanged configuration, which must be
// the CRC query alone.

#include "apps/HipRFConfigurator.h"
#include "hip/HipComm.h"
#include "hip/SerialLine.h"

#include "vboard/VirtualBoard.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// 8N1: ten bit times a byte.
constexpr Ms BYTE_TIME = kvo::serial::lineTime(1);
// Both loops run from 0 to RUNS inclusive, so each makes 16 uploads; run 0 is a warm-up and is
// dropped, which leaves RUNS measured values.
constexpr int RUNS = 15;
constexpr qsizetype FILE_SIZE = 2044;

// A different file each run, so that every run finds the board's CRC changed.
bool writeDat(const QString &path, int run)
{
    // Byte i is i * 13 + run, truncated to a char, so each run's file differs from the last at
    // every byte except byte 0, which is set the same in every run.
    QByteArray data(FILE_SIZE, '\0');
    for (qsizetype i = 0; i < FILE_SIZE; ++i)
        data[i] = char(i * 13 + run);
    data[0] = char(0x29);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == FILE_SIZE;
}

// Sums one byte time per byte of every frame in the transcript, host and board alike, so a 10-byte
// frame adds ten byte times; the caller must clear the transcript first so only one upload is
// counted.
Ms wireFloor(const kvo::vboard::VirtualBoard &board, size_t *frames)
{
    Ms floor{0};
    *frames = 0;
    for (const auto &entry : board.transcript()) {
        floor += BYTE_TIME * double(entry.frame.size());
        ++*frames;
    }
    return floor;
}

// Takes a copy so the caller's order is kept; with an even count it returns the upper middle
// value, and it needs a non-empty vector.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=false"));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    kvo::vboard::BoardOptions options;
    options.portPath = dir.filePath(QStringLiteral("bench.tty")).toStdString();
    options.wireModel = true;
    kvo::vboard::VirtualBoard board(options);
    std::string error;
    if (!board.plug(&error)) {
        std::fprintf(stderr, "virtual board: %s\n", error.c_str());
        return 1;
    }
    // One connection serves every uploader made below.
    kvo::hip::HipComm comm(QString::fromStdString(board.portPath()));
    const QString path = dir.filePath(QStringLiteral("NSC_RF_CONFIG.dat"));

    std::vector<double> totals, floors, ratios;
    size_t frames = 0;
    for (int run = 0; run <= RUNS; ++run) {
        if (!writeDat(path, run))
            return 1;
        // Clearing here keeps earlier runs' frames out of this run's wire floor.
        board.clearTranscript();
        kvo::apps::HipRFConfigurator uploader(path, comm);
        const Clock::time_point start = Clock::now();
        const kvo::hip::StatusCode status = uploader.updateRFConfig();
        const Ms total = Clock::now() - start;
        // A status that reports success is not enough; the board must also hold all 2044 bytes.
        if (status.fail() || board.rfConfig().size() != size_t(FILE_SIZE)) {
            std::fprintf(stderr, "the upload failed: %s\n", qPrintable(QString(status)));
            return 1;
        }
        // frames is overwritten each run, so the printed count is the last run's.
        const Ms floor = wireFloor(board, &frames);
        if (run == 0)
            continue; // warm-up
        totals.push_back(total.count());
        floors.push_back(floor.count());
        // Dividing two durations gives a plain double, e.g. 300 ms over 250 ms gives 1.2.
        ratios.push_back(total / floor);
    }

    std::vector<double> unchanged;
    Ms queryFloor{0};
    size_t queryFrames = 0;
    // The file is not rewritten here, so the board already holds its CRC and each upload should
    // exchange only the query and its answer: two frames.
    for (int run = 0; run <= RUNS; ++run) {
        board.clearTranscript();
        kvo::apps::HipRFConfigurator uploader(path, comm);
        const Clock::time_point start = Clock::now();
        const kvo::hip::StatusCode status = uploader.updateRFConfig();
        const Ms total = Clock::now() - start;
        // As with frames above, the printed query floor is the last run's.
        queryFloor = wireFloor(board, &queryFrames);
        if (status.fail() || queryFrames != 2) {
            std::fprintf(stderr, "an unchanged configuration exchanged %zu frames\n", queryFrames);
            return 1;
        }
        if (run > 0)
            unchanged.push_back(total.count());
    }

    std::printf("file                          %lld bytes, %zu frames on the wire\n",
                static_cast<long long>(FILE_SIZE), frames);
    std::printf("upload, median of %d          %10.2f ms\n", RUNS, median(totals));
    std::printf("wire floor                    %10.2f ms\n", median(floors));
    std::printf("ratio to the floor, median    %10.3f x (worst %.3f x)\n", median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("unchanged, median of %d       %10.2f ms (%zu frames, wire floor %.2f ms)\n", RUNS,
                median(unchanged), queryFrames, queryFloor.count());
    return 0;
}

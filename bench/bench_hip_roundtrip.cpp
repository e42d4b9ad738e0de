// Round trip of one small HIP command against the virtual board (wire model off): through
// HipComm, and through a bare blocking read/write loop on the same pty as the floor. The two take
// turns block by block, so that a change of the machine's load falls on both alike.

#include "BenchHarness.h"

#include "hip/HipComm.h"

#include "vboard/VirtualBoard.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr int BLOCKS = 20;
constexpr int BLOCK_RUNS = 100;
const std::vector<uint8_t> COMMAND{0xA2, 0x00}; // firmware version: a small command with a small reply

using Clock = std::chrono::steady_clock;

// Reads exactly count bytes, blocking.
void readAll(int fd, uint8_t *buffer, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::read(fd, buffer, count);
        if (n <= 0)
            throw std::runtime_error("pty read failed");
        buffer += n;
        count -= static_cast<size_t>(n);
    }
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One block of the floor: the port is opened for it and closed after it, as the link's is.
void bareBlock(const std::string &portPath, std::vector<double> &samples)
{
    const int fd = ::open(portPath.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        throw std::runtime_error("cannot open " + portPath);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    const uint8_t frame[] = {0xA2, 0x01, 0x00};
    uint8_t body[256];
    for (int run = 0; run < BLOCK_RUNS; ++run) {
        const auto start = Clock::now();
        if (::write(fd, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame))
            throw std::runtime_error("pty write failed");
        uint8_t length = 0;
        readAll(fd, &length, 1);
        readAll(fd, body, length == 0 ? 256 : length);
        samples.push_back(msSince(start));
    }
    ::close(fd);
}

void linkBlock(const std::string &portPath, std::vector<double> &samples)
{
    kvo::hip::HipComm comm(QString::fromStdString(portPath));
    for (int run = 0; run < BLOCK_RUNS; ++run) {
        const auto start = Clock::now();
        if (comm.hipCommand(COMMAND, 500, false).empty())
            throw std::runtime_error("no reply");
        // The log lines queue up on this thread's event loop; take them as the GUI would.
        QCoreApplication::processEvents();
        samples.push_back(msSince(start));
    }
}

kvo::bench::Figures print(const char *name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const kvo::bench::Figures figures{samples[samples.size() / 2],
                                      samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
    std::printf("%-48s runs %5zu  median %9.3f ms  p95 %9.3f ms\n", name, samples.size(), figures.medianMs,
                figures.p95Ms);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.hip.debug=false"));
    QTemporaryDir dir;
    kvo::vboard::BoardOptions options;
    options.portPath = dir.filePath(QStringLiteral("bench.tty")).toStdString();
    kvo::vboard::VirtualBoard board(options);
    std::string error;
    if (!board.plug(&error)) {
        std::fprintf(stderr, "virtual board: %s\n", error.c_str());
        return 1;
    }

    // One block of each first, not counted: the first use of the port and of the link's thread.
    std::vector<double> warmUp;
    bareBlock(board.portPath(), warmUp);
    linkBlock(board.portPath(), warmUp);

    std::vector<double> floorSamples;
    std::vector<double> linkSamples;
    for (int block = 0; block < BLOCKS; ++block) {
        // Alternating which goes first keeps a trend within a pair of blocks off either side.
        if (block % 2 == 0) {
            bareBlock(board.portPath(), floorSamples);
            linkBlock(board.portPath(), linkSamples);
        } else {
            linkBlock(board.portPath(), linkSamples);
            bareBlock(board.portPath(), floorSamples);
        }
    }
    const kvo::bench::Figures floor = print("bare blocking read/write on the pty (floor)", floorSamples);
    const kvo::bench::Figures link = print("HipComm::hipCommand", linkSamples);
    std::printf("link / floor: median %.2fx, p95 %.2fx; above the floor: median %.3f ms, p95 %.3f ms\n",
                link.medianMs / floor.medianMs, link.p95Ms / floor.p95Ms, link.medianMs - floor.medianMs,
                link.p95Ms - floor.p95Ms);
    return 0;
}

// Round trip of one small HIP command against the virtual board (wire model off): through
// HipComm, and through a bare blocking read/write loop on the same pty as the floor.

#include "BenchHarness.h"

#include "hip/HipComm.h"

#include "vboard/VirtualBoard.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int RUNS = 2000;
const std::vector<uint8_t> COMMAND{0xA2, 0x00}; // firmware version: a small command with a small reply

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

kvo::bench::Figures bareLoop(const std::string &portPath)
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
    const auto figures = kvo::bench::measure("bare blocking read/write on the pty", RUNS, [&] {
        if (::write(fd, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame))
            throw std::runtime_error("pty write failed");
        uint8_t length = 0;
        readAll(fd, &length, 1);
        readAll(fd, body, length == 0 ? 256 : length);
    });
    ::close(fd);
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

    const kvo::bench::Figures floor = bareLoop(board.portPath());

    kvo::bench::Figures link;
    {
        kvo::hip::HipComm comm(QString::fromStdString(board.portPath()));
        link = kvo::bench::measure("HipComm::hipCommand", RUNS, [&] {
            if (comm.hipCommand(COMMAND, 500, false).empty())
                throw std::runtime_error("no reply");
            // The log lines queue up on this thread's event loop; take them as the GUI would.
            QCoreApplication::processEvents();
        });
    }
    std::printf("p95 above the floor: %.3f ms (median %.3f ms)\n", link.p95Ms - floor.p95Ms,
                link.medianMs - floor.medianMs);
    return 0;
}

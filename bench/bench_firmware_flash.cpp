// Full-image MCU firmware upgrades against the virtual board with its 115200-baud wire model on,
// N runs in a row (default 20; a number argument sets N): how many succeed, and for each the
// time of HipFirmware::doFWUpgrade against the wire time of every frame and answer of that run
// (the floor), with the board's configured port-away delays taken out, and the slowest block
// cycle. Run it on a loaded machine too: a failed upgrade is counted and its reason printed.
//
// --board-process runs the board as a process of its own (kvo-vboard), as a real board is a
// device of its own, instead of on a thread of this process. Either way each run also says which
// end was late: how long after the host's port thread wrote a block the board's thread read it,
// how long the board's thread wrote its answer after the answer's wire time, and how long after
// that the host took the answer; for a failed block it prints that block's times.
//
// --lost-answer makes the board lose the answer to a block near the image's end in every run: a
// run is good when the upgrade fails at that block, and it prints how long after the block left
// the host's port thread the host gave up (the block's line time plus its 100 ms time-out).

#include "hip/BoardUsbIds.h"
#include "hip/CommNotifier.h"
#include "hip/HipComm.h"
#include "hip/HipFirmware.h"
#include "hip/SerialLine.h"
#include "hip/fwbundle.h"

#include "vboard/LocalSocket.h"
#include "vboard/VirtualBoard.h"

#include "BenchHarness.h"
#include "LastDebugLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int DEFAULT_RUNS = 20;
// 8N1: ten bit times a byte.
constexpr Ms BYTE_TIME = kvo::serial::lineTime(1);
constexpr std::chrono::milliseconds PORT_AWAY{300};
constexpr std::chrono::milliseconds BLOCK_ANSWER_TIMEOUT{100};
constexpr std::size_t BLOCK_FRAME_BYTES = 9 + kvo::hip::HipFirmware::FW_BLOCK_SIZE;
constexpr uint8_t ERASE = 0x80;
constexpr uint8_t WRITE_BLOCK = 0x81;
constexpr uint8_t TERMINATE = 0x82;
constexpr auto BOARD_START_LIMIT = std::chrono::seconds(10);

// A frame of the board's transcript, its times on this machine's steady clock.
struct Frame
{
    Clock::time_point time;    // whole on the wire, as the board's wire model has it
    Clock::time_point handled; // when the board's thread read it from the port or wrote it there
    bool fromHost = false;
    std::vector<uint8_t> bytes;
    std::string note;
};

// One board for one run: on a thread of this process, or a process of its own.
class Board
{
public:
    virtual ~Board() = default;
    virtual QString portPath() const = 0;
    virtual std::string firmwareVersion() = 0;
    virtual std::vector<Frame> transcript() = 0;
    virtual void clearTranscript() = 0;
    virtual void loseBlock(int index) = 0;
};

class ThreadBoard : public Board
{
public:
    explicit ThreadBoard(const QString &registryPath)
        : m_board(options(registryPath))
    {}
    bool plug(QString *error)
    {
        std::string reason;
        if (m_board.plug(&reason))
            return true;
        *error = QString::fromStdString(reason);
        return false;
    }
    QString portPath() const override { return QString::fromStdString(m_board.portPath()); }
    std::string firmwareVersion() override { return m_board.firmwareVersion(); }
    std::vector<Frame> transcript() override
    {
        std::vector<Frame> frames;
        for (const auto &entry : m_board.transcript())
            frames.push_back({entry.time, entry.handled, entry.fromHost, entry.frame, entry.note});
        return frames;
    }
    void clearTranscript() override { m_board.clearTranscript(); }
    void loseBlock(int index) override { m_board.loseBlock(index); }

private:
    static kvo::vboard::BoardOptions options(const QString &registryPath)
    {
        kvo::vboard::BoardOptions options;
        options.registryDir = registryPath.toStdString();
        options.wireModel = true;
        options.firmwareVersion = "1.4.2";
        options.portAwayDelay = PORT_AWAY;
        return options;
    }

    kvo::vboard::VirtualBoard m_board;
};

// kvo-vboard, started for the run and asked through its control socket.
class ProcessBoard : public Board
{
public:
    ProcessBoard(const QString &registryPath, const QString &name)
        : m_registry(registryPath)
        , m_name(name)
    {}
    ~ProcessBoard() override
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool start(QString *error)
    {
        QFile scenario(m_registry + QLatin1Char('/') + m_name + QStringLiteral(".scenario.json"));
        if (!scenario.open(QIODevice::WriteOnly) ||
            scenario.write(QStringLiteral("{\"portAwayDelayMs\": %1}").arg(PORT_AWAY.count()).toUtf8()) < 0) {
            *error = QStringLiteral("cannot write ") + scenario.fileName();
            return false;
        }
        scenario.close();
        m_process.setProgram(QStringLiteral(KVO_VBOARD_PATH));
        m_process.setArguments({QStringLiteral("--registry"), m_registry, QStringLiteral("--name"), m_name,
                                QStringLiteral("--scenario"), scenario.fileName(),
                                QStringLiteral("--wire-model"), QStringLiteral("--fw-version"),
                                QStringLiteral("1.4.2")});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        const auto limit = Clock::now() + BOARD_START_LIMIT;
        QByteArray output;
        while (!output.contains("kvo-vboard") && Clock::now() < limit &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            output += m_process.readAll();
        }
        if (!output.contains("kvo-vboard " + m_name.toUtf8())) {
            *error = QStringLiteral("kvo-vboard did not come up: ") + QString::fromUtf8(output).trimmed();
            return false;
        }
        return true;
    }
    QString portPath() const override
    {
        return m_registry + QLatin1Char('/') + m_name + QStringLiteral(".tty");
    }
    std::string firmwareVersion() override
    {
        return request({{"command", "status"}}).value("firmwareVersion", std::string());
    }
    std::vector<Frame> transcript() override
    {
        const nlohmann::json reply = request({{"command", "transcript"}});
        const double epochMs = reply.value("epochClockMs", 0.0);
        const auto clockTime = [epochMs](double ms) {
            return Clock::time_point(std::chrono::duration_cast<Clock::duration>(Ms(epochMs + ms)));
        };
        std::vector<Frame> frames;
        for (const nlohmann::json &entry : reply.value("entries", nlohmann::json::array())) {
            Frame frame;
            frame.time = clockTime(entry.value("timeMs", 0.0));
            frame.handled = clockTime(entry.value("handledMs", 0.0));
            frame.fromHost = entry.value("from", std::string()) == "host";
            for (const QString &byte : QString::fromStdString(entry.value("frame", std::string()))
                                           .split(QLatin1Char(' '), Qt::SkipEmptyParts))
                frame.bytes.push_back(static_cast<uint8_t>(byte.toUInt(nullptr, 16)));
            frame.note = entry.value("note", std::string());
            frames.push_back(std::move(frame));
        }
        return frames;
    }
    void clearTranscript() override { request({{"command", "clearTranscript"}}); }
    void loseBlock(int index) override { request({{"command", "loseBlock"}, {"index", index}}); }

private:
    nlohmann::json request(const nlohmann::json &request) const
    {
        namespace local = kvo::vboard::localsocket;
        sockaddr_un address{};
        const std::string socketPath =
            (m_registry + QLatin1Char('/') + m_name).toStdString() + kvo::usb::CONTROL_SOCKET_SUFFIX;
        if (!local::makeAddress(socketPath, address))
            return {};
        const int fd = local::connectTo(address);
        if (fd < 0)
            return {};
        std::string reply;
        if (local::sendAll(fd, request.dump() + '\n')) {
            char buffer[65536];
            ssize_t count = 0;
            while (reply.find('\n') == std::string::npos &&
                   (count = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                reply.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(fd);
        return nlohmann::json::parse(reply, nullptr, false);
    }

    QString m_registry;
    QString m_name;
    QProcess m_process;
};

// When the host's port thread wrote each block and when a reader took its answer, on this
// machine's steady clock to the millisecond: the notifier's lines carry the time they were made,
// on the port's thread as a block goes out, on the reading thread as it takes the bytes.
class HostTimes
{
public:
    explicit HostTimes(std::size_t blocks)
        : m_written(blocks)
        , m_taken(blocks)
    {
        QObject::connect(kvo::hip::CommNotifier::getNotifier(), &kvo::hip::CommNotifier::logDataReceived,
                         &m_context,
                         [this](const QTime &time, const QString &source, const QString &data,
                                qulonglong count) { note(time, source, data, count); });
    }
    void clear()
    {
        std::fill(m_written.begin(), m_written.end(), std::nullopt);
        std::fill(m_taken.begin(), m_taken.end(), std::nullopt);
        m_last.reset();
        m_anchorTime = QTime::currentTime();
        m_anchor = Clock::now();
    }
    // The lines wait for this thread's event loop.
    static void collect() { QCoreApplication::sendPostedEvents(); }
    std::optional<Clock::time_point> written(std::size_t block) const
    {
        return block < m_written.size() ? m_written[block] : std::nullopt;
    }
    std::optional<Clock::time_point> taken(std::size_t block) const
    {
        return block < m_taken.size() ? m_taken[block] : std::nullopt;
    }

private:
    void note(const QTime &time, const QString &source, const QString &data, qulonglong count)
    {
        constexpr int DAY_MS = 24 * 3600 * 1000;
        const Clock::time_point at =
            m_anchor + std::chrono::milliseconds((m_anchorTime.msecsTo(time) + DAY_MS + DAY_MS / 2) % DAY_MS -
                                                 DAY_MS / 2);
        if (source.endsWith(QLatin1String("-TX"))) {
            // "0x 81 87 00 HH LL ...": a block write and its index.
            m_last.reset();
            if (data.startsWith(QLatin1String("0x 81 ")) && data.size() > 17) {
                const std::size_t block =
                    data.mid(12, 2).toUInt(nullptr, 16) * 256 + data.mid(15, 2).toUInt(nullptr, 16);
                if (block < m_written.size()) {
                    m_written[block] = at;
                    m_last = block;
                }
            }
        } else if (m_last && count > 0 && !m_taken[*m_last]) {
            m_taken[*m_last] = at;
        }
    }

    QObject m_context;
    std::vector<std::optional<Clock::time_point>> m_written;
    std::vector<std::optional<Clock::time_point>> m_taken;
    std::optional<std::size_t> m_last;
    QTime m_anchorTime;
    Clock::time_point m_anchor;
};

struct Run
{
    bool succeeded = false;
    QString failure;
    Ms total{0};
    Ms floor{0};
    Ms slowestCycle{0};
    // How late each end was, worst block of the run.
    Ms boardReadLate{0};      // the board's thread read a block after the host's port thread wrote it
    Ms boardWriteLate{0};     // the board's thread wrote an answer after its wire time
    Ms hostTakeLate{0};       // the host took an answer after the board's thread wrote it
    QString failedBlock;      // the failed block's times
    std::optional<Ms> gaveUp; // after the failed block left the host's port thread
};

QString since(Clock::time_point origin, std::optional<Clock::time_point> time)
{
    return time ? QString::number(Ms(*time - origin).count(), 'f', 1) : QStringLiteral("-");
}

Run upgradeOnce(Board &board, const kvo::hip::FirmwareImage &image, kvo::bench::LastDebugLine &reason,
                HostTimes &host, int lostBlock)
{
    Run run;
    kvo::hip::HipFirmware firmware(std::make_unique<kvo::hip::HipComm>(QDir::cleanPath(board.portPath())));
    board.clearTranscript();
    if (lostBlock >= 0)
        board.loseBlock(lostBlock);
    host.clear();
    reason.set({});

    const Clock::time_point start = Clock::now();
    bool flashed = false;
    try {
        flashed = firmware.doFWUpgrade(false, image);
    } catch (const std::exception &e) {
        reason.set(QString::fromUtf8(e.what()));
    }
    const Clock::time_point end = Clock::now();
    HostTimes::collect();
    run.total = end - start - 2 * Ms(PORT_AWAY);
    run.failure = flashed                   ? QString()
                  : reason.text().isEmpty() ? QStringLiteral("no reason given")
                                            : reason.text();
    run.succeeded = lostBlock >= 0
                        ? run.failure.contains(QStringLiteral("block %1 answered with 0 of 4").arg(lostBlock))
                        : flashed && board.firmwareVersion() == "1.5.0";

    // The floor: every byte of every frame on the wire, one direction at a time. A block cycle
    // runs from one block's answer to the next one's, host turnaround included.
    Clock::time_point previousAnswer{};
    uint8_t lastHostCommand = 0;
    std::optional<std::size_t> block;
    std::map<std::size_t, std::pair<const Frame *, const Frame *>> blockFrames; // the block, its answer
    const std::vector<Frame> transcript = board.transcript();
    for (const Frame &frame : transcript) {
        run.floor += BYTE_TIME * static_cast<double>(frame.bytes.size());
        if (frame.fromHost) {
            lastHostCommand = frame.bytes.at(0);
            block.reset();
            if (lastHostCommand == WRITE_BLOCK && frame.bytes.size() > 4) {
                block = std::size_t(frame.bytes[3]) * 256 + frame.bytes[4];
                blockFrames[*block].first = &frame;
                if (const auto written = host.written(*block))
                    run.boardReadLate = std::max<Ms>(run.boardReadLate, frame.handled - *written);
            }
            continue;
        }
        run.boardWriteLate = std::max<Ms>(run.boardWriteLate, frame.handled - frame.time);
        if (lastHostCommand == WRITE_BLOCK) {
            run.slowestCycle = std::max<Ms>(run.slowestCycle, frame.time - previousAnswer);
            if (block) {
                blockFrames[*block].second = &frame;
                if (const auto taken = host.taken(*block))
                    run.hostTakeLate = std::max<Ms>(run.hostTakeLate, *taken - frame.handled);
            }
        }
        if (lastHostCommand == ERASE || lastHostCommand == WRITE_BLOCK || lastHostCommand == TERMINATE)
            previousAnswer = frame.time;
    }

    // A failed block, from its host write on: when the board read it, had it whole, answered on the
    // wire and wrote the answer, when the host took it and when the host gave up.
    static const QRegularExpression FAILED_BLOCK(QStringLiteral("block (\\d+) answered"));
    if (const QRegularExpressionMatch match = FAILED_BLOCK.match(run.failure); match.hasMatch()) {
        const std::size_t failed = match.captured(1).toULong();
        const auto written = host.written(failed);
        const auto frames = blockFrames.find(failed);
        const Frame *in = frames != blockFrames.end() ? frames->second.first : nullptr;
        const Frame *out = frames != blockFrames.end() ? frames->second.second : nullptr;
        const auto optional = [](const Frame *frame, Clock::time_point Frame::*member) {
            return frame ? std::optional<Clock::time_point>(frame->*member) : std::nullopt;
        };
        if (written)
            run.gaveUp = end - *written;
        // Without the host's line for the block, the times count from when the board read it.
        const std::optional<Clock::time_point> origin = written ? written : optional(in, &Frame::handled);
        if (origin) {
            const Ms deadline = Ms(kvo::serial::lineTime(BLOCK_FRAME_BYTES)) + Ms(BLOCK_ANSWER_TIMEOUT);
            run.failedBlock =
                QStringLiteral("block %1, ms after %2: board read %3, board had it "
                               "%4, answer on the wire %5, answer written %6, host took it %7, host gave up "
                               "by %8 (line + time-out: %9)")
                    .arg(failed)
                    .arg(written ? QStringLiteral("the host's port thread wrote it")
                                 : QStringLiteral("the board read it (the host's line for it is missing)"),
                         since(*origin, optional(in, &Frame::handled)),
                         since(*origin, optional(in, &Frame::time)),
                         since(*origin, optional(out, &Frame::time)),
                         since(*origin, optional(out, &Frame::handled)), since(*origin, host.taken(failed)),
                         since(*origin, end))
                    .arg(deadline.count(), 0, 'f', 1);
        } else {
            run.failedBlock =
                QStringLiteral("block %1: the host's line for it is missing and the board never read it")
                    .arg(failed);
        }
    }
    return run;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = DEFAULT_RUNS;
    bool boardProcess = false;
    bool lostAnswer = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--board-process")
            boardProcess = true;
        else if (std::string(argv[i]) == "--lost-answer")
            lostAnswer = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    kvo::bench::LastDebugLine reason("kvo.hip");
    QTemporaryDir registry;
    if (!registry.isValid())
        return 1;
    qputenv(kvo::usb::REGISTRY_ENV, QFile::encodeName(registry.path()));

    kvo::hip::initFwBundle();
    const kvo::hip::FirmwareImage image = kvo::hip::HipFirmware::getFWImage(
        kvo::hip::HipFirmware::FW_IMAGE_PATH, kvo::hip::HipFirmware::FW_FIRST_ADDRESS,
        kvo::hip::HipFirmware::FW_END_ADDRESS);
    HostTimes host(image.size());
    const int lostBlock = lostAnswer ? static_cast<int>(image.size()) - 3 : -1; // none
    const Ms blockFloor = BYTE_TIME * double(BLOCK_FRAME_BYTES + 4);
    std::printf("image %zu blocks of %zu bytes; board %s; port-away delays (2 x %lld ms) taken out of every "
                "time; load average %.1f\n",
                image.size(), kvo::hip::HipFirmware::FW_BLOCK_SIZE,
                boardProcess ? "in a process of its own" : "on a thread of this process",
                static_cast<long long>(PORT_AWAY.count()), loadAverage());
    std::printf("late: worst block of the run, ms: board read after the host wrote / board wrote after the "
                "wire time / host took after the board wrote\n");
    std::printf("%4s  %-7s %10s %10s %7s %9s %22s %6s\n", "run", "result", "time ms", "wire ms", "ratio",
                "slowest", "late board/board/host", "load");

    int succeeded = 0;
    std::vector<double> ratios;
    Ms slowestCycle{0};
    Ms worstBoard{0};
    Ms worstHost{0};
    std::vector<double> gaveUp;
    for (int i = 1; i <= runs; ++i) {
        Run run;
        std::unique_ptr<Board> board;
        QString error;
        if (boardProcess) {
            auto process = std::make_unique<ProcessBoard>(registry.path(), QStringLiteral("flash%1").arg(i));
            if (process->start(&error))
                board = std::move(process);
        } else {
            auto thread = std::make_unique<ThreadBoard>(registry.path());
            if (thread->plug(&error))
                board = std::move(thread);
        }
        if (!board)
            run.failure = QStringLiteral("virtual board: ") + error;
        else
            run = upgradeOnce(*board, image, reason, host, lostBlock);
        board.reset();

        const QString late = QStringLiteral("%1/%2/%3")
                                 .arg(run.boardReadLate.count(), 0, 'f', 1)
                                 .arg(run.boardWriteLate.count(), 0, 'f', 1)
                                 .arg(run.hostTakeLate.count(), 0, 'f', 1);
        worstBoard = std::max({worstBoard, run.boardReadLate, run.boardWriteLate});
        worstHost = std::max(worstHost, run.hostTakeLate);
        if (lostBlock >= 0 && run.succeeded) {
            std::printf("%4d  %-7s gave up %.1f ms after the lost block left the port %22s %6.1f\n", i, "ok",
                        run.gaveUp.value_or(Ms(-1)).count(), qPrintable(late), loadAverage());
            ++succeeded;
            if (run.gaveUp)
                gaveUp.push_back(run.gaveUp->count());
        } else if (!run.succeeded) {
            std::printf("%4d  FAILED  %s  (late %s, load %.1f)\n", i, qPrintable(run.failure),
                        qPrintable(late), loadAverage());
            if (!run.failedBlock.isEmpty())
                std::printf("      %s\n", qPrintable(run.failedBlock));
        } else {
            const double ratio = run.total / run.floor;
            std::printf("%4d  %-7s %10.1f %10.1f %7.3f %9.2f %22s %6.1f\n", i, "ok", run.total.count(),
                        run.floor.count(), ratio, run.slowestCycle.count(), qPrintable(late), loadAverage());
            ++succeeded;
            ratios.push_back(ratio);
            slowestCycle = std::max(slowestCycle, run.slowestCycle);
        }
        std::fflush(stdout);
    }

    std::printf(lostBlock >= 0 ? "failed at the lost block     %d of %d\n"
                               : "upgrades succeeded          %d of %d\n",
                succeeded, runs);
    if (!gaveUp.empty()) {
        std::printf("gave up after the lost block left the port: median %.1f ms, max %.1f ms (its line time "
                    "%.1f ms + time-out %lld ms)\n",
                    kvo::bench::median(gaveUp), *std::max_element(gaveUp.begin(), gaveUp.end()),
                    Ms(kvo::serial::lineTime(BLOCK_FRAME_BYTES)).count(),
                    static_cast<long long>(BLOCK_ANSWER_TIMEOUT.count()));
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("time / wire time            median %.3f x, worst %.3f x (successful runs)\n",
                    ratios[ratios.size() / 2], ratios.back());
        std::printf("slowest block cycle         %.2f ms (wire floor %.2f ms)\n", slowestCycle.count(),
                    blockFloor.count());
    }
    std::printf("latest end, any block       board %.1f ms, host %.1f ms; load average at the end %.1f\n",
                worstBoard.count(), worstHost.count(), loadAverage());
    qunsetenv(kvo::usb::REGISTRY_ENV);
    return succeeded == runs ? 0 : 2;
}

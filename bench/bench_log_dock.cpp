// Board-link traffic into the log dock: 10,000 frames from two worker threads through the transport's
// notifier into the main window's log, from the first frame sent to the last one listed, with the
// resident memory and the heap in use after each round, all past the row limit. Runs with empty
// settings and the log dock shown; on a display or with QT_QPA_PLATFORM=offscreen.
// Usage: bench_log_dock [rounds]

#include "BenchHarness.h"

#include "app/MainWindow.h"
#include "app/startup.h"
#include "config/settingskeys.h"
#include "hip/CommNotifier.h"

#include <QApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

constexpr int FRAMES = 10000; // per round, half from each thread
constexpr int DEFAULT_RUNS = 10;

// A frame as the transport reports one: a command of 12 bytes.
void sendFrames(const QString &source, int count)
{
    kvo::hip::CommNotifier *notifier = kvo::hip::CommNotifier::getNotifier();
    for (int i = 0; i < count; ++i) {
        const QString data = QStringLiteral("0x 0C B0 00 %1 %2 00 01 02 03 04 05 06 ")
                                 .arg(QString::number(i / 256, 16).rightJustified(2, QLatin1Char('0')).toUpper(),
                                      QString::number(i % 256, 16).rightJustified(2, QLatin1Char('0')).toUpper());
        notifier->logMessage(QTime::currentTime(), source, data, 12);
    }
}

// A thread that lives for the whole run, as a port's thread does, and sends one round of frames
// each time it is started.
class Sender
{
public:
    explicit Sender(const QString &source)
        : m_source(source)
        , m_thread([this] { run(); })
    {}
    ~Sender()
    {
        m_stop = true;
        m_go.release();
        m_thread.join();
    }
    Sender(const Sender &) = delete;
    Sender &operator=(const Sender &) = delete;

    void startRound() { m_go.release(); }

private:
    void run()
    {
        for (;;) {
            m_go.acquire();
            if (m_stop)
                return;
            sendFrames(m_source, FRAMES / 2);
        }
    }

    const QString m_source;
    std::binary_semaphore m_go{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread; // last: runs once the members above exist
};

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication::setOrganizationName(QStringLiteral("kvo-bench"));
    const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : DEFAULT_RUNS;
    int appArgc = 1; // the window parses the command line
    QApplication app(appArgc, argv);
    app.setProperty("TARSOLA_POLLER_NAMEPROP", QStringLiteral("KVO716K"));
    QSettings().setValue(kvo::config::LOG_SHOW_WINDOW, true);
    kvo::ui::MainWindow *window = kvo::ui::startMainWindow();

    // Counts the lines after the window has handled them: connected after the window's slot.
    long long handled = 0;
    long long target = 0;
    QEventLoop loop;
    QObject::connect(kvo::hip::CommNotifier::getNotifier(), &kvo::hip::CommNotifier::logDataReceived, &loop,
                     [&] {
                         if (++handled == target)
                             loop.quit();
                     });

    std::vector<long> resident;
    std::vector<long> heap; // bytes the program holds, without what the allocator keeps for reuse
    Sender port(QStringLiteral("ttyACM0-TX"));
    Sender reader(QStringLiteral("ttyACM0-RX"));
    const auto round = [&] {
        target = handled + FRAMES;
        port.startRound();
        reader.startRound();
        loop.exec(); // until the last frame of both is handled
        resident.push_back(kvo::bench::residentKb());
        heap.push_back(static_cast<long>(mallinfo2().uordblks / 1024));
    };
    kvo::bench::measure("10,000 frames from two threads into the log", runs, round);

    std::printf("resident memory after each round (kB):");
    for (long kb : resident)
        std::printf(" %ld", kb);
    std::printf("\ngrowth from the second round to the last: %ld kB\n", resident.back() - resident.at(1));
    std::printf("heap in use after each round (kB):");
    for (long kb : heap)
        std::printf(" %ld", kb);
    std::printf("\ngrowth from the second round to the last: %ld kB\n", heap.back() - heap.at(1));

    delete window;
    return 0;
}

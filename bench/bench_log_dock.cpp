// Board-link traffic into the log dock: bursts of 100,000 frames from two worker threads through
// the transport's notifier into the main window's log, timed from the first frame sent until the
// log has painted the last one, with the resident memory and the heap in use after each burst.
// Its floor, measured in the same run: the lines the log keeps prepended on the window's thread
// and painted. Runs with empty settings and the log dock shown; on a display or with
// QT_QPA_PLATFORM=offscreen.
// Usage: bench_log_dock [bursts]

#include "BenchHarness.h"

#include "app/LogModel.h"
#include "app/MainWindow.h"
#include "app/startup.h"
#include "config/settingskeys.h"
#include "hip/CommNotifier.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QListView>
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

constexpr int FRAMES = 100000; // per burst, half from each thread
constexpr int DEFAULT_BURSTS = 5;
const QString LAST_FRAME = QStringLiteral("bench-END");

// The data text of a command of 12 bytes whose bytes 3 and 4 carry i.
QString frameData(int i)
{
    return QStringLiteral("0x 0C B0 00 %1 %2 00 01 02 03 04 05 06 ")
        .arg(QString::number(i / 256 % 256, 16).rightJustified(2, QLatin1Char('0')).toUpper(),
             QString::number(i % 256, 16).rightJustified(2, QLatin1Char('0')).toUpper());
}

void sendFrames(const QString &source, int count)
{
    kvo::hip::CommNotifier *notifier = kvo::hip::CommNotifier::getNotifier();
    for (int i = 0; i < count; ++i)
        notifier->logMessage(QTime::currentTime(), source, frameData(i), 12);
}

// A thread that lives for the whole run, as a port's thread does, and sends one burst of frames
// each time it is started.
class Sender
{
public:
    Sender(const QString &source, std::atomic<int> &done)
        : m_source(source)
        , m_done(done)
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

    void startBurst() { m_go.release(); }

private:
    void run()
    {
        for (;;) {
            m_go.acquire();
            if (m_stop)
                return;
            sendFrames(m_source, FRAMES / 2);
            // The last of both threads: a line after all of theirs closes the burst.
            if (++m_done == 2)
                kvo::hip::CommNotifier::getNotifier()->logMessage(QTime::currentTime(), LAST_FRAME,
                                                                  frameData(0), 12);
        }
    }

    const QString m_source;
    std::atomic<int> &m_done;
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
    const int bursts = argc > 1 ? std::max(2, std::atoi(argv[1])) : DEFAULT_BURSTS;
    int appArgc = 1; // the window parses the command line
    QApplication app(appArgc, argv);
    app.setProperty("TARSOLA_POLLER_NAMEPROP", QStringLiteral("KVO716K"));
    QSettings().setValue(kvo::config::LOG_SHOW_WINDOW, true);
    kvo::ui::MainWindow *window = kvo::ui::startMainWindow();
    auto *list = window->findChild<QListView *>(QStringLiteral("listViewLog"));
    auto *model = qobject_cast<kvo::ui::LogModel *>(list->model());

    // Ends a burst once the window has handled its closing line: connected after the window's slot.
    QEventLoop loop;
    QObject::connect(kvo::hip::CommNotifier::getNotifier(), &kvo::hip::CommNotifier::logDataReceived, &loop,
                     [&loop](const QTime &, const QString &source) {
                         if (source == LAST_FRAME)
                             loop.quit();
                     });

    std::vector<long> resident;
    std::vector<long> heap; // bytes the program holds, without what the allocator keeps for reuse
    std::atomic<int> done = 0;
    Sender port(QStringLiteral("ttyACM0-TX"), done);
    Sender reader(QStringLiteral("ttyACM0-RX"), done);
    QApplication::processEvents();
    const long residentBefore = kvo::bench::residentKb();
    const long heapBefore = static_cast<long>(mallinfo2().uordblks / 1024);
    const auto burst = [&] {
        done = 0;
        port.startBurst();
        reader.startBurst();
        loop.exec(); // until the closing line is handled
        list->viewport()->repaint();
        resident.push_back(kvo::bench::residentKb());
        heap.push_back(static_cast<long>(mallinfo2().uordblks / 1024));
    };
    const kvo::bench::Figures figure =
        kvo::bench::measure("100,000 frames from two threads into the log, painted", bursts, burst);
    if (!model->index(0, 0).data().toString().contains(LAST_FRAME))
        std::printf("the log does not show the closing line on top\n");

    // The floor: what the log shows after a burst, its lines prepended here and painted.
    const int rows = model->rowCount();
    const kvo::bench::Figures floor =
        kvo::bench::measure("floor: the log's rows prepended here, painted", bursts, [&] {
            for (int i = 0; i < rows; ++i)
                window->logDataReceived(QTime::currentTime(), QStringLiteral("ttyACM0-RX"), frameData(i), 12);
            list->viewport()->repaint();
        });
    std::printf("burst / floor (%d rows): median %.2f, p95 %.2f\n", rows, figure.medianMs / floor.medianMs,
                figure.p95Ms / floor.p95Ms);

    std::printf("resident memory before the bursts %ld kB, after each (kB):", residentBefore);
    for (long kb : resident)
        std::printf(" %ld", kb);
    std::printf("\ngrowth over the bursts: %ld kB\n", resident.back() - residentBefore);
    std::printf("heap in use before the bursts %ld kB, after each (kB):", heapBefore);
    for (long kb : heap)
        std::printf(" %ld", kb);
    std::printf("\ngrowth over the bursts: %ld kB\n", heap.back() - heapBefore);

    delete window;
    return 0;
}

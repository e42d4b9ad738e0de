#include "support/RunTimeout.h"
#include "support/TestSettings.h"

#include "hip/CommException.h"
#include "hip/CommNotifier.h"
#include "hip/HipComm.h"

#include "vboard/VirtualBoard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace kvo::hip;

// Many transactions on one thread while another takes the log lines and a third pulls and
// replugs the board: nothing may crash, hang or race (the sanitizers watch), and every reply
// taken must answer its own command.
class tst_HipStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void transactionsWhileUnplugging();
};

namespace {

// Takes the log lines on a thread of its own and checks their form.
class LogReader : public QObject
{
    Q_OBJECT
public:
    std::atomic<int> lines = 0;
    std::atomic<int> malformed = 0;

    void take(const QTime &, const QString &source, const QString &data, size_t count)
    {
        ++lines;
        const bool formed =
            (source.endsWith(QLatin1String("-TX")) || source.endsWith(QLatin1String("-RX"))) &&
            data.startsWith(QLatin1String("0x ")) && static_cast<size_t>(data.size()) == 3 + 3 * count;
        if (!formed)
            ++malformed;
    }
};

} // namespace

void tst_HipStress::initTestCase()
{
    isolateSettings();
}

void tst_HipStress::transactionsWhileUnplugging()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    kvo::vboard::BoardOptions options;
    options.portPath = dir.filePath(QStringLiteral("stress.tty")).toStdString();
    options.portAwayDelay = std::chrono::milliseconds(20);
    kvo::vboard::VirtualBoard board(options);
    QVERIFY(board.plug());
    const QString port = QString::fromStdString(board.portPath());

    QThread logThread;
    LogReader reader;
    reader.moveToThread(&logThread);
    connect(CommNotifier::getNotifier(), &CommNotifier::logDataReceived, &reader, &LogReader::take);
    logThread.start();

    std::atomic<bool> stop = false;
    std::atomic<int> answered = 0;
    std::atomic<int> wrongAnswers = 0;
    std::atomic<int> losses = 0;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        const std::vector<std::vector<uint8_t>> commands{
            {0xA2, 0x00}, {0xA1, 0x00, 0x01}, {0xA6, 0x00, 0x01}};
        std::unique_ptr<HipComm> comm;
        for (int i = 0; !stop; ++i) {
            if (!comm || !comm->isOpen()) {
                comm.reset();
                try {
                    comm = std::make_unique<HipComm>(port);
                    QObject::connect(
                        comm.get(), &SerialPort::resourceError, comm.get(), [&losses] { ++losses; },
                        Qt::DirectConnection);
                } catch (const CommException &) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
            }
            const std::vector<uint8_t> &command = commands[static_cast<size_t>(i) % commands.size()];
            const std::vector<uint8_t> reply = comm->hipCommand(command, 100, false);
            if (reply.empty())
                continue;
            if (reply[0] == command[0] && reply[1] == 0xFF)
                ++answered;
            else
                ++wrongAnswers;
        }
    }));
    worker->start();

    // The board goes after some answers on each plug-in, however slowly a busy machine makes them.
    std::thread plugger([&] {
        const QDeadlineTimer deadline(RUN_TIMEOUT_MS);
        const auto answers = [&](int count) {
            const int before = answered;
            while (answered < before + count && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        for (int round = 0; round < 8; ++round) {
            answers(10);
            board.unplug();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::ignore = board.plug();
        }
        answers(10);
        stop = true;
    });

    QTRY_VERIFY_WITH_TIMEOUT(stop, 2 * RUN_TIMEOUT_MS);
    plugger.join();
    QVERIFY(worker->wait(RUN_TIMEOUT_MS)); // its last reconnection may pause between open attempts
    // The last lines: the notifier hands them on from this thread's queue, and the reader takes
    // them in order on its own thread.
    QCoreApplication::sendPostedEvents();
    QMetaObject::invokeMethod(
        &reader, [] {}, Qt::BlockingQueuedConnection);
    logThread.quit();
    QVERIFY(logThread.wait(RUN_TIMEOUT_MS));

    QCOMPARE(wrongAnswers.load(), 0);
    QVERIFY2(answered > 50, qPrintable(QString::number(answered)));
    QVERIFY(losses >= 1);
    QVERIFY(reader.lines > answered);
    QCOMPARE(reader.malformed.load(), 0);
}

QTEST_GUILESS_MAIN(tst_HipStress)
#include "tst_HipStress.moc"

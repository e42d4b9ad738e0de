#include "HeldDeviceRead.h"
#include "support/PtyEnd.h"
#include "support/RunTimeout.h"
#include "support/TestSettings.h"

#include "hip/CommException.h"
#include "hip/CommNotifier.h"
#include "hip/SerialPort.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

using namespace kvo::hip;

// The byte transport against the far end of a pseudo-terminal: what goes out, what comes in,
// the log lines, the receive limit and the loss of the device.
class tst_SerialPort : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writeGoesOutWhole_data();
    void writeGoesOutWhole();
    void emptyWriteSendsNothing();
    void readWaitsForItsTimeout_data();
    void readWaitsForItsTimeout();
    void readWakesWhenBytesArrive();
    void latePortThreadCostsTheAnswerNothing_data();
    void latePortThreadCostsTheAnswerNothing();
    void timeoutStartsWhenTheQuestionIsThroughTheLine();
    void receiveLimitHoldsBackAndResumes();
    void unplugReportsOnce_data();
    void unplugReportsOnce();
    void cancelAndClose();
    void closeEndsTheRead_data();
    void closeEndsTheRead();
    void flowControlSetting_data();
    void flowControlSetting();

private:
    struct LogLine
    {
        QString source;
        QString data;
        size_t count;
    };
    QList<LogLine> logLines(const QString &direction) const;
    // What one read of up to 4 bytes brings within the time-out.
    QByteArray readAnswer(int timeoutMs);

    std::unique_ptr<PtyEnd> m_board;
    std::unique_ptr<SerialPort> m_port;
    QList<LogLine> m_log;
    QMetaObject::Connection m_logConnection;
};

namespace {

std::vector<uint8_t> toVector(const QByteArray &bytes)
{
    return {bytes.begin(), bytes.end()};
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 1);
    return bytes;
}

QString hexLine(const QByteArray &bytes)
{
    QString text = QStringLiteral("0x ");
    for (const char byte : bytes)
        text += QStringLiteral("%1 ").arg(static_cast<uint8_t>(byte), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// This process's descriptor open on the path, -1 when there is none.
int descriptorOf(const QString &path)
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descriptors.filePath(name)).symLinkTarget() == path)
            return name.toInt();
    }
    return -1;
}

// Whether the thread of this process sleeps now, as one waiting in a read does.
bool sleeping(pid_t threadId)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(threadId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(") "); // the state follows the thread's name
    return nameEnd >= 0 && line.mid(nameEnd + 2, 1) == "S";
}

double processCpuMs()
{
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

} // namespace

void tst_SerialPort::initTestCase()
{
    isolateSettings();
    QSettings().remove(QStringLiteral("Comm/useFlowControl"));
}

void tst_SerialPort::init()
{
    m_log.clear();
    m_logConnection =
        connect(CommNotifier::getNotifier(), &CommNotifier::logDataReceived, this,
                [this](const QTime &, const QString &source, const QString &data, size_t count) {
                    m_log.append({source, data, count});
                });
    m_board = std::make_unique<PtyEnd>();
    QVERIFY(m_board->isValid());
    m_port = std::make_unique<SerialPort>(m_board->slavePath(), true, false);
    QVERIFY(m_port->isOpen());
}

void tst_SerialPort::cleanup()
{
    QSettings().remove(QStringLiteral("Comm/useFlowControl"));
    m_port.reset();
    m_board.reset();
    disconnect(m_logConnection);
}

QList<tst_SerialPort::LogLine> tst_SerialPort::logLines(const QString &direction) const
{
    QList<LogLine> lines;
    for (const LogLine &line : m_log) {
        if (line.source == m_port->portName() + QLatin1Char('-') + direction)
            lines.append(line);
    }
    return lines;
}

QByteArray tst_SerialPort::readAnswer(int timeoutMs)
{
    uint8_t buffer[4] = {};
    size_t length = sizeof buffer;
    m_port->read(buffer, &length, timeoutMs);
    return QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(length));
}

void tst_SerialPort::writeGoesOutWhole_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("63 bytes") << 63;
    QTest::newRow("64 bytes, split for the USB packet") << 64;
    QTest::newRow("65 bytes") << 65;
    QTest::newRow("128 bytes, split for the USB packet") << 128;
}

void tst_SerialPort::writeGoesOutWhole()
{
    QFETCH(int, size);
    const QByteArray block = pattern(size);
    m_port->write(toVector(block));
    QCOMPARE(m_board->receive(size, 5000), block);
    QCOMPARE(m_board->receive(1, 200), QByteArray());
    QTRY_COMPARE(logLines(QStringLiteral("TX")).size(), 1);
    const LogLine line = logLines(QStringLiteral("TX")).first();
    QCOMPARE(line.count, static_cast<size_t>(size));
    QCOMPARE(line.data, hexLine(block));
}

void tst_SerialPort::emptyWriteSendsNothing()
{
    m_port->write({});
    m_port->write({0x0A, 0xFF});
    QCOMPARE(m_board->receive(2, 5000), QByteArray("\x0A\xFF", 2));
    QCOMPARE(m_board->receive(1, 200), QByteArray());
    QTRY_COMPARE(logLines(QStringLiteral("TX")).size(), 1);
    QCOMPARE(logLines(QStringLiteral("TX")).first().data, QStringLiteral("0x 0A FF "));
    QCOMPARE(logLines(QStringLiteral("TX")).first().source,
             m_board->slavePath().mid(5) + QStringLiteral("-TX"));
}

void tst_SerialPort::readWaitsForItsTimeout_data()
{
    QTest::addColumn<QByteArray>("buffered");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("minMs");
    QTest::newRow("2 of 5 after the time-out") << QByteArray("\x01\x02") << 5 << 100 << 95;
    QTest::newRow("nothing after the time-out") << QByteArray() << 3 << 100 << 95;
    QTest::newRow("time-out 0 takes what is there") << QByteArray("\x01\x02") << 5 << 0 << 0;
    QTest::newRow("negative time-out") << QByteArray() << 1 << -5 << 0;
    QTest::newRow("enough buffered") << QByteArray("\x01\x02\x03") << 3 << RUN_TIMEOUT_MS << 0;
}

void tst_SerialPort::readWaitsForItsTimeout()
{
    QFETCH(QByteArray, buffered);
    QFETCH(int, asked);
    QFETCH(int, timeoutMs);
    QFETCH(int, minMs);
    if (!buffered.isEmpty()) {
        m_board->send(buffered);
        QTRY_VERIFY(m_port->hasData());
        QTest::qWait(20); // let the whole burst reach the buffer
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(asked), 0xEE);
    size_t length = buffer.size();
    QElapsedTimer timer;
    timer.start();
    m_port->read(buffer.data(), &length, timeoutMs);
    const qint64 elapsed = timer.elapsed();
    // A read with enough buffered does not wait out its time-out.
    QVERIFY2(elapsed >= minMs && elapsed < RUN_TIMEOUT_MS, qPrintable(QString::number(elapsed)));
    QCOMPARE(length, static_cast<size_t>(buffered.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.data()), buffered.size()), buffered);
    QTRY_COMPARE(logLines(QStringLiteral("RX")).size(), 1);
    QCOMPARE(logLines(QStringLiteral("RX")).first().count, static_cast<size_t>(buffered.size()));
    QCOMPARE(logLines(QStringLiteral("RX")).first().data, hexLine(buffered));
}

// A read waiting for bytes returns when they come. Its limit lies far beyond any run of this test,
// so a read that returns before its limit has passed was woken by the bytes, however busy the
// machine.
void tst_SerialPort::readWakesWhenBytesArrive()
{
    constexpr int READ_LIMIT_MS = 30000;
    uint8_t buffer[4] = {};
    size_t length = sizeof buffer;
    QDeadlineTimer limit;
    std::atomic<pid_t> readerId = 0;
    std::thread reader([&] {
        limit = QDeadlineTimer(READ_LIMIT_MS); // ends no later than the read's own limit
        readerId = ::gettid();
        m_port->read(buffer, &length, READ_LIMIT_MS);
    });
    // Whatever ends this test, the read has its bytes and the thread is joined.
    auto joinReader = qScopeGuard([&] {
        m_board->send("abcd");
        reader.join();
    });
    // The bytes come once the read waits for them.
    QTRY_VERIFY_WITH_TIMEOUT(readerId != 0 && sleeping(readerId), READ_LIMIT_MS);
    m_board->send("abcd");
    reader.join();
    joinReader.dismiss();
    QCOMPARE(length, 4u);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), 4), QByteArray("abcd"));
    QVERIFY2(!limit.hasExpired(), "the read returned at its limit, not when the bytes came");
}

// On a busy machine the port's thread may wait its turn for longer than a time-out: the answer
// that reached the device in time still counts, and the time-out starts once the question is out.
void tst_SerialPort::latePortThreadCostsTheAnswerNothing_data()
{
    QTest::addColumn<QByteArray>("question");
    // The port's thread is held up again once it has taken the answer from the device, before it
    // hands it on: as it catches up, the time-out's look for what came in time falls there.
    QTest::addColumn<bool>("heldInTheHandOver");

    QTest::newRow("answer waiting in the device") << QByteArray() << false;
    QTest::newRow("question not yet sent") << QByteArray("\x81\x01\x00") << false;
    QTest::newRow("answer between the device and the buffer") << QByteArray() << true;
}

void tst_SerialPort::latePortThreadCostsTheAnswerNothing()
{
    QFETCH(QByteArray, question);
    QFETCH(bool, heldInTheHandOver);
    std::optional<HeldDeviceRead> held;
    if (heldInTheHandOver) {
        const int fd = descriptorOf(m_board->slavePath());
        QVERIFY(fd >= 0);
        held.emplace(fd, std::chrono::milliseconds(300));
    }
    std::atomic<bool> stalled = false;
    QMetaObject::invokeMethod(m_port.get(), [&stalled] {
        stalled = true;
        QThread::msleep(300);
    });
    QTRY_VERIFY(stalled);
    QSignalSpy lost(m_port.get(), &SerialPort::resourceError);
    // The far end answers as soon as it has the question.
    std::thread board([this, question] {
        if (m_board->receive(question.size(), 2000) == question)
            m_board->send("abcd");
    });
    if (question.isEmpty())
        board.join(); // the answer waits in the device before the read begins
    else
        m_port->write(toVector(question));
    const QByteArray answer = readAnswer(100);
    if (board.joinable())
        board.join();
    QCOMPARE(answer, QByteArray("abcd"));
    if (held)
        QVERIFY(held->bytesTaken());

    // The look for what came in time leaves the port as it was: the next answer comes through.
    held.reset();
    m_board->send("efgh");
    QCOMPARE(readAnswer(RUN_TIMEOUT_MS), QByteArray("efgh"));
    QVERIFY(m_port->isOpen());
    QCOMPARE(lost.count(), 0);
}

// The far end cannot answer before the question has crossed the line at 115200 baud, which for
// 30,000 bytes takes 2.6 s. It answers here 300 ms after the question began to reach it: past a
// 100 ms time-out counted from the write, and seconds within one counted from when the question
// is through the line, a margin no busy machine takes from the test.
void tst_SerialPort::timeoutStartsWhenTheQuestionIsThroughTheLine()
{
    const QByteArray question(30000, 'q');
    std::thread board([this, &question] {
        const QByteArray first = m_board->receive(1, 30000);
        if (first.isEmpty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_board->send("abcd");
        m_board->receive(question.size() - first.size(), 30000); // the rest of the question
    });
    m_port->write(toVector(question));
    const QByteArray answer = readAnswer(100);
    board.join();
    QCOMPARE(answer, QByteArray("abcd"));
}

void tst_SerialPort::receiveLimitHoldsBackAndResumes()
{
    const QByteArray burst = pattern(5000);
    m_board->send(burst);
    QByteArray taken;
    std::vector<uint8_t> buffer(SerialPort::RX_BUFFER_LIMIT + 100);
    size_t length = buffer.size();
    QTest::qWait(200);
    m_port->read(buffer.data(), &length, 0);
    QCOMPARE(length, SerialPort::RX_BUFFER_LIMIT);
    taken.append(reinterpret_cast<const char *>(buffer.data()), static_cast<qsizetype>(length));
    // The held-back bytes come in without any new byte arriving at the device.
    length = buffer.size();
    m_port->read(buffer.data(), &length, 1000);
    taken.append(reinterpret_cast<const char *>(buffer.data()), static_cast<qsizetype>(length));
    QCOMPARE(taken.size(), burst.size());
    QCOMPARE(taken, burst);
}

void tst_SerialPort::unplugReportsOnce_data()
{
    QTest::addColumn<bool>("toNotifier");
    QTest::newRow("to the owner") << false;
    QTest::newRow("to the notifier") << true;
}

void tst_SerialPort::unplugReportsOnce()
{
    QFETCH(bool, toNotifier);
    m_port.reset();
    m_port = std::make_unique<SerialPort>(m_board->slavePath(), true, toNotifier);
    // The owner is told on the port's thread, maybe before this thread gets to wait for it:
    // counted there. The notifier tells on this thread.
    std::atomic<int> toOwner = 0;
    const QMetaObject::Connection counting = connect(
        m_port.get(), &SerialPort::resourceError, this, [&toOwner] { ++toOwner; }, Qt::DirectConnection);
    const auto stopCounting = qScopeGuard([counting] { disconnect(counting); });
    QSignalSpy toNotifierSpy(CommNotifier::getNotifier(), &CommNotifier::serialPortErrorDetected);
    const auto reports = [&](bool notifier) { return notifier ? int(toNotifierSpy.size()) : toOwner.load(); };
    m_board->send("\x05");
    QTRY_VERIFY(m_port->hasData());

    m_board->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(reports(toNotifier) > 0, RUN_TIMEOUT_MS);
    QVERIFY(!m_port->isOpen());

    const double cpuBefore = processCpuMs();
    QTest::qWait(500);
    const double cpuSpent = processCpuMs() - cpuBefore;
    QCOMPARE(reports(toNotifier), 1);
    QCOMPARE(reports(!toNotifier), 0);
    QVERIFY2(cpuSpent < 150, qPrintable(QStringLiteral("%1 ms of CPU while idle").arg(cpuSpent)));

    // What came before the loss can still be read; a read past it returns at once.
    uint8_t buffer[2] = {};
    size_t length = 2;
    QElapsedTimer timer;
    timer.start();
    m_port->read(buffer, &length, RUN_TIMEOUT_MS);
    QCOMPARE(length, 1u);
    QCOMPARE(buffer[0], 0x05);
    QVERIFY(timer.elapsed() < RUN_TIMEOUT_MS);
    m_port->write({1, 2, 3}); // goes nowhere, and nothing breaks
    QVERIFY(!m_port->cancel());
}

void tst_SerialPort::cancelAndClose()
{
    QVERIFY(m_port->cancel());
    m_port->close();
    QTRY_VERIFY(!m_port->isOpen());
    QVERIFY(!m_port->cancel());
}

void tst_SerialPort::closeEndsTheRead_data()
{
    QTest::addColumn<int>("questionBytes"); // written just before the read; the far end never answers
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("portThreadBusyMs"); // the port's thread is held up as the read begins
    // 400,000 bytes take 35 s on a 115200-baud line.
    QTest::newRow("long question still on the line") << 400000 << 100 << 0;
    QTest::newRow("long time-out") << 0 << RUN_TIMEOUT_MS << 0;
    QTest::newRow("port's thread busy") << 0 << RUN_TIMEOUT_MS << 3000;
}

// Closing the port from another thread ends a read at once, whatever it waits for.
void tst_SerialPort::closeEndsTheRead()
{
    QFETCH(int, questionBytes);
    QFETCH(int, timeoutMs);
    QFETCH(int, portThreadBusyMs);
    constexpr std::chrono::milliseconds CLOSE_AFTER{200};
    std::thread drain([this, questionBytes] { m_board->receive(questionBytes, 5000); });
    if (portThreadBusyMs > 0) {
        std::atomic<bool> busy = false;
        QMetaObject::invokeMethod(m_port.get(), [&busy, portThreadBusyMs] {
            busy = true;
            QThread::msleep(static_cast<unsigned long>(portThreadBusyMs));
        });
        QTRY_VERIFY(busy);
    }
    if (questionBytes > 0)
        m_port->write(toVector(pattern(questionBytes)));
    std::thread closer([this, CLOSE_AFTER] {
        std::this_thread::sleep_for(CLOSE_AFTER);
        m_port->close();
    });
    QElapsedTimer timer;
    timer.start();
    const QByteArray answer = readAnswer(timeoutMs);
    const qint64 elapsed = timer.elapsed();
    closer.join();
    drain.join();
    QCOMPARE(answer, QByteArray());
    QVERIFY(!m_port->isOpen());
    // Ended before the read would otherwise have: after its time-out and the question's line time.
    QVERIFY2(elapsed < RUN_TIMEOUT_MS, qPrintable(QString::number(elapsed)));
}

void tst_SerialPort::flowControlSetting_data()
{
    QTest::addColumn<QVariant>("setting"); // invalid: not in the settings store
    QTest::addColumn<bool>("hardware");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
}

void tst_SerialPort::flowControlSetting()
{
    QFETCH(QVariant, setting);
    QFETCH(bool, hardware);
    m_port.reset(); // the device gives the terminal its own settings back when it closes
    QVERIFY(!m_board->hardwareFlowControl());
    if (setting.isValid())
        QSettings().setValue(QStringLiteral("Comm/useFlowControl"), setting);
    m_port = std::make_unique<SerialPort>(m_board->slavePath(), true, false);
    QCOMPARE(m_board->hardwareFlowControl(), hardware);
}

QTEST_GUILESS_MAIN(tst_SerialPort)
#include "tst_SerialPort.moc"

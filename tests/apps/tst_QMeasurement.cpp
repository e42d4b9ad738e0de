#include "apps/QMeasurement.h"

#include "support/AppRunFixture.h"
#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/FrameTestView.h"
#include "support/TestSettings.h"

#include <QTest>

#include <memory>

using kvo::apps::HipAbortStatus;
using kvo::apps::QMeasurement;
using kvo::vboard::VirtualBoard;
using Bytes = std::vector<uint8_t>;
using Points = QMeasurement::FrequencyData;
using Result = QList<double>; // centre, lower, upper (MHz), Q

// What the Q-factor application hands its view, received on the GUI thread as a view does.
class QRecorder : public QObject
{
public:
    void attach(QMeasurement &app)
    {
        connect(&app, &QMeasurement::rangeSet, this, [this](double start, double stop, double step) {
            order.append(QStringLiteral("range"));
            range = {start, stop, step};
        });
        connect(&app, &QMeasurement::dataReceived, this, [this](const Points &data) {
            order.append(QStringLiteral("data"));
            blocks.push_back(data);
        });
        connect(&app, &QMeasurement::resultReceived, this, [this](double c, double l, double u, double q) {
            order.append(QStringLiteral("result"));
            results.append(Result{c, l, u, q});
        });
        connect(&app, &QMeasurement::measurementStarted, this,
                [this] { order.append(QStringLiteral("started")); });
    }

    QStringList order;
    QList<double> range;
    std::vector<Points> blocks;
    QList<Result> results;
};

// The Q-factor application against the virtual board: what it sends to start and stop the sweep,
// how it reads the sweep's data and result events, and how a run ends.
class tst_QMeasurement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startAndStopFrames();
    void dataEvent_data();
    void dataEvent();
    void resultEvent_data();
    void resultEvent();
    void startRefused();
    void unplugReportsLostConnection();
    void boardSweepArrivesWhole();

private:
    VirtualBoard &board() { return m_run.board(); }
    // Makes the application, attaches the view stand-in and the recorder, starts it and waits for
    // measurementStarted (or the run's end).
    [[nodiscard]] bool start();
    [[nodiscard]] bool waitEnded();
    // Quiet: the board's own sweep does not come within a test.
    void quietBoard();

    AppRunFixture m_run;
    FrameTestView *m_view = nullptr; // kept by m_run
    std::unique_ptr<QRecorder> m_recorder;
    std::unique_ptr<QMeasurement> m_app;
};

namespace {

constexpr uint8_t Q_COMMAND = 0x9B;

} // namespace

void tst_QMeasurement::initTestCase()
{
    isolateSettings();
}

void tst_QMeasurement::init()
{
    QVERIFY2(m_run.setUp(), qPrintable(m_run.error()));
}

void tst_QMeasurement::cleanup()
{
    m_app.reset();
    m_recorder.reset();
    m_run.tearDown();
}

void tst_QMeasurement::quietBoard()
{
    auto settings = board().engineSettings();
    settings.qFactor.blockInterval = std::chrono::milliseconds(60000);
    board().setEngineSettings(settings);
}

bool tst_QMeasurement::start()
{
    m_recorder = std::make_unique<QRecorder>();
    m_app = std::make_unique<QMeasurement>();
    m_view = &m_run.attach(*m_app);
    m_recorder->attach(*m_app);
    return m_run.startAndWaitRunning();
}

bool tst_QMeasurement::waitEnded()
{
    return m_run.waitEnded();
}

void tst_QMeasurement::startAndStopFrames()
{
    quietBoard();
    QVERIFY(start());
    // Check, firmware version, information and the switch into Default; then the RF and system
    // records, and the sweep's start. No polling record: the sweep does not poll.
    const QList<uint8_t> sent = hostCommands(board());
    QCOMPARE(sent.first(4), QList<uint8_t>({0xA1, 0xA2, 0xA6, 0xA3}));
    QVERIFY(sent.contains(0xB0));
    QCOMPARE(sent.mid(sent.lastIndexOf(0xB0) + 1), QList<uint8_t>({0x89, Q_COMMAND}));
    QCOMPARE(board().mode(), uint8_t(0x41));
    QCOMPARE(toHex(lastFromHost(board(), Q_COMMAND).frame),
             toHex(hex("9B0E0001 00C35000 00DBBA00 00001388")));
    QCOMPARE(m_recorder->order, QStringList({"range", "started"}));
    QCOMPARE(m_recorder->range, QList<double>({12800000, 14400000, 5000}));

    m_app->abort();
    QVERIFY(waitEnded());
    QCOMPARE(toHex(lastFromHost(board(), Q_COMMAND).frame),
             toHex(hex("9B0E0000 00000000 00000000 00000000")));
    QCOMPARE(hostFrames(board(), Q_COMMAND).size(), size_t(2));
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
}

void tst_QMeasurement::dataEvent_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<Points>("points"); // empty: the run ends with the communication error

    QTest::newRow("two samples: -2.0 and 327.67 dB")
        << QByteArray("00C35000 00001388 FF38 7FFF") << Points{{12.8e6, -2.0}, {12.805e6, 327.67}};
    QTest::newRow("header and one sample") << QByteArray("00C35000 00001388 0064") << Points{{12.8e6, 1.0}};
    QTest::newRow("trailing odd byte carries nothing")
        << QByteArray("00C35000 00001388 8000 01") << Points{{12.8e6, -327.68}};
    QTest::newRow("frequency field unsigned")
        << QByteArray("FFFFFFFF 00000001 0000 0001") << Points{{4294967295.0, 0.0}, {4294967296.0, 0.01}};
    QTest::newRow("header and half a sample") << QByteArray("00C35000 00001388 FF") << Points{};
    QTest::newRow("header only") << QByteArray("00C35000 00001388") << Points{};
}

void tst_QMeasurement::dataEvent()
{
    QFETCH(QByteArray, payload);
    QFETCH(Points, points);

    quietBoard();
    QVERIFY(start());
    board().injectEvent(QMeasurement::DATA_EVENT, hex(payload));
    if (points.empty()) {
        QVERIFY(waitEnded());
        QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
        QCOMPARE(m_view->abortTexts.first(), abortText(HipAbortStatus::CommunicationError));
        QVERIFY(m_recorder->blocks.empty());
        // The sweep is stopped all the same.
        QCOMPARE(lastFromHost(board(), Q_COMMAND).frame.at(3), uint8_t(0));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->blocks.size(), size_t(1), RUN_TIMEOUT_MS);
    QCOMPARE(m_recorder->blocks.front(), points);
    QVERIFY(!m_view->finished());
}

void tst_QMeasurement::resultEvent_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<Result>("result"); // empty: the run ends with the communication error

    // Centre, upper corner, lower corner, Q x 100.
    QTest::newRow("resonance") << QByteArray("00CEE8C0 00CFD320 00CDFE60 000011A8")
                               << Result{13.56, 13.5, 13.62, 45.2};
    QTest::newRow("bytes after the sixteenth ignored")
        << QByteArray("00CEE8C0 00CFD320 00CDFE60 000011A8 FF") << Result{13.56, 13.5, 13.62, 45.2};
    QTest::newRow("15 bytes") << QByteArray("00CEE8C0 00CFD320 00CDFE60 000011") << Result{};
}

void tst_QMeasurement::resultEvent()
{
    QFETCH(QByteArray, payload);
    QFETCH(Result, result);

    quietBoard();
    QVERIFY(start());
    board().injectEvent(QMeasurement::RESULT_EVENT, hex(payload));
    if (result.isEmpty()) {
        QVERIFY(waitEnded());
        QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
        QCOMPARE(m_view->abortTexts.first(), abortText(HipAbortStatus::CommunicationError));
        QVERIFY(m_recorder->results.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->results.size(), 1, RUN_TIMEOUT_MS);
    QCOMPARE(m_recorder->results.first(), result);
}

void tst_QMeasurement::startRefused()
{
    board().answerNextWithStatus(Q_COMMAND, 0x22, 0x0004);
    QVERIFY(!start());
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"aborted", "finished"}));
    QCOMPARE(m_view->abortTexts.first(),
             abortText(HipAbortStatus::InitializationFailed, readerBoardStatus(0x0004)));
    // rangeSet went out before the start; the stop follows the refusal.
    QCOMPARE(m_recorder->order, QStringList({"range"}));
    QCOMPARE(hostFrames(board(), Q_COMMAND).size(), size_t(2));
    QCOMPARE(lastFromHost(board(), Q_COMMAND).frame.at(3), uint8_t(0));
}

void tst_QMeasurement::unplugReportsLostConnection()
{
    quietBoard();
    QVERIFY(start());
    board().unplug();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
    QCOMPARE(m_view->abortTexts.first(), abortText(HipAbortStatus::ConnectionLost));
    QCOMPARE(hostFrames(board(), Q_COMMAND).size(), size_t(1)); // no stop on a lost board
}

void tst_QMeasurement::boardSweepArrivesWhole()
{
    QVERIFY(start());
    QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->results.isEmpty(), RUN_TIMEOUT_MS);
    m_app->abort();
    QVERIFY(waitEnded());

    // The first sweep: every frequency of the band once, in order, then its result.
    std::vector<double> swept;
    for (const Points &block : m_recorder->blocks) {
        for (const auto &[frequency, amplitude] : block)
            swept.push_back(frequency);
    }
    QVERIFY(swept.size() >= 321);
    for (size_t i = 0; i < 321; ++i)
        QCOMPARE(swept[i], 12.8e6 + double(i) * 5000);
    const Result first = m_recorder->results.first();
    QCOMPARE(first.at(0), 13.56);
    QVERIFY(first.at(1) < 13.56 && first.at(2) > 13.56);
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
}

QTEST_GUILESS_MAIN(tst_QMeasurement)
#include "tst_QMeasurement.moc"

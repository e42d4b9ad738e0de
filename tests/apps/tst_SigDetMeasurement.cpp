/*
 * Drives a SigDetMeasurement against the fixture's virtual board and checks what it sends, what it
 * reports and how it aborts. Each test builds the app with makeApp, which attaches it to the
 * fixture's view and records its measurementReceived signals, then runs it with runToEnd. The
 * view's log then shows the order of the started, received, aborted and finished steps. Data rows
 * give the request bytes for each NFC type, and canned replies that replace the board's own
 * answer. Requests are picked out of the board's host traffic by their first byte, SIGDET.
 */
#include "apps/Cache.h"
#include "apps/SigDetMeasurement.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/StatusCode.h"
#include "hip/SystemConfig.h"
#include "model/TypeNames.h"

#include "support/AppRunFixture.h"
#include "support/ByteText.h"
#include "support/FrameTestView.h"
#include "support/TestSettings.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using kvo::apps::Cache;
using kvo::apps::HipAbortStatus;
using kvo::apps::SigDetMeasurement;
using kvo::hip::StatusCode;
using kvo::model::NfcType;
using Bytes = std::vector<uint8_t>;

// The signal-detector measurement against the virtual board: the request of each NFC type, the
// one result of a run, and every way a run fails.
class tst_SigDetMeasurement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestOfEachType_data();
    void requestOfEachType();
    void replyValue_data();
    void replyValue();
    void typeOutsideTable();
    void unplugDuringMeasurement();

private:
    kvo::vboard::VirtualBoard &board() { return m_fixture.board(); }
    // The default parameter 4 is the last byte of every expected request in
    // requestOfEachType_data.
    SigDetMeasurement &makeApp(NfcType type, uint8_t parameter = 4);
    // Fails the caller's check when the fixture sees no end of the run in time.
    [[nodiscard]] bool runToEnd();

    AppRunFixture m_fixture;
    FrameTestView *m_view = nullptr; // kept by m_fixture
    std::unique_ptr<SigDetMeasurement> m_app;
    std::unique_ptr<QSignalSpy> m_results;
};

namespace {

// First byte of each request and reply in the data rows; hostFrames and answerNextWith select by
// it.
constexpr uint8_t SIGDET = 0x86;

} // namespace

void tst_SigDetMeasurement::initTestCase()
{
    isolateSettings();
}

void tst_SigDetMeasurement::init()
{
    QVERIFY2(m_fixture.setUp(), qPrintable(m_fixture.error()));
}

void tst_SigDetMeasurement::cleanup()
{
    // Undone in reverse order of makeApp: the spy before the app it watches, and the app before
    // the fixture it was attached to.
    m_results.reset();
    m_app.reset();
    m_fixture.tearDown();
}

SigDetMeasurement &tst_SigDetMeasurement::makeApp(NfcType type, uint8_t parameter)
{
    m_app = std::make_unique<SigDetMeasurement>(type, parameter);
    m_view = &m_fixture.attach(*m_app);
    // Queued to this thread, as the view receives it.
    m_results = std::make_unique<QSignalSpy>(m_app.get(), &SigDetMeasurement::measurementReceived);
    // The view is the context object, so "received" lands in the same log as the view's own
    // entries, and the tests can check that the result comes between start and end.
    connect(m_app.get(), &SigDetMeasurement::measurementReceived, m_view,
            [this] { m_view->log.append(QStringLiteral("received")); });
    return *m_app;
}

bool tst_SigDetMeasurement::runToEnd()
{
    m_app->start();
    return m_fixture.waitEnded();
}

void tst_SigDetMeasurement::requestOfEachType_data()
{
    // The rows differ only in the fourth request byte; the fifth is makeApp's default parameter 4.
    QTest::addColumn<NfcType>("type");
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("A106") << NfcType::TypeA_106 << QByteArray("86 03 00 10 04");
    QTest::newRow("A212") << NfcType::TypeA_212 << QByteArray("86 03 00 11 04");
    QTest::newRow("A424") << NfcType::TypeA_424 << QByteArray("86 03 00 12 04");
    QTest::newRow("A848") << NfcType::TypeA_848 << QByteArray("86 03 00 13 04");
    QTest::newRow("B106") << NfcType::TypeB_106 << QByteArray("86 03 00 20 04");
    QTest::newRow("B212") << NfcType::TypeB_212 << QByteArray("86 03 00 21 04");
    QTest::newRow("B424") << NfcType::TypeB_424 << QByteArray("86 03 00 22 04");
    QTest::newRow("B848") << NfcType::TypeB_848 << QByteArray("86 03 00 23 04");
    QTest::newRow("F212") << NfcType::TypeF_212 << QByteArray("86 03 00 41 04");
    QTest::newRow("F424") << NfcType::TypeF_424 << QByteArray("86 03 00 42 04");
    QTest::newRow("V26") << NfcType::TypeV_026 << QByteArray("86 03 00 80 04");
    QTest::newRow("V53") << NfcType::TypeV_053 << QByteArray("86 03 00 81 04");
    QTest::newRow("V106") << NfcType::TypeV_106 << QByteArray("86 03 00 82 04");
}

// The board is switched into its default mode, gets only the RF configuration, then the request;
// its answer comes back once, between the start and the end of the run.
void tst_SigDetMeasurement::requestOfEachType()
{
    QFETCH(NfcType, type);
    QFETCH(QByteArray, request);
    makeApp(type);

    QVERIFY(runToEnd());

    QCOMPARE(m_view->log, QStringList({"started", "received", "finished"}));
    const auto requests = hostFrames(board(), SIGDET);
    // Exactly one request per run, so no retry or second measurement is sent.
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(toHex(requests.front()), request);
    QCOMPARE(board().mode(), uint8_t(0x41));
    QCOMPARE(m_results->size(), 1);
    QCOMPARE(m_results->at(0).at(0).value<NfcType>(), type);
    // The virtual board answers technology * 0x100 + rate * 0x10 + parameter.
    const uint8_t id = hex(request)[3];
    QCOMPARE(m_results->at(0).at(1).value<uint16_t>(), uint16_t(0x100 * (id >> 4) + 0x10 * (id & 0x0F) + 4));
    QVERIFY(!hostCommands(board()).contains(0x89));
    QVERIFY(!hostCommands(board()).contains(0x9D));
    QVERIFY(!Cache::instance()->has<kvo::hip::RfConfiguration>());
    QVERIFY(Cache::instance()->has<kvo::hip::SystemConfig>());
    QVERIFY(Cache::instance()->has<kvo::hip::PollingConfiguration>());
}

void tst_SigDetMeasurement::replyValue_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QByteArray>("reply"); // empty: the board's own
    QTest::addColumn<int>("value");        // -1: no result
    QTest::addColumn<QString>("abortText");

    // 300 is 0x012C, the reply's last two bytes.
    QTest::newRow("01 2C") << 4 << QByteArray("86 FF 00 00 00 01 2C") << 300 << QString();
    QTest::newRow("zero") << 4 << QByteArray("86 FF 00 00 00 00 00") << 0 << QString();
    // With no canned reply the board computes the value: A106 gives 0x100 + 0 + 0xA5 = 0x1A5, so
    // the parameter reaches the board as given.
    QTest::newRow("parameter unchanged") << 0xA5 << QByteArray() << 0x100 + 0xA5 << QString();
    // Fewer than two data bytes, here and in the next row, end the run as a protocol error instead
    // of a result.
    QTest::newRow("one data byte") << 4 << QByteArray("86 FF 00 00 00 01") << -1
                                   << abortText(HipAbortStatus::CriticalError,
                                                StatusCode::gui(kvo::hip::PROTOCOL_ERROR));
    QTest::newRow("no data") << 4 << QByteArray("86 FF 00 00 00") << -1
                             << abortText(HipAbortStatus::CriticalError,
                                          StatusCode::gui(kvo::hip::PROTOCOL_ERROR));
    // The expected code 0x0007 matches the reply's last two bytes, reported as the board's own
    // status and not as a protocol error.
    QTest::newRow("board refuses") << 4 << QByteArray("86 FF 22 00 07") << -1
                                   << abortText(HipAbortStatus::CriticalError,
                                                StatusCode{0x0007, kvo::hip::StatusCodeComponent::APPL,
                                                           kvo::hip::StatusCodeSystem::READER_EB});
}

void tst_SigDetMeasurement::replyValue()
{
    QFETCH(int, parameter);
    QFETCH(QByteArray, reply);
    QFETCH(int, value);
    QFETCH(QString, abortText);
    // Set before the app exists, so the canned bytes answer the first and only SIGDET request.
    if (!reply.isEmpty())
        board().answerNextWith(SIGDET, hex(reply));
    makeApp(NfcType::TypeA_106, static_cast<uint8_t>(parameter));

    QVERIFY(runToEnd());

    // A negative value marks the rows that must abort without emitting a result.
    if (value < 0) {
        QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
        QCOMPARE(m_view->abortTexts, QStringList(abortText));
        QCOMPARE(m_results->size(), 0);
    } else {
        QCOMPARE(m_view->log, QStringList({"started", "received", "finished"}));
        QCOMPARE(m_results->at(0).at(1).value<uint16_t>(), uint16_t(value));
    }
}

void tst_SigDetMeasurement::typeOutsideTable()
{
    // 13 is none of the types in the request table; the log then has no "started", so the run ends
    // before the measurement begins.
    makeApp(static_cast<NfcType>(13));

    QVERIFY(runToEnd());

    QCOMPARE(m_view->log, QStringList({"aborted", "finished"}));
    QCOMPARE(m_view->abortTexts, QStringList(abortText(HipAbortStatus::InitializationFailed,
                                                       StatusCode::gui(kvo::hip::GENERAL_ERROR))));
    // Checked and switched, but no connection of its own: no RF upload, no request.
    const QList<uint8_t> sent = hostCommands(board());
    QVERIFY(!sent.contains(0xB0));
    QVERIFY(!sent.contains(SIGDET));
}

void tst_SigDetMeasurement::unplugDuringMeasurement()
{
    makeApp(NfcType::TypeB_106);
    // On the worker, right before the request: its answer comes too late to matter.
    connect(
        m_app.get(), &SigDetMeasurement::measurementStarted, this,
        [this] { board().delayNextReply(std::chrono::milliseconds(1500)); }, Qt::DirectConnection);
    m_app->start();
    // Also stops waiting if the run has already finished, so a run that never sends the request
    // fails the checks below and does not hang.
    QVERIFY(QTest::qWaitFor([this] { return !hostFrames(board(), SIGDET).empty() || m_view->finished(); },
                            RUN_TIMEOUT_MS));
    board().unplug();
    QVERIFY(QTest::qWaitFor([this] { return m_view->finished(); }, RUN_TIMEOUT_MS));
    // The thread itself must end too, not just the view's record of it.
    QVERIFY(m_app->wait(RUN_TIMEOUT_MS));

    QCOMPARE(m_view->count(QStringLiteral("aborted")), 1);
    // Only the prefix is compared, since the text of a lost connection may carry more detail.
    QVERIFY2(m_view->abortTexts.first().startsWith(abortText(HipAbortStatus::ConnectionLost)),
             qPrintable(m_view->abortTexts.first()));
    QCOMPARE(m_results->size(), 0);
}

QTEST_MAIN(tst_SigDetMeasurement)
#include "tst_SigDetMeasurement.moc"

/*
 * Runs the Discovery application against a virtual board through AppRunFixture. Starting and
 * aborting are checked through the records and 0x9C frames the board received, and events injected
 * into the board are followed to the signals the application emits. DiscoveryProbe turns
 * cardsDetected, lpcdCountUpdated and hceStatusReceived into strings and numbers, while the
 * fixture's FrameTestView logs start, abort and finish. Each test gets a fresh fixture in `init`,
 * and `cleanup` destroys the application before the probe and the fixture. The helpers `entry` and
 * `detect` build detect-event payloads byte by byte, so rows can also announce counts or lengths
 * that differ from the bytes carried.
 */
#include "apps/Cache.h"
#include "apps/Discovery.h"
#include "apps/PollingConfigConverter.h"
#include "model/AppConfigPollingSetting.h"

#include "support/AppRunFixture.h"
#include "support/ByteText.h"
#include "support/FrameTestView.h"
#include "support/TestSettings.h"

#include <QTest>

#include <memory>

using kvo::apps::Cache;
using kvo::apps::Discovery;
using kvo::apps::HCEEvents;
using kvo::apps::HipAbortStatus;
using kvo::model::CardDetail;
using kvo::vboard::VirtualBoard;
using Bytes = std::vector<uint8_t>;

namespace {

// These are the command codes looked up in the board's transcript, and the application number
// expected in the polling record and in the start frame.
constexpr uint8_t START_STOP = 0x9C;
constexpr uint8_t POLLING_RECORD = 0x9D;
constexpr uint8_t DISCOVERY_APP = 2;

// The application of the last 0x9C the host sent: 0 stops.
int startedApplication(const VirtualBoard &board)
{
    const auto frame = lastFromHost(board, START_STOP).frame;
    // Byte 3 of the frame carries the application; a frame too short to hold it gives -1, which no
    // compared value matches.
    return frame.size() > 3 ? frame[3] : -1;
}

// "4 0 0/0 01020304": protocol, technology, both bit rates and the identifier of one card.
QString describe(const CardDetail &card)
{
    // Codes are written in decimal and the identifier as the card's deviceId string, so an empty
    // identifier leaves a trailing space.
    return QStringLiteral("%1 %2 %3/%4 %5")
        .arg(int(card.protocol))
        .arg(int(card.technology))
        .arg(int(card.bitratePiccToPcd))
        .arg(int(card.bitratePcdToPicc))
        .arg(QString::fromStdString(card.deviceId));
}

// One card entry of a detect event: protocol, technology, both bit rates, the identifier with
// its length, padded to ten bytes.
Bytes entry(uint8_t protocol, uint8_t technology, uint8_t piccToPcd, uint8_t pcdToPicc, const Bytes &id,
            int announcedLength = -1)
{
    // The length byte is the real identifier size unless announcedLength is given, which lets a
    // row announce more bytes than it carries.
    Bytes bytes{protocol, technology, piccToPcd, pcdToPicc,
                uint8_t(announcedLength < 0 ? int(id.size()) : announcedLength)};
    bytes.insert(bytes.end(), id.begin(), id.end());
    // Five header bytes and ten identifier bytes make an entry of 15 bytes; for example,
    // `entry(4,0,0,0,{1,2,3,4})` gives 04 00 00 00 04 01 02 03 04 followed by six zeros.
    bytes.resize(15, 0);
    return bytes;
}

Bytes detect(uint8_t flags, uint8_t count, const std::vector<Bytes> &entries)
{
    // Flags come first, then the count byte; the count is not checked against the entries passed,
    // so a row can announce more than it carries.
    Bytes payload{flags, count};
    for (const Bytes &e : entries)
        payload.insert(payload.end(), e.begin(), e.end());
    return payload;
}

// What the view receives of the application, on the GUI thread as the view does.
struct Report
{
    QStringList cards;
    bool newCycle = false;
};

class DiscoveryProbe : public QObject
{
public:
    void attach(Discovery &app)
    {
        connect(&app, &Discovery::cardsDetected, this,
                [this](const std::vector<CardDetail> &cards, bool newCycle) {
                    // Connected with the probe as context, these lambdas run in the probe's
                    // thread, so the lists are filled where the test reads them.
                    Report report;
                    for (const CardDetail &card : cards)
                        report.cards.append(describe(card));
                    report.newCycle = newCycle;
                    reports.append(report);
                });
        connect(&app, &Discovery::lpcdCountUpdated, this,
                [this](uint8_t count) { lpcdCounts.append(count); });
        connect(&app, &Discovery::hceStatusReceived, this,
                [this](HCEEvents event) { hceEvents.append(int(event)); });
    }

    // Reports are kept in arrival order, one for each cardsDetected signal.
    QList<Report> reports;
    QList<int> lpcdCounts;
    QList<int> hceEvents;
};

} // namespace

// Lets QTest data columns carry raw payloads.
Q_DECLARE_METATYPE(Bytes)

// The discovery application against the virtual board: what its start and stop send, how each
// event's payload reaches the view, and which payloads end the run.
class tst_Discovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startSendsDiscoveryRecordAndStops();
    void detectEvent_data();
    void detectEvent();
    void lpcdAndHceNotifications();
    void corruptEventEndsRun_data();
    void corruptEventEndsRun();
    void startRefusedStillStops();
    void scriptedTagsReported();

private:
    // The virtual board belongs to the fixture and is made anew for each test.
    VirtualBoard &board() { return m_run.board(); }
    // A new application with the view stand-in and probe attached, started and running.
    [[nodiscard]] bool startRunning();
    // True once the fixture sees the run finish within its timeout.
    [[nodiscard]] bool waitEnded();
    // Sends the board an event and waits until the view has one more report than before.
    [[nodiscard]] bool waitReports(int count);

    AppRunFixture m_run;
    FrameTestView *m_view = nullptr; // kept by m_run
    std::unique_ptr<DiscoveryProbe> m_probe;
    // Declared last, so it is destroyed first; `cleanup` also resets it before the probe and the
    // fixture.
    std::unique_ptr<Discovery> m_app;
};

void tst_Discovery::initTestCase()
{
    isolateSettings();
}

void tst_Discovery::init()
{
    kvo::model::AppConfigPollingSetting polling(nullptr); // the discovery view's application code
    // The fixture is set up with the record converted from default polling settings; on failure
    // its error text becomes the failure message.
    QVERIFY2(m_run.setUp({}, kvo::apps::convertConfig(&polling)), qPrintable(m_run.error()));
    // Only what a test injects or presents reaches the view: no empty cycles in between.
    auto settings = board().engineSettings();
    settings.discovery.cycle = std::chrono::seconds(60);
    board().setEngineSettings(settings);
}

void tst_Discovery::cleanup()
{
    // Destroying the application first means it stops before the probe and the board it talks to
    // go away.
    m_app.reset();
    m_probe.reset();
    m_run.tearDown();
}

bool tst_Discovery::startRunning()
{
    // The previous application is destroyed before a new one is made, so only one is attached to
    // the fixture at a time.
    m_app.reset();
    m_probe = std::make_unique<DiscoveryProbe>();
    m_app = std::make_unique<Discovery>();
    m_view = &m_run.attach(*m_app);
    m_probe->attach(*m_app);
    m_app->start();
    // The result is false when the view never sees the run start in time, as when the board
    // refuses the start.
    return m_view->waitStarted(RUN_TIMEOUT_MS);
}

bool tst_Discovery::waitEnded()
{
    return m_run.waitEnded();
}

bool tst_Discovery::waitReports(int count)
{
    // Only the probe's list is polled; events are processed while waiting, which delivers queued
    // signals to the probe. The result is false after RUN_TIMEOUT_MS.
    return QTest::qWaitFor([&] { return m_probe->reports.size() >= count; }, RUN_TIMEOUT_MS);
}

void tst_Discovery::startSendsDiscoveryRecordAndStops()
{
    QVERIFY(startRunning());
    const auto polling = board().lastRecord(POLLING_RECORD);
    QVERIFY(polling.has_value());
    // The first byte of the polling record and byte 3 of the start frame both name the discovery
    // application.
    QCOMPARE(polling->at(0), DISCOVERY_APP);
    QCOMPARE(board().runningApplication(), DISCOVERY_APP);
    QCOMPARE(startedApplication(board()), int(DISCOVERY_APP));

    m_app->abort();
    QVERIFY(waitEnded());
    // A user abort logs no "aborted", only the finish.
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
    QCOMPARE(startedApplication(board()), 0);
    QCOMPARE(board().runningApplication(), uint8_t(0));
}

void tst_Discovery::detectEvent_data()
{
    QTest::addColumn<Bytes>("payload");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QStringList>("cards"); // protocol technology piccToPcd/pcdToPicc id
    QTest::addColumn<bool>("newCycle");
    QTest::addColumn<QStringList>("warnings");

    const Bytes t4t = entry(4, 0, 0, 0, {0x01, 0x02, 0x03, 0x04});
    // This row is `detect(0x80, 1, {t4t})` written out: 80 sets the cycle flag, 01 is the count,
    // and the 15-byte entry follows.
    QTest::newRow("one T4T card, new cycle")
        << hex("80 01 04 00 00 00 04 01 02 03 04 00 00 00 00 00 00") << true
        << QStringList{"4 0 0/0 01020304"} << true << QStringList{};
    QTest::newRow("no cards, same cycle") << hex("00 00") << true << QStringList{} << false << QStringList{};
    QTest::newRow("no cards, new cycle") << hex("80 00") << true << QStringList{} << true << QStringList{};
    // 7F sets every bit except bit 7 and still reports no new cycle.
    QTest::newRow("only bit 7 flags a cycle")
        << hex("7F 00") << true << QStringList{} << false << QStringList{};
    QTest::newRow("identifier of length 0")
        << detect(0, 1, {entry(2, 0, 0, 0, {})}) << true << QStringList{"2 0 0/0 "} << false << QStringList{};
    // The entry announces 12 identifier bytes but only ten follow, and all ten are reported.
    QTest::newRow("identifier length 12 uses the ten bytes")
        << detect(0, 1, {entry(3, 2, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 12)}) << true
        << QStringList{"3 2 1/2 0102030405060708090A"} << false << QStringList{};
    QTest::newRow("upper case, two digits a byte") << detect(0, 1, {entry(5, 3, 4, 5, {0x0A, 0xFF})}) << true
                                                   << QStringList{"5 3 4/5 0AFF"} << false << QStringList{};
    QTest::newRow("codes outside the tables passed on")
        << detect(0, 1, {entry(9, 5, 7, 15, {0x11})}) << true << QStringList{"9 5 7/15 11"} << false
        << QStringList{};
    QTest::newRow("two cards in the board's order")
        << detect(0x80, 2, {t4t, entry(6, 2, 2, 2, {0xAB})}) << true
        << QStringList{"4 0 0/0 01020304", "6 2 2/2 AB"} << true << QStringList{};
    // 0x12 announces 18 entries; the whole event is dropped with one warning, while 17 is still
    // accepted in the last row.
    QTest::newRow("18 entries announced: dropped")
        << hex("00 12") << false << QStringList{} << false << QStringList{"Invalid number of entries"};
    QStringList fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen << QStringLiteral("Unexpected end of buffer");
    // The expected warnings come one per byte the missing entry lacks: fifteen for a whole entry.
    QTest::newRow("2 announced, 1 carried: the missing one is not a card")
        << detect(0x80, 2, {t4t}) << true << QStringList{"4 0 0/0 01020304"} << true << fifteen;
    // This payload has 8 bytes; after the 2-byte header, 6 of the 15 entry bytes remain, so nine
    // warnings are expected and no card is reported.
    QTest::newRow("entry cut short: not a card") << Bytes{0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x04, 0x01}
                                                 << true << QStringList{} << false << fifteen.mid(0, 9);

    // 17 announced in a full frame (254 bytes): 16 whole entries and 12 bytes of the 17th.
    std::vector<Bytes> sixteen;
    QStringList sixteenCards;
    for (uint8_t i = 0; i < 16; ++i) {
        sixteen.push_back(entry(4, 0, 0, 0, {i}));
        // Identifiers are two upper-case hex digits, so 10 appears as 0A.
        sixteenCards << QStringLiteral("4 0 0/0 %1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    }
    Bytes full = detect(0x80, 17, sixteen);
    const Bytes cut = entry(4, 0, 0, 0, {0x77});
    // 2 header bytes plus 16 entries of 15 bytes make 242; the 12 bytes added reach 254 and leave
    // 3 missing, hence three warnings.
    full.insert(full.end(), cut.begin(), cut.begin() + 12);
    QTest::newRow("17 announced in a full frame")
        << full << true << sixteenCards << true << fifteen.mid(0, 3);
}

void tst_Discovery::detectEvent()
{
    QFETCH(Bytes, payload);
    QFETCH(bool, reported);
    QFETCH(QStringList, cards);
    QFETCH(bool, newCycle);
    QFETCH(QStringList, warnings);

    QVERIFY(startRunning());
    // QTest fails a test whose ignored message never arrives, so every listed warning must
    // actually be printed.
    for (const QString &warning : warnings)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    board().injectEvent(Discovery::EVT_DISCOVERY_STATUS, payload);
    // A well-formed event behind it shows that the run goes on and that nothing else came first.
    board().injectEvent(Discovery::EVT_DISCOVERY_STATUS, detect(0, 1, {entry(2, 0, 0, 0, {0xEE})}));
    // A dropped event leaves only the trailing report, so one report is awaited instead of two.
    QVERIFY(waitReports(reported ? 2 : 1));
    const QStringList last{QStringLiteral("2 0 0/0 EE")};
    // The trailing card is always reported last, showing that the run went on after the tested
    // event.
    QCOMPARE(m_probe->reports.last().cards, last);
    if (reported) {
        QCOMPARE(m_probe->reports.size(), 2);
        QCOMPARE(m_probe->reports.first().cards, cards);
        QCOMPARE(m_probe->reports.first().newCycle, newCycle);
    } else {
        QCOMPARE(m_probe->reports.size(), 1);
    }
    // No abort is logged, so no detect payload here ends the run.
    QCOMPARE(m_view->log, QStringList{"started"});
}

void tst_Discovery::lpcdAndHceNotifications()
{
    QVERIFY(startRunning());
    board().injectEvent(Discovery::EVT_LPCD_NTF, {5});
    board().injectEvent(Discovery::EVT_HCE_NTF, {3});
    // 255 shows that the whole byte range reaches the view unchanged.
    board().injectEvent(Discovery::EVT_LPCD_NTF, {255});
    board().injectEvent(Discovery::EVT_HCE_NTF, {7});
    // Waiting for the second HCE event, injected last, relies on the events arriving in the order
    // injected.
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->hceEvents.size(), 2, RUN_TIMEOUT_MS);
    QCOMPARE(m_probe->lpcdCounts, QList<int>({5, 255}));
    QCOMPARE(m_probe->hceEvents, QList<int>({3, 7}));
    QVERIFY(m_probe->reports.isEmpty());
    QCOMPARE(m_view->log, QStringList{"started"});
}

void tst_Discovery::corruptEventEndsRun_data()
{
    QTest::addColumn<uint8_t>("code");
    QTest::addColumn<Bytes>("payload");
    QTest::addColumn<QString>("warning"); // empty: the frame's own check, before the handler

    // A detect event needs at least its flags and count bytes, so one byte is corrupt.
    QTest::newRow("detect, 1 byte") << Discovery::EVT_DISCOVERY_STATUS << Bytes{0x80}
                                    << "Corrupt EVT_DISCOVERY_STATUS event received 1";
    QTest::newRow("LPCD, none") << Discovery::EVT_LPCD_NTF << Bytes{} << QString();
    // LPCD and HCE notifications carry exactly one byte; two bytes draw the handler's warning.
    QTest::newRow("LPCD, 2 bytes") << Discovery::EVT_LPCD_NTF << Bytes{1, 2}
                                   << "Corrupt EVT_LPCD_NTF event received 2";
    QTest::newRow("HCE, none") << Discovery::EVT_HCE_NTF << Bytes{} << QString();
    QTest::newRow("HCE, 2 bytes") << Discovery::EVT_HCE_NTF << Bytes{3, 4}
                                  << "Corrupt EVT_HCE_NTF event received 2";
}

void tst_Discovery::corruptEventEndsRun()
{
    QFETCH(uint8_t, code);
    QFETCH(Bytes, payload);
    QFETCH(QString, warning);

    QVERIFY(startRunning());
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    board().injectEvent(code, payload);
    QVERIFY(waitEnded());
    // A corrupt event aborts with a communication error before any signal reaches the probe.
    QCOMPARE(m_view->log, QStringList({"started", "aborted", "finished"}));
    QCOMPARE(m_view->abortTexts.first(), abortText(HipAbortStatus::CommunicationError));
    QVERIFY(m_probe->reports.isEmpty() && m_probe->lpcdCounts.isEmpty() && m_probe->hceEvents.isEmpty());
    // The board is told to stop all the same.
    QCOMPARE(startedApplication(board()), 0);
}

void tst_Discovery::startRefusedStillStops()
{
    // The board refuses the next start frame with status 0x0004.
    board().answerNextWithStatus(START_STOP, 0x22, 0x0004);
    QVERIFY(!startRunning());
    QVERIFY(waitEnded());
    // No "started" is logged: the refusal comes before the run begins.
    QCOMPARE(m_view->log, QStringList({"aborted", "finished"}));
    QCOMPARE(m_view->abortTexts.first(),
             abortText(HipAbortStatus::InitializationFailed, readerBoardStatus(0x0004)));
    // The abort text begins with this prefix and carries the board's status.
    QVERIFY(m_view->abortTexts.first().startsWith(QStringLiteral("Initialization of device failed:")));
    QCOMPARE(startedApplication(board()), 0);
}

void tst_Discovery::scriptedTagsReported()
{
    auto settings = board().engineSettings();
    // A 50 ms cycle makes the board report the presented tags repeatedly, so two reports arrive
    // quickly.
    settings.discovery.cycle = std::chrono::milliseconds(50);
    board().setEngineSettings(settings);
    kvo::vboard::VirtualTag typeA;
    typeA.uid = {0x04, 0xA1, 0x0B, 0xFF};
    kvo::vboard::VirtualTag typeF;
    typeF.uid = {0x01, 0x2E, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81};
    typeF.protocol = 3;
    typeF.technology = 2;
    typeF.bitRatePiccToPcd = 1;
    typeF.bitRatePcdToPicc = 1;
    QVERIFY(board().presentTag(typeA));
    QVERIFY(board().presentTag(typeF));
    kvo::model::AppConfigPollingSetting polling(nullptr);
    // The polling record with type A and F212 enabled is stored in the shared cache before the run
    // starts.
    polling.pollTypeA = polling.pollTypeF212 = true;
    Cache::instance()->set(kvo::apps::convertConfig(&polling));

    QVERIFY(startRunning());
    QVERIFY(waitReports(2));
    for (const Report &report : std::as_const(m_probe->reports)) {
        // Every report lists both tags in the order they were presented; the type A tag keeps its
        // default codes, so it appears as 4 0 0/0.
        QCOMPARE(report.cards, QStringList({"4 0 0/0 04A10BFF", "3 2 1/1 012E3C4D5E6F7081"}));
        QVERIFY(report.newCycle);
    }
    // The unplugged board is a lost connection, with no stop sent.
    board().clearTranscript();
    board().unplug();
    QVERIFY(waitEnded());
    QCOMPARE(m_view->abortTexts, QStringList{abortText(HipAbortStatus::ConnectionLost)});
    QVERIFY(!hostCommands(board()).contains(START_STOP));
}

// A QCoreApplication is enough, since nothing here uses widgets.
QTEST_GUILESS_MAIN(tst_Discovery)
#include "tst_Discovery.moc"

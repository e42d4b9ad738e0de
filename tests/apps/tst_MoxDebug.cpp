#include "apps/Cache.h"
#include "apps/MoxDebug.h"
#include "hip/PollingConfiguration.h"
#include "hip/StatusCode.h"
#include "model/IKvoCommandExecutor.h"

#include "support/AppRunFixture.h"
#include "support/ByteText.h"
#include "support/FrameTestView.h"
#include "support/TestSettings.h"

#include <QTest>

#include <functional>
#include <memory>

using kvo::apps::Cache;
using kvo::apps::HipAbortStatus;
using kvo::apps::MoxDebug;
using kvo::hip::StatusCode;
using kvo::model::RfTestWaveform;
using kvo::vboard::VirtualBoard;
using Bytes = std::vector<uint8_t>;

// Arms the board before the start, or acts once the run is on.
using BoardStep = std::function<void(VirtualBoard &)>;
Q_DECLARE_METATYPE(BoardStep)

namespace {

// The application posts nothing; a view stands behind this in the program.
class NoCommands : public kvo::model::commands::IKvoCommandExecutor
{
public:
    std::future<unsigned short> execute(std::unique_ptr<kvo::model::commands::KvoCommand> command) override
    {
        return command->result();
    }
};

} // namespace

// The RF debug output against the virtual board: the setting of the first pass, settings handed
// over while it runs, and the stop's idle setting.
class tst_MoxDebug : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstPassSendsPendingSetting_data();
    void firstPassSendsPendingSetting();
    void onlyLastOfSeveralSettingsSent();
    void runEnds_data();
    void runEnds();

private:
    VirtualBoard &board() { return m_fixture.board(); }
    MoxDebug &makeApp();
    [[nodiscard]] bool startAndWaitOutput();
    [[nodiscard]] std::vector<QByteArray> outputs();

    AppRunFixture m_fixture;
    NoCommands m_executor;
    FrameTestView *m_view = nullptr; // kept by m_fixture
    std::unique_ptr<MoxDebug> m_app;
};

namespace {

constexpr uint8_t RF_TEST_WAVE = 0x91;
const QByteArray IDLE("91 06 00 00 15 18 64 01");

} // namespace

void tst_MoxDebug::initTestCase()
{
    isolateSettings();
}

void tst_MoxDebug::init()
{
    QVERIFY2(m_fixture.setUp(), qPrintable(m_fixture.error()));
}

void tst_MoxDebug::cleanup()
{
    m_app.reset();
    m_fixture.tearDown();
}

MoxDebug &tst_MoxDebug::makeApp()
{
    m_app = std::make_unique<MoxDebug>(m_executor);
    m_view = &m_fixture.attach(*m_app);
    return *m_app;
}

// Starts the run and waits until the first setting reached the board.
bool tst_MoxDebug::startAndWaitOutput()
{
    m_app->start();
    return QTest::qWaitFor([this] { return !outputs().empty() || m_view->finished(); }, RUN_TIMEOUT_MS) &&
           !m_view->finished();
}

std::vector<QByteArray> tst_MoxDebug::outputs()
{
    std::vector<QByteArray> all;
    for (const Bytes &frame : hostFrames(board(), RF_TEST_WAVE))
        all.push_back(toHex(frame));
    return all;
}

void tst_MoxDebug::firstPassSendsPendingSetting_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("first");

    QTest::newRow("PRBS-9, 4500 mV, 120") << true << QByteArray("91 06 00 02 11 94 78 01");
    // As the panel starts: carrier, 5000 mV, 100 %.
    QTest::newRow("nothing set") << false << QByteArray("91 06 00 01 13 88 B1 01");
}

// Mode, RF configuration and system record go first; then the output is switched on without a
// start command, and the stop switches it to the idle setting.
void tst_MoxDebug::firstPassSendsPendingSetting()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, first);
    MoxDebug &app = makeApp();
    if (set)
        app.setRfOutput(RfTestWaveform::PRBS9, 4500, 120);

    QVERIFY(startAndWaitOutput());
    QCOMPARE(board().mode(), uint8_t(0x41));
    QList<uint8_t> sent = hostCommands(board());
    sent.removeAll(0xB0);
    QCOMPARE(sent, QList<uint8_t>({0xA1, 0xA2, 0xA6, 0xA3, 0x89, RF_TEST_WAVE}));
    QVERIFY(hostFrames(board(), 0xB0).size() > 1);
    QVERIFY(Cache::instance()->has<kvo::hip::PollingConfiguration>());
    QCOMPARE(outputs(), std::vector<QByteArray>{first});

    app.abort();
    QVERIFY(m_fixture.waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
    QCOMPARE(outputs(), (std::vector<QByteArray>{first, IDLE}));
    QCOMPARE(hostCommands(board()).constLast(), RF_TEST_WAVE);
}

// Three settings while the worker waits for the board's answer to the one before: only the last
// goes out, once.
void tst_MoxDebug::onlyLastOfSeveralSettingsSent()
{
    MoxDebug &app = makeApp();
    QVERIFY(startAndWaitOutput());

    board().delayNextReply(std::chrono::milliseconds(600));
    app.setRfOutput(RfTestWaveform::CW, 5000, 10);
    QVERIFY(QTest::qWaitFor([this] { return outputs().size() == 2; }, RUN_TIMEOUT_MS));
    app.setRfOutput(RfTestWaveform::PRBS9, 5000, 20);
    app.setRfOutput(RfTestWaveform::PRBS15, 4000, 30);
    app.setRfOutput(RfTestWaveform::PRBS15, 4200, 40);
    QVERIFY(QTest::qWaitFor([this] { return outputs().size() == 3; }, RUN_TIMEOUT_MS));
    QTest::qWait(200); // nothing more may follow
    QCOMPARE(outputs().size(), size_t(3));
    QCOMPARE(outputs().back(), QByteArray("91 06 00 03 10 68 28 01"));
    QCOMPARE(board().lastRecord(RF_TEST_WAVE), std::optional<Bytes>(hex("03 10 68 28 01")));

    app.abort();
    QVERIFY(m_fixture.waitEnded());
    QCOMPARE(m_view->log, QStringList({"started", "finished"}));
}

void tst_MoxDebug::runEnds_data()
{
    QTest::addColumn<BoardStep>("before"); // before the start
    QTest::addColumn<BoardStep>("during"); // once on; null: abort() is the end
    QTest::addColumn<QString>("abortText");
    QTest::addColumn<bool>("idleSent");

    const BoardStep none;
    QTest::newRow("setting refused") << BoardStep([](VirtualBoard &board) {
        board.answerNextWithStatus(RF_TEST_WAVE, 0x22, 0x0006);
    }) << none << abortText(HipAbortStatus::CommunicationError)
                                     << true;
    QTest::newRow("idle setting refused")
        << none
        << BoardStep([](VirtualBoard &board) { board.answerNextWithStatus(RF_TEST_WAVE, 0x22, 0x0005); })
        << abortText(HipAbortStatus::CriticalError, readerBoardStatus(0x0005)) << true;
    QTest::newRow("no board identified") << none << BoardStep([](VirtualBoard &) {
        kvo::model::BoardIdent::instance()->setBoardIdent(QString(), QString());
    }) << QString() << false;
    QTest::newRow("board unplugged") << none << BoardStep([](VirtualBoard &board) { board.unplug(); })
                                     << abortText(HipAbortStatus::ConnectionLost) << false;
}

void tst_MoxDebug::runEnds()
{
    QFETCH(BoardStep, before);
    QFETCH(BoardStep, during);
    QFETCH(QString, abortText);
    QFETCH(bool, idleSent);
    if (before)
        before(board());
    MoxDebug &app = makeApp();

    app.start();
    QVERIFY(QTest::qWaitFor([this] { return !outputs().empty(); }, RUN_TIMEOUT_MS));
    if (during) {
        during(board());
        if (board().isPlugged())
            app.abort();
    }
    QVERIFY(m_fixture.waitEnded());

    QStringList log{QStringLiteral("started")};
    if (!abortText.isEmpty())
        log << QStringLiteral("aborted");
    log << QStringLiteral("finished");
    QCOMPARE(m_view->log, log);
    QCOMPARE(m_view->abortTexts, abortText.isEmpty() ? QStringList() : QStringList(abortText));
    QCOMPARE(outputs().back() == IDLE, idleSent);
}

QTEST_MAIN(tst_MoxDebug)
#include "tst_MoxDebug.moc"

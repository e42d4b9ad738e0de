#include "support/AppRunFixture.h"
#include "support/BoardTranscript.h"

#include "apps/Discovery.h"
#include "apps/EMVCoLoopback.h"
#include "apps/Felica.h"
#include "apps/GpioApp.h"
#include "apps/HCE.h"
#include "apps/NDEFApp.h"
#include "apps/QMeasurement.h"
#include "apps/RssiMeasurement.h"
#include "model/FeliCaSettingsParam.h"
#include "model/IKvoCommandExecutor.h"
#include "model/KvoCommand.h"

#include <QTest>

#include <memory>

using kvo::apps::HipAbortStatus;
using kvo::vboard::malformed::Kind;

Q_DECLARE_METATYPE(Kind)

namespace {

// Takes the NDEF application's commands and drops them.
class DroppingExecutor : public kvo::model::commands::IKvoCommandExecutor
{
public:
    std::future<unsigned short> execute(std::unique_ptr<kvo::model::commands::KvoCommand> command) override
    {
        auto future = command->result();
        command->setResult(0);
        return future;
    }
};

constexpr uint8_t OVERCURRENT = 2; // system status that ends any run with its own reason

} // namespace

// The board's malformed events against the applications that read them: each "short" one is
// refused and ends the run with the communication error; a "long" one is refused where the
// layout has a fixed size and taken where more bytes are allowed, so the run goes on until a
// system status ends it.
class tst_MalformedEventsInRuns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eventAgainstItsApplication_data();
    void eventAgainstItsApplication();

private:
    std::unique_ptr<kvo::apps::HipMeasurement> make(const QByteArray &app);

    AppRunFixture m_run;
    kvo::model::FeliCaSettingsParam m_felicaSettings{nullptr};
    DroppingExecutor m_executor;
    std::unique_ptr<kvo::apps::HipMeasurement> m_app;
};

void tst_MalformedEventsInRuns::initTestCase() {}

void tst_MalformedEventsInRuns::init()
{
    QVERIFY2(m_run.setUp({}, AppRunFixture::pollingAB()), qPrintable(m_run.error()));
    // Only the injected events: no sweeps, cycles or readings of the board's own in between.
    auto settings = m_run.board().engineSettings();
    settings.qFactor.blockInterval = std::chrono::seconds(60);
    settings.rssi.period = std::chrono::seconds(60);
    settings.discovery.cycle = std::chrono::seconds(60);
    settings.emvco.cycle = std::chrono::seconds(60);
    settings.felica.lineInterval = std::chrono::seconds(60);
    m_run.board().setEngineSettings(settings);
}

void tst_MalformedEventsInRuns::cleanup()
{
    m_app.reset(); // its worker calls into the board
    m_run.tearDown();
}

std::unique_ptr<kvo::apps::HipMeasurement> tst_MalformedEventsInRuns::make(const QByteArray &app)
{
    if (app == "Q-factor")
        return std::make_unique<kvo::apps::QMeasurement>();
    if (app == "RSSI")
        return std::make_unique<kvo::apps::RssiMeasurement>(80, 50);
    if (app == "discovery")
        return std::make_unique<kvo::apps::Discovery>();
    if (app == "HCE")
        return std::make_unique<kvo::apps::HCE>();
    if (app == "EMVCo")
        return std::make_unique<kvo::apps::EMVCoLoopback>();
    if (app == "FeliCa")
        return std::make_unique<kvo::apps::Felica>(m_felicaSettings);
    if (app == "GPIO")
        return std::make_unique<kvo::apps::GpioApp>();
    if (app == "NDEF")
        return std::make_unique<kvo::apps::NDEFApp>(m_executor);
    return {};
}

void tst_MalformedEventsInRuns::eventAgainstItsApplication_data()
{
    QTest::addColumn<QByteArray>("app");
    QTest::addColumn<int>("lastCommand"); // the application sends it this often before it idles
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("code");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("taken");

    const struct
    {
        const char *app;
        int lastCommand;
        int times;
        int code;
        bool longTaken; // the long form lies within what the layout allows
    } cases[] = {
        {"Q-factor", 0x9B, 1, 0xEB, true},   {"Q-factor", 0x9B, 1, 0xEC, true},
        {"RSSI", 0x84, 1, 0xED, true},       {"discovery", 0x9C, 1, 0xE0, true},
        {"discovery", 0x9C, 1, 0xEA, false}, {"discovery", 0x9C, 1, 0xE3, false},
        {"HCE", 0x9C, 1, 0xE3, false},       {"EMVCo", 0x9C, 1, 0xF0, true},
        {"EMVCo", 0x9C, 1, 0xE7, true},      {"FeliCa", 0x9C, 1, 0xF0, true},
        {"GPIO", 0x87, 2, 0xE9, false},      {"NDEF", 0x9C, 1, 0xEF, true},
        {"discovery", 0x9C, 1, 0xEE, true},
    };
    for (const auto &c : cases) {
        QTest::addRow("%s %02X short", c.app, c.code)
            << QByteArray(c.app) << c.lastCommand << c.times << c.code << Kind::Short << false;
        QTest::addRow("%s %02X long", c.app, c.code)
            << QByteArray(c.app) << c.lastCommand << c.times << c.code << Kind::Long << c.longTaken;
    }
}

void tst_MalformedEventsInRuns::eventAgainstItsApplication()
{
    QFETCH(QByteArray, app);
    QFETCH(int, lastCommand);
    QFETCH(int, times);
    QFETCH(int, code);
    QFETCH(Kind, kind);
    QFETCH(bool, taken);

    m_app = make(app);
    QVERIFY(m_app);
    QVERIFY(m_run.startAndWaitRunning(*m_app));
    // An event that comes while a command waits for its reply is dropped by the host, so the
    // events go out after the reply to the application's last command (the GPIO application
    // writes its record again in its first pass).
    QTRY_VERIFY_WITH_TIMEOUT(hostFrames(m_run.board(), lastCommand).size() >= std::size_t(times),
                             RUN_TIMEOUT_MS);
    m_run.board().injectMalformedEvent(uint8_t(code), kind);
    // Sent after it on the same wire, so read after it: this ends the run only when the event
    // before it did not.
    m_run.board().injectSystemStatus(OVERCURRENT);
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_run.view().abortTexts, QStringList(abortText(taken ? HipAbortStatus::Overcurrent
                                                                  : HipAbortStatus::CommunicationError)));
}

QTEST_GUILESS_MAIN(tst_MalformedEventsInRuns)
#include "tst_MalformedEventsInRuns.moc"

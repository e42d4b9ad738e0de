#include "apps/Discovery.h"
#include "apps/EMVCoLoopback.h"
#include "apps/Felica.h"
#include "apps/GpioApp.h"
#include "apps/HCE.h"
#include "apps/HipMeasurement.h"
#include "apps/MoxDebug.h"
#include "apps/NDEFApp.h"
#include "apps/QMeasurement.h"
#include "apps/RssiMeasurement.h"
#include "apps/SigDetMeasurement.h"
#include "model/FeliCaSettingsParam.h"
#include "model/IKvoCommandExecutor.h"
#include "model/KvoConfig.h"

#include "support/AppRunFixture.h"
#include "support/TestSettings.h"

#include <QDeadlineTimer>
#include <QTest>

#include <functional>
#include <memory>
#include <tuple>

using kvo::apps::HipAbortStatus;
using kvo::apps::HipMeasurement;

namespace {

// What the views hand their applications.
struct ViewSide : kvo::model::commands::IKvoCommandExecutor
{
    std::future<unsigned short> execute(std::unique_ptr<kvo::model::commands::KvoCommand> command) override
    {
        return command->result(); // nobody waits for the answer
    }

    kvo::model::KvoConfig config;
    kvo::model::FeliCaSettingsParam felicaSettings{nullptr};
};

// Makes one application as its view does before the start.
using MakeApp = std::function<std::unique_ptr<HipMeasurement>(ViewSide &)>;

// Counts the calls queued to an object: the way a wake-up would reach a worker through the GUI thread.
class QueuedCallCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
    int calls = 0;
};

} // namespace

Q_DECLARE_METATYPE(MakeApp)
Q_DECLARE_METATYPE(kvo::apps::HipAbortStatus)

// What every board application does the same way, one row per application, each against its
// own virtual board.
class tst_BoardApplications : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusedStartShowsBoardStatus_data();
    void refusedStartShowsBoardStatus();
    void boardDataWakesWorkerDirectly_data();
    void boardDataWakesWorkerDirectly();

private:
    // One row per application with an event loop.
    static void addLoopApplications();

    AppRunFixture m_run;
    std::unique_ptr<ViewSide> m_viewSide;
    std::unique_ptr<HipMeasurement> m_app;
};

namespace {

template <typename App> MakeApp maker()
{
    return [](ViewSide &) { return std::make_unique<App>(); };
}

const MakeApp Q_FACTOR = maker<kvo::apps::QMeasurement>();
const MakeApp SIGNAL_DETECTOR = [](ViewSide &) {
    return std::make_unique<kvo::apps::SigDetMeasurement>(kvo::model::NfcType::TypeA_106, 4);
};
const MakeApp RSSI = [](ViewSide &) { return std::make_unique<kvo::apps::RssiMeasurement>(100, 50); };
const MakeApp RF_OUTPUT = [](ViewSide &side) {
    auto app = std::make_unique<kvo::apps::MoxDebug>(side);
    app->setRfOutput(kvo::model::RfTestWaveform::CW, 4500, 120);
    return app;
};
const MakeApp DISCOVERY = maker<kvo::apps::Discovery>();
const MakeApp EMVCO = [](ViewSide &side) {
    auto app = std::make_unique<kvo::apps::EMVCoLoopback>();
    app->runCommandAction(side.config.emvCoSettingsParams());
    return app;
};
const MakeApp FELICA = [](ViewSide &side) {
    return std::make_unique<kvo::apps::Felica>(side.felicaSettings);
};
const MakeApp HCE = maker<kvo::apps::HCE>();
const MakeApp GPIO = [](ViewSide &side) {
    auto app = std::make_unique<kvo::apps::GpioApp>();
    app->triggerUpdateGpios(side.config.gpioSettings());
    return app;
};
const MakeApp NDEF = [](ViewSide &side) { return std::make_unique<kvo::apps::NDEFApp>(side); };

constexpr uint8_t START_STOP = 0x9C;

} // namespace

void tst_BoardApplications::initTestCase()
{
    isolateSettings();
}

void tst_BoardApplications::init()
{
    QVERIFY2(m_run.setUp({}, AppRunFixture::pollingAB()), qPrintable(m_run.error()));
    m_viewSide = std::make_unique<ViewSide>();
}

void tst_BoardApplications::cleanup()
{
    m_app.reset();
    m_run.tearDown();
    m_viewSide.reset();
}

void tst_BoardApplications::refusedStartShowsBoardStatus_data()
{
    QTest::addColumn<MakeApp>("make");
    QTest::addColumn<uint8_t>("refused"); // the command of the start that the board refuses
    QTest::addColumn<HipAbortStatus>("reason");

    QTest::newRow("Q-factor") << Q_FACTOR << uint8_t(0x9B) << HipAbortStatus::InitializationFailed;
    // Its one command is the measurement itself.
    QTest::newRow("signal detector") << SIGNAL_DETECTOR << uint8_t(0x86) << HipAbortStatus::CriticalError;
    QTest::newRow("RSSI") << RSSI << uint8_t(0x84) << HipAbortStatus::InitializationFailed;
    // No start command: the output goes on in the run's first pass, after the system record.
    QTest::newRow("RF output") << RF_OUTPUT << uint8_t(0x89) << HipAbortStatus::InitializationFailed;
    QTest::newRow("discovery") << DISCOVERY << START_STOP << HipAbortStatus::InitializationFailed;
    QTest::newRow("EMVCo loopback") << EMVCO << START_STOP << HipAbortStatus::InitializationFailed;
    QTest::newRow("FeliCa") << FELICA << START_STOP << HipAbortStatus::InitializationFailed;
    QTest::newRow("card emulation") << HCE << START_STOP << HipAbortStatus::InitializationFailed;
    QTest::newRow("GPIO") << GPIO << START_STOP << HipAbortStatus::InitializationFailed;
    QTest::newRow("NDEF") << NDEF << START_STOP << HipAbortStatus::InitializationFailed;
}

void tst_BoardApplications::refusedStartShowsBoardStatus()
{
    QFETCH(MakeApp, make);
    QFETCH(uint8_t, refused);
    QFETCH(HipAbortStatus, reason);

    m_run.board().answerNextWithStatus(refused, 0x22, 0x0004);
    m_app = make(*m_viewSide);
    m_run.attach(*m_app);
    m_app->start();
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_run.view().abortTexts, QStringList(abortText(reason, readerBoardStatus(0x0004))));
}

void tst_BoardApplications::addLoopApplications()
{
    QTest::addColumn<MakeApp>("make");

    QTest::newRow("Q-factor") << Q_FACTOR;
    QTest::newRow("RSSI") << RSSI;
    QTest::newRow("RF output") << RF_OUTPUT;
    QTest::newRow("discovery") << DISCOVERY;
    QTest::newRow("EMVCo loopback") << EMVCO;
    QTest::newRow("FeliCa") << FELICA;
    QTest::newRow("card emulation") << HCE;
    QTest::newRow("GPIO") << GPIO;
    QTest::newRow("NDEF") << NDEF;
}

void tst_BoardApplications::boardDataWakesWorkerDirectly_data()
{
    addLoopApplications();
}

// The board's frames wake the worker from the port's thread; none of them passes through the
// GUI thread's queue on its way.
void tst_BoardApplications::boardDataWakesWorkerDirectly()
{
    QFETCH(MakeApp, make);

    m_app = make(*m_viewSide);
    QueuedCallCounter queued;
    m_app->installEventFilter(&queued);
    QVERIFY(m_run.startAndWaitRunning(*m_app));
    // An event that comes while the worker waits for a reply is dropped: the board reports the
    // overcurrent again until the run ends on it.
    const QDeadlineTimer deadline(RUN_TIMEOUT_MS);
    while (!m_run.view().finished() && !deadline.hasExpired()) {
        m_run.board().injectSystemStatus(2);
        std::ignore = QTest::qWaitFor([this] { return m_run.view().finished(); }, 200);
    }
    QVERIFY(m_run.waitEnded());
    QCOMPARE(m_run.view().abortTexts, QStringList(abortText(HipAbortStatus::Overcurrent)));
    QCOMPARE(queued.calls, 0);
}

QTEST_GUILESS_MAIN(tst_BoardApplications)
#include "tst_BoardApplications.moc"

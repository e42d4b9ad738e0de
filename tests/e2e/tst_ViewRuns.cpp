#include "support/BoardRegistry.h"
#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/OverrideCursors.h"
#include "support/PortSetting.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "apps/HipMeasurement.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/BoardIdent.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"
#include "ui/DiscoveryWidget.h"
#include "ui/EmvcoWidget.h"
#include "ui/FeliCaWidget.h"
#include "ui/GpioWidget.h"
#include "ui/HCEApplicationWidget.h"
#include "ui/NDEFWidget.h"
#include "ui/QMeasurementWidget.h"
#include "ui/RssiMeasurementWidget.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <memory>

using kvo::apps::Cache;
using kvo::apps::HipAbortException;
using kvo::apps::HipAbortStatus;
using kvo::model::AppModel;
using kvo::ui::KvoWidget;
using kvo::vboard::VirtualBoard;
using Bytes = std::vector<uint8_t>;
using PortPair = std::pair<QString, QString>;

// A view under test as one row: how to make it, its Start and Stop buttons, whether the board
// runs what it started, when its run has sent what it sends at the start, and how the board sends
// it a corrupt event.
struct ViewRun
{
    std::function<KvoWidget *(QWidget *parent)> make;
    const char *startButton = nullptr;
    const char *stopButton = nullptr;
    std::function<bool(const VirtualBoard &)> boardRunning;
    std::function<bool(const VirtualBoard &)> settled;
    std::function<void(VirtualBoard &)> corruptEvent;
    // What the project needs before the view can start, if anything.
    std::function<void(kvo::model::KvoConfig &)> prepare = {};
    // The view clears the status bar with each log line the board sends, so "started" shows only
    // until the first one.
    bool logClearsStatus = false;
};
Q_DECLARE_METATYPE(ViewRun)

// Views run against the virtual board through their own buttons: start, the data shown, stop,
// and the ways a run ends badly. Each row is one view.
class tst_ViewRuns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runPattern_data() { views(); }
    void runPattern();
    void corruptEventShowsBox_data() { views(); }
    void corruptEventShowsBox();
    void unplugMidRun_data() { views(); }
    void unplugMidRun();
    void stalledStopEndsInTime_data() { views(); }
    void stalledStopEndsInTime();

    void gpioLevelsLive();

private:
    static void views();
    void open(const ViewRun &run);
    [[nodiscard]] bool startAndWaitRunning();
    [[nodiscard]] bool waitIdle(int timeoutMs = 30000);
    QPushButton *startButton() const { return child<QPushButton>(m_view, m_run.startButton); }
    QPushButton *stopButton() const { return child<QPushButton>(m_view, m_run.stopButton); }
    QString status() const { return m_window->statusBar()->currentMessage(); }

    BoardRegistry m_registry;
    std::unique_ptr<VirtualBoard> m_board;
    std::unique_ptr<kvo::model::KvoConfig> m_project;
    std::unique_ptr<QMainWindow> m_window;
    KvoWidget *m_view = nullptr; // owned by m_window
    ViewRun m_run;
    QStringList m_statusTexts; // every status-bar text, in order
};

namespace {

constexpr int RUN_TIMEOUT_MS = 30000;

QString abortText(HipAbortStatus status)
{
    return QString::fromUtf8(HipAbortException(status, kvo::hip::StatusCode::gui(kvo::hip::SUCCESS), {}).what());
}

constexpr uint8_t READER_APPLICATION = 0x9C;
constexpr uint8_t SWITCHING_POINT = 0x84;
constexpr uint8_t Q_FACTOR = 0x9B;

template<typename View>
KvoWidget *makeView(QWidget *parent)
{
    return new View(parent);
}

bool readerApplicationRuns(const VirtualBoard &board)
{
    return board.runningApplication() != 0;
}

// Measurements the board runs outside its reader applications: the last such command's start flag.
std::function<bool(const VirtualBoard &)> measurementRuns(uint8_t command)
{
    return [command](const VirtualBoard &board) {
        const auto frames = hostFrames(board, command);
        return !frames.empty() && frames.back().size() > 3 && frames.back()[3] != 0;
    };
}

// The start command the worker waits for before it reports the run started.
std::function<bool(const VirtualBoard &)> sentOnce(uint8_t command)
{
    return [command](const VirtualBoard &board) { return !hostFrames(board, command).empty(); };
}

std::function<void(VirtualBoard &)> inject(uint8_t event, Bytes payload)
{
    return [event, payload](VirtualBoard &board) { board.injectEvent(event, payload); };
}

ViewRun gpioRun()
{
    // The pins' record goes out at the start and once more in the first pass.
    return ViewRun{makeView<kvo::ui::GpioWidget>,
                   "startButton",
                   "stopButton",
                   readerApplicationRuns,
                   [](const VirtualBoard &board) { return hostFrames(board, 0x87).size() >= 2; },
                   inject(0xE9, {0, 1, 0, 0, 0, 0, 0})};
}

// A reader application's view with the usual buttons; its corrupt event is one of the application's
// events with a length it refuses.
ViewRun readerRun(std::function<KvoWidget *(QWidget *)> make, uint8_t event, Bytes payload)
{
    return ViewRun{std::move(make),  "startButton", "stopButton", readerApplicationRuns, sentOnce(READER_APPLICATION),
                   inject(event, std::move(payload))};
}

} // namespace

void tst_ViewRuns::views()
{
    QTest::addColumn<ViewRun>("run");
    QTest::newRow("GPIO") << gpioRun();
    // HCE notification of two bytes where one is due.
    QTest::newRow("Discovery") << readerRun(makeView<kvo::ui::DiscoveryWidget>, 0xE3, {1, 2});
    // Status event one byte short.
    ViewRun emvco = readerRun(makeView<kvo::ui::EmvcoWidget>, 0xE7, {1, 2, 3, 0, 1, 0, 4});
    emvco.logClearsStatus = true;
    QTest::newRow("EMVCo") << emvco;
    // Log line shorter than its stamp.
    QTest::newRow("FeliCa") << readerRun(makeView<kvo::ui::FeliCaWidget>, 0xF0, {0, 1});
    // Write status without its 16-bit code.
    QTest::newRow("NDEF") << readerRun(makeView<kvo::ui::NDEFWidget>, 0xEF, {2, 0});
    // The card emulation starts only with a listen phase in the loop.
    ViewRun hce = readerRun(makeView<kvo::ui::HCEApplicationWidget>, 0xE3, {1, 3});
    hce.prepare = [](kvo::model::KvoConfig &project) {
        project.appConfigPolling()->listening = true;
        project.appConfigPolling()->listenTypeA = true;
    };
    QTest::newRow("HCE") << hce;
    // Sweep data without a single sample.
    QTest::newRow("Q-factor") << ViewRun{makeView<kvo::ui::QMeasurementWidget>,
                                         "btnQMeasurementStart",
                                         "btnQMeasurementStop",
                                         measurementRuns(Q_FACTOR),
                                         sentOnce(Q_FACTOR),
                                         inject(0xEB, {0, 1, 2, 3, 4, 5, 6, 7})};
    // RSSI sample one byte short.
    QTest::newRow("RSSI") << ViewRun{makeView<kvo::ui::RssiMeasurementWidget>,
                                     "btnStartDdpcEval",
                                     "btnStopDdpcEval",
                                     measurementRuns(SWITCHING_POINT),
                                     sentOnce(SWITCHING_POINT),
                                     inject(0xED, {0x01, 0x2C, 0x00, 0xC8, 0x03, 0xE8})};
}

void tst_ViewRuns::initTestCase()
{
    isolateSettings();
    kvo::model::initDataBundle();
    kvo::model::BoardIdent::instance();
    QVERIFY(m_registry.isValid());
}

void tst_ViewRuns::init()
{
    // Fresh for each run: a row's preparation stays its own.
    QString errorText;
    bool upgraded = false;
    m_project = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"), errorText,
                                              QStringLiteral("MOX"), upgraded, true);
    QVERIFY2(m_project, qPrintable(errorText));
    m_board = BoardRegistry::plug(m_registry.options());
    QVERIFY(m_board);
    storeConfiguredPort(BoardRegistry::portName(*m_board));
    // No earlier launch left a port pair: the view's start must find its own.
    Cache::instance()->clear();
}

void tst_ViewRuns::cleanup()
{
    m_window.reset();
    m_board.reset();
    clearOverrideCursors();
    AppModel::instance()->setMeasurementRunning(nullptr);
    m_statusTexts.clear();
}

void tst_ViewRuns::open(const ViewRun &run)
{
    m_window = std::make_unique<QMainWindow>();
    m_window->statusBar()->setObjectName(QStringLiteral("statusBar"));
    connect(m_window->statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_statusTexts.append(text);
    });
    m_run = run;
    m_view = run.make(m_window.get());
    m_window->setCentralWidget(m_view);
    if (run.prepare)
        run.prepare(*m_project);
    m_view->setConfig(m_project.get());
    m_window->resize(900, 640);
    m_window->show();
}

bool tst_ViewRuns::startAndWaitRunning()
{
    QTest::mouseClick(startButton(), Qt::LeftButton);
    return QTest::qWaitFor([this] { return stopButton()->isEnabled(); }, RUN_TIMEOUT_MS);
}

bool tst_ViewRuns::waitIdle(int timeoutMs)
{
    return QTest::qWaitFor(
        [this] {
            return startButton()->isEnabled() && !stopButton()->isEnabled() &&
                   AppModel::instance()->measurementRunning() == nullptr;
        },
        timeoutMs);
}

void tst_ViewRuns::runPattern()
{
    QFETCH(ViewRun, run);
    open(run);
    const QString name = m_view->name();
    QTest::mouseClick(startButton(), Qt::LeftButton);
    // Checked port stored, navigation locked, start disabled.
    QCOMPARE(Cache::instance()->get<PortPair>(), PortPair(BoardRegistry::portName(*m_board), QString()));
    QCOMPARE(AppModel::instance()->measurementRunning(), m_view);
    QVERIFY(!startButton()->isEnabled());
    QCOMPARE(status(), QStringLiteral("Starting %1 application...").arg(name));
    QVERIFY(QTest::qWaitFor([this] { return stopButton()->isEnabled(); }, RUN_TIMEOUT_MS));
    QCOMPARE(m_statusTexts.last(), QStringLiteral("%1 started").arg(name));
    if (!run.logClearsStatus)
        QCOMPARE(status(), QStringLiteral("%1 started").arg(name));
    QCOMPARE(overrideCursorDepth(), 0);
    QCOMPARE(AppModel::instance()->measurementRunning(), m_view);
    QVERIFY(run.boardRunning(*m_board));

    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle(1000));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QCOMPARE(status(), QStringLiteral("Application %1 stopped").arg(name));
    QVERIFY(!run.boardRunning(*m_board));
    QCOMPARE(overrideCursorDepth(), 0);
    QCOMPARE(m_statusTexts,
             QStringList({QStringLiteral("Starting %1 application...").arg(name), QStringLiteral("%1 started").arg(name),
                          QStringLiteral("Application %1 stopped").arg(name)}));
    // The next run starts as the first did.
    QVERIFY(startAndWaitRunning());
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle());
}

void tst_ViewRuns::corruptEventShowsBox()
{
    QFETCH(ViewRun, run);
    open(run);
    QVERIFY(startAndWaitRunning());
    // An event that comes while a command waits for its reply is not the run's to see.
    QVERIFY(QTest::qWaitFor([&] { return run.settled(*m_board); }, RUN_TIMEOUT_MS));
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    run.corruptEvent(*m_board);
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen().at(0).text, abortText(HipAbortStatus::CommunicationError));
    QVERIFY(waitIdle());
}

void tst_ViewRuns::unplugMidRun()
{
    QFETCH(ViewRun, run);
    open(run);
    QVERIFY(startAndWaitRunning());
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QElapsedTimer timer;
    timer.start();
    m_board->unplug();
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).text, abortText(HipAbortStatus::ConnectionLost));
    QVERIFY(waitIdle());
    QVERIFY2(timer.elapsed() < 6000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
}

// The board takes the stop and never answers: the run still ends within the abort limit, with
// the failure shown.
void tst_ViewRuns::stalledStopEndsInTime()
{
    QFETCH(ViewRun, run);
    open(run);
    QVERIFY(startAndWaitRunning());
    QVERIFY(QTest::qWaitFor([&] { return run.settled(*m_board); }, RUN_TIMEOUT_MS));
    m_board->dropNextReply();
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle(int(kvo::apps::HipMeasurement::ABORT_TIMEOUT.count()) + 2000));
    QVERIFY2(timer.elapsed() < kvo::apps::HipMeasurement::ABORT_TIMEOUT.count() + 1000,
             qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, 2000));
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Critical);
}

// While the GPIO application runs: a level the board reports for an input shows in its column,
// marks the project and goes back to the board; an edited output goes to the board at once.
void tst_ViewRuns::gpioLevelsLive()
{
    const ViewRun run = gpioRun();
    open(run);
    auto *grid = child<QGridLayout>(m_view, "gridGpio");
    const auto control = [grid](int row, int number) { return grid->itemAtPosition(row, number)->widget(); };
    kvo::model::GpioSetting &pin3 = *m_project->gpioSettings().at(2);
    QVERIFY(pin3.input);
    QVERIFY(!pin3.value);
    QVERIFY(startAndWaitRunning());
    QVERIFY(QTest::qWaitFor([&] { return run.settled(*m_board); }, RUN_TIMEOUT_MS));
    m_project->setUpdated(false);

    m_board->setGpioInputs({false, false, true, false, false, false, false, false});
    QVERIFY(QTest::qWaitFor([&] { return pin3.value; }, RUN_TIMEOUT_MS));
    QVERIFY(qobject_cast<QRadioButton *>(control(5, 3))->isChecked());
    QVERIFY(m_project->updated());
    QVERIFY(QTest::qWaitFor([&] { return m_board->lastRecord(0x87).value_or(Bytes()).at(7) == 1; }, RUN_TIMEOUT_MS));

    // Pin 1 becomes an output driven high.
    qobject_cast<QCheckBox *>(control(1, 1))->click();
    QTest::mouseClick(control(5, 1), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto record = m_board->lastRecord(0x87).value_or(Bytes());
            return record.size() == 24 && record[0] == 1 && record[1] == 1;
        },
        RUN_TIMEOUT_MS));
    QVERIFY(saveShot(m_window.get(), QStringLiteral("gpio-running")));
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle());
}

QTEST_MAIN(tst_ViewRuns)
#include "tst_ViewRuns.moc"

/*
 * Drives a GPIO view end to end against a virtual board that is plugged fresh for every case. Each
 * case clicks the view's own start and stop buttons and then checks the status bar, the shared
 * measurement-running slot, the cached port pair and the frames the board recorded. The
 * data-driven cases take their view from the ViewRun rows that views() supplies. open() must run
 * first in each case, because it builds the window and hooks the status-bar log;
 * startAndWaitRunning and waitIdle then bracket a run. cleanup removes the window before the board
 * and resets the shared cursor and running state, so the next case starts idle.
 */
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
#include "model/AppModel.h"
#include "model/BoardIdent.h"
#include "model/GpioSetting.h"
#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"
#include "ui/GpioWidget.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>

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

// A view under test as one row: how to make it, when its run has sent what it sends at the
// start, and how the board sends it a corrupt event.
struct ViewRun
{
    // Builds the view with the given parent, which takes ownership; open() passes the main window.
    std::function<KvoWidget *(QWidget *parent)> make;
    // Polled through qWaitFor before a case injects anything or edits pins, so it must turn true
    // within RUN_TIMEOUT_MS or the case fails.
    std::function<bool(const VirtualBoard &)> settled;
    std::function<void(VirtualBoard &)> corruptEvent;
};
// Lets QTest::addColumn<ViewRun> and QFETCH carry a whole row through QVariant.
Q_DECLARE_METATYPE(ViewRun)

// Views run against the virtual board through their own buttons: start, the data shown, stop,
// and the ways a run ends badly. Each row is one view.
class tst_GpioViewRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // All four data-driven cases share the same rows, so a view added in views() runs through each
    // of them.
    void runPattern_data() { views(); }
    void runPattern();
    void corruptEventShowsBox_data() { views(); }
    void corruptEventShowsBox();
    void unplugMidRun_data() { views(); }
    void unplugMidRun();
    void stalledStopEndsInTime_data() { views(); }
    void stalledStopEndsInTime();

    // Not data-driven: it reads the GPIO grid, so it builds its row from gpioRun() directly.
    void gpioLevelsLive();

private:
    static void views();
    void open(const ViewRun &run);
    [[nodiscard]] bool startAndWaitRunning();
    [[nodiscard]] bool waitIdle(int timeoutMs = 30000);
    // Looked up by object name on each call rather than cached, so it always follows the view that
    // open() last made.
    QPushButton *startButton() const { return child<QPushButton>(m_view, "startButton"); }
    QPushButton *stopButton() const { return child<QPushButton>(m_view, "stopButton"); }
    // Only the message showing now; m_statusTexts keeps the whole sequence.
    QString status() const { return m_window->statusBar()->currentMessage(); }

    BoardRegistry m_registry;
    std::unique_ptr<VirtualBoard> m_board;
    std::unique_ptr<kvo::model::KvoConfig> m_project;
    std::unique_ptr<QMainWindow> m_window;
    KvoWidget *m_view = nullptr; // owned by m_window
    QStringList m_statusTexts; // every status-bar text, in order
};

namespace {

// Upper bound in ms for every wait on the board: reaching running, settling, a box appearing,
// going idle.
constexpr int RUN_TIMEOUT_MS = 30000;

// Builds the expected box text by constructing the exception with a success status code and taking
// what(), so comparisons follow the exception's own wording.
QString abortText(HipAbortStatus status)
{
    return QString::fromUtf8(HipAbortException(status, kvo::hip::StatusCode::gui(kvo::hip::SUCCESS), {}).what());
}

ViewRun gpioRun()
{
    // The pins' record goes out at the start and once more in the first pass.
    return ViewRun{[](QWidget *parent) { return new kvo::ui::GpioWidget(parent); },
                   [](const VirtualBoard &board) { return hostFrames(board, 0x87).size() >= 2; },
                   [](VirtualBoard &board) { board.injectEvent(0xE9, {0, 1, 0, 0, 0, 0, 0}); }};
}

} // namespace

void tst_GpioViewRun::views()
{
    QTest::addColumn<ViewRun>("run");
    QTest::newRow("GPIO") << gpioRun();
}

void tst_GpioViewRun::initTestCase()
{
    // Runs before any setting is read or written, including the port stored in init.
    isolateSettings();
    kvo::model::initDataBundle();
    kvo::model::BoardIdent::instance();
    QString errorText;
    bool upgraded = false;
    // Loads the bundled default project under the MOX name; on failure the result is null and
    // errorText says why, which the check below prints.
    m_project = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"), errorText,
                                              QStringLiteral("MOX"), upgraded, true);
    QVERIFY2(m_project, qPrintable(errorText));
    QVERIFY(m_registry.isValid());
}

void tst_GpioViewRun::init()
{
    // A fresh virtual board for each case, so a stalled or unplugged board from one case never
    // reaches the next.
    m_board = BoardRegistry::plug(m_registry.options());
    QVERIFY(m_board);
    // Stored as the configured port; runPattern then expects start to put this same name into the
    // cache as the checked port.
    storeConfiguredPort(BoardRegistry::portName(*m_board));
    // No earlier launch left a port pair: the view's start must find its own.
    Cache::instance()->clear();
}

void tst_GpioViewRun::cleanup()
{
    // The window, and with it the view, goes first so that its run ends while the board it talks
    // to still exists. The board comes next, then the global state a failed case may leave behind:
    // override cursors and the running measurement.
    m_window.reset();
    m_board.reset();
    clearOverrideCursors();
    AppModel::instance()->setMeasurementRunning(nullptr);
    m_statusTexts.clear();
}

void tst_GpioViewRun::open(const ViewRun &run)
{
    m_window = std::make_unique<QMainWindow>();
    m_window->statusBar()->setObjectName(QStringLiteral("statusBar"));
    // Logs only non-empty messages, because clearing the bar also emits messageChanged with an
    // empty text; runPattern compares the full list.
    connect(m_window->statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_statusTexts.append(text);
    });
    m_view = run.make(m_window.get());
    m_window->setCentralWidget(m_view);
    // The view works on the shared project object, so edits seen through m_project in
    // gpioLevelsLive are the view's own.
    m_view->setConfig(m_project.get());
    m_window->resize(900, 640);
    m_window->show();
}

bool tst_GpioViewRun::startAndWaitRunning()
{
    QTest::mouseClick(startButton(), Qt::LeftButton);
    // Start alone only reaches launching; the stop button turning on marks running.
    return QTest::qWaitFor([this] { return stopButton()->isEnabled(); }, RUN_TIMEOUT_MS);
}

bool tst_GpioViewRun::waitIdle(int timeoutMs)
{
    // Idle needs all three conditions: start back on, stop off, and the shared running slot
    // cleared, since the buttons alone would not show that the model was released.
    return QTest::qWaitFor(
        [this] {
            return startButton()->isEnabled() && !stopButton()->isEnabled() &&
                   AppModel::instance()->measurementRunning() == nullptr;
        },
        timeoutMs);
}

void tst_GpioViewRun::runPattern()
{
    QFETCH(ViewRun, run);
    open(run);
    const QString name = m_view->name();
    // Clicked directly rather than through startAndWaitRunning, so the launching state can be
    // checked before the run gets further.
    QTest::mouseClick(startButton(), Qt::LeftButton);
    // Checked port stored, navigation locked, start disabled.
    QCOMPARE(Cache::instance()->get<PortPair>(), PortPair(BoardRegistry::portName(*m_board), QString()));
    QCOMPARE(AppModel::instance()->measurementRunning(), m_view);
    QVERIFY(!startButton()->isEnabled());
    QCOMPARE(status(), QStringLiteral("Starting %1 application...").arg(name));
    QVERIFY(QTest::qWaitFor([this] { return stopButton()->isEnabled(); }, RUN_TIMEOUT_MS));
    QCOMPARE(status(), QStringLiteral("%1 started").arg(name));
    QCOMPARE(overrideCursorDepth(), 0);
    QCOMPARE(AppModel::instance()->measurementRunning(), m_view);
    QVERIFY(m_board->runningApplication() != 0);

    QElapsedTimer timer;
    // The whole stop, from click to idle, must take less than one second.
    timer.start();
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle(1000));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QCOMPARE(status(), QStringLiteral("Application %1 stopped").arg(name));
    QCOMPARE(m_board->runningApplication(), uint8_t(0));
    QCOMPARE(overrideCursorDepth(), 0);
    // Exactly these three texts in this order, so nothing else reached the bar between start and
    // stop.
    QCOMPARE(m_statusTexts,
             QStringList({QStringLiteral("Starting %1 application...").arg(name), QStringLiteral("%1 started").arg(name),
                          QStringLiteral("Application %1 stopped").arg(name)}));
    // The next run starts as the first did.
    QVERIFY(startAndWaitRunning());
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle());
}

void tst_GpioViewRun::corruptEventShowsBox()
{
    QFETCH(ViewRun, run);
    open(run);
    QVERIFY(startAndWaitRunning());
    // An event that comes while a command waits for its reply is not the run's to see.
    QVERIFY(QTest::qWaitFor([&] { return run.settled(*m_board); }, RUN_TIMEOUT_MS));
    // Set up before the event goes out, so the box the abort opens is answered with OK instead of
    // blocking.
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    run.corruptEvent(*m_board);
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen().at(0).text, abortText(HipAbortStatus::CommunicationError));
    QVERIFY(waitIdle());
}

void tst_GpioViewRun::unplugMidRun()
{
    QFETCH(ViewRun, run);
    open(run);
    QVERIFY(startAndWaitRunning());
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QElapsedTimer timer;
    timer.start();
    // The unplug must end in a ConnectionLost box and idle within 6 s of this call.
    m_board->unplug();
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, RUN_TIMEOUT_MS));
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).text, abortText(HipAbortStatus::ConnectionLost));
    QVERIFY(waitIdle());
    QVERIFY2(timer.elapsed() < 6000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
}

// The board takes the stop and never answers: the run still ends within the abort limit, with
// the failure shown.
void tst_GpioViewRun::stalledStopEndsInTime()
{
    QFETCH(ViewRun, run);
    open(run);
    QVERIFY(startAndWaitRunning());
    QVERIFY(QTest::qWaitFor([&] { return run.settled(*m_board); }, RUN_TIMEOUT_MS));
    // The board drops its reply to the next command, which is the stop sent by the click below.
    m_board->dropNextReply();
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    // The wait allows the abort limit plus 2 s, but the check below demands idle within the limit
    // plus 1 s; with a limit of N ms, idle must come before N + 1000 ms.
    QVERIFY(waitIdle(int(kvo::apps::HipMeasurement::ABORT_TIMEOUT.count()) + 2000));
    QVERIFY2(timer.elapsed() < kvo::apps::HipMeasurement::ABORT_TIMEOUT.count() + 1000,
             qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    // The box may still be open or pending after idle, so its own wait follows.
    QVERIFY(QTest::qWaitFor([&] { return answerer.done(); }, 2000));
    QCOMPARE(answerer.seen().at(0).title, m_view->name());
    QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Critical);
}

// While the GPIO application runs: a level the board reports for an input shows in its column,
// marks the project and goes back to the board; an edited output goes to the board at once.
void tst_GpioViewRun::gpioLevelsLive()
{
    const ViewRun run = gpioRun();
    open(run);
    auto *grid = child<QGridLayout>(m_view, "gridGpio");
    // Cells are addressed as (row, pin number): row 5 holds the level buttons, read for pin 3 and
    // clicked for pin 1, and row 1 holds the check box clicked for pin 1.
    const auto control = [grid](int row, int number) { return grid->itemAtPosition(row, number)->widget(); };
    // Index 2 of the project's settings is pin 3; it must start as an input at low, or the change
    // below could not be seen.
    kvo::model::GpioSetting &pin3 = *m_project->gpioSettings().at(2);
    QVERIFY(pin3.input);
    QVERIFY(!pin3.value);
    QVERIFY(startAndWaitRunning());
    QVERIFY(QTest::qWaitFor([&] { return run.settled(*m_board); }, RUN_TIMEOUT_MS));
    // Cleared after the run settles, so updated() below can only come from the reported level.
    m_project->setUpdated(false);

    // Only the third input is high, which matches pin 3.
    m_board->setGpioInputs({false, false, true, false, false, false, false, false});
    QVERIFY(QTest::qWaitFor([&] { return pin3.value; }, RUN_TIMEOUT_MS));
    QVERIFY(qobject_cast<QRadioButton *>(control(5, 3))->isChecked());
    QVERIFY(m_project->updated());
    // The changed level also goes back to the board: the byte at index 7 of the latest 0x87 record
    // becomes 1.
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
    // Taken while the run is live and both pin changes are shown.
    QVERIFY(saveShot(m_window.get(), QStringLiteral("gpio-running")));
    QTest::mouseClick(stopButton(), Qt::LeftButton);
    QVERIFY(waitIdle());
}

QTEST_MAIN(tst_GpioViewRun)
#include "tst_GpioViewRun.moc"

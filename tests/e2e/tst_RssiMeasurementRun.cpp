/*
 * Drives the DDPC evaluation view against a virtual board whose RSSI engine reports every 20 ms,
 * and checks the run from the outside: the switching-point frames the host sends, the status bar's
 * RSSI label, the plotted curves and the buttons. Each test opens a fresh view with fixed
 * amplifier values in init(), and startRun() is the shared way in, succeeding only once the board
 * is running. The test cases cover a normal start and stop, a run ended by a malformed board
 * event, and how often the plot takes a sample compared with how often the board reports.
 */
#include "support/AppRunFixture.h"
#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/OverrideCursors.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/ViewFixture.h"

#include "apps/HipAbortException.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/settingsutils.h"
#include "ui/views/RssiMeasurementWidget.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

using kvo::ui::RssiMeasurementWidget;
using Curve = RssiMeasurementWidget::Curve;

// The DDPC view's evaluation run against the virtual board streaming its RSSI events: start,
// readings plotted once per tick, stop, and a run the board breaks off.
class tst_RssiMeasurementRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runShowsReadingsUntilStopped();
    void corruptEventEndsRun();
    void oneSamplePerTick();

private:
    // Looks the button up by object name on each call, so tests always see the widget the view
    // currently holds.
    QPushButton *button(const char *name) { return child<QPushButton>(m_view, name); }
    // Starts the evaluation and waits until the board runs it.
    [[nodiscard]] bool startRun();
    // Returns nullptr when no status bar label shows an RSSI reading, so tests can wait for the
    // label to appear and to go away.
    QLabel *rssiLabel() const;

    ViewFixture m_fixture;
    RssiMeasurementWidget *m_view = nullptr; // owned by the fixture's window
};

namespace {

// Command byte used with hostFrames() to pick out the host's switching-point frames from the board
// transcript.
constexpr uint8_t SWITCHING_POINT = 0x84;
// Event byte counted with eventsSent() to learn how many RSSI reports the board sent.
constexpr uint8_t RSSI_EVENT = 0xED;

} // namespace

void tst_RssiMeasurementRun::initTestCase()
{
    kvo::vboard::BoardOptions options;
    // A 20 ms report period makes the board report several times per plot tick, which
    // oneSamplePerTick relies on.
    options.engines.rssi.period = std::chrono::milliseconds(20);
    QVERIFY(m_fixture.setUp(options));
    m_fixture.setWindowSize({900, 640});
    kvo::model::AppConfigPollingSetting *polling = m_fixture.project().appConfigPolling();
    // DDPC is enabled once for the whole project, so every test's view can start its evaluation.
    kvo::model::setSetting(polling, polling->enableDDPC, true);
}

void tst_RssiMeasurementRun::init()
{
    // Cleared first, so the overrideCursorDepth() checks only see cursors set during this test.
    clearOverrideCursors();
    m_view = m_fixture.open<RssiMeasurementWidget>();
    child<QDoubleSpinBox>(m_view, "highPowerAmp")->setValue(47.5);
    child<QDoubleSpinBox>(m_view, "reducedPowerAmp")->setValue(99);
    // Shown only after both amplifier values are set, so the run starts with 47.5 and 99.
    QVERIFY(m_fixture.show());
    // Cleared after the view is shown, so hostFrames(...).at(0) in a test is the run's own first
    // frame and not one from opening the view.
    m_fixture.board().clearTranscript();
}

void tst_RssiMeasurementRun::cleanup()
{
    m_fixture.tearDown();
}

bool tst_RssiMeasurementRun::startRun()
{
    // The click must mark this view as the running measurement and lock the threshold button at
    // once; otherwise the run was refused and there is no point in waiting.
    button("btnStartDdpcEval")->click();
    if (kvo::model::AppModel::instance()->measurementRunning() != m_view ||
        button("btnStartDdpcThresh")->isEnabled())
        return false;
    // The stop button is enabled only once the board is running the evaluation, so this waits for
    // the whole start, up to RUN_TIMEOUT_MS.
    return QTest::qWaitFor([this] { return button("btnStopDdpcEval")->isEnabled(); }, RUN_TIMEOUT_MS);
}

QLabel *tst_RssiMeasurementRun::rssiLabel() const
{
    // Only direct children of the status bar are searched, and the label is recognised by its text
    // prefix alone.
    for (QLabel *label : m_fixture.statusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->text().startsWith(QLatin1String("RSSI: ")))
            return label;
    }
    return nullptr;
}

void tst_RssiMeasurementRun::runShowsReadingsUntilStopped()
{
    QVERIFY(startRun());
    // The first switching-point frame of the run carries the amplifier values entered in init().
    QCOMPARE(toHex(hostFrames(m_fixture.board(), SWITCHING_POINT).at(0)), QByteArray("84 05 00 01 03 2F 63"));
    QTRY_VERIFY_WITH_TIMEOUT(rssiLabel() != nullptr, RUN_TIMEOUT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->samples(Curve::HighThreshold).size() > 5, RUN_TIMEOUT_MS);
    // The board's thresholds for 47 % and 99 %.
    QCOMPARE(m_view->samples(Curve::HighThreshold).last().y(), 150.0 + 20 * 47);
    QCOMPARE(m_view->samples(Curve::ReducedThreshold).last().y(), 150.0 + 20 * 99);
    QVERIFY(m_view->samples(Curve::DdpcState).last().y() <= 2);

    // Stopping must unlock both start buttons, disable Stop, clear the running measurement, remove
    // the RSSI label and leave no wait cursor.
    button("btnStopDdpcEval")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button("btnStartDdpcEval")->isEnabled(), RUN_TIMEOUT_MS);
    QVERIFY(button("btnStartDdpcThresh")->isEnabled());
    QVERIFY(!button("btnStopDdpcEval")->isEnabled());
    QCOMPARE(kvo::model::AppModel::instance()->measurementRunning(), nullptr);
    QTRY_VERIFY(rssiLabel() == nullptr);
    // The last switching-point frame is the one the stop sent.
    QCOMPARE(toHex(hostFrames(m_fixture.board(), SWITCHING_POINT).back()),
             QByteArray("84 05 00 00 03 00 00"));
    QCOMPARE(overrideCursorDepth(), 0);
    // No more samples once stopped.
    const qsizetype samples = m_view->samples(Curve::Rssi).size();
    // 300 ms gives a still-running plot timer time to add a sample, which the unchanged count then
    // rules out.
    QTest::qWait(300);
    QCOMPARE(m_view->samples(Curve::Rssi).size(), samples);
}

void tst_RssiMeasurementRun::corruptEventEndsRun()
{
    QVERIFY(startRun());
    // The answerer presses Ok on the failure box, so the run can end without a person closing it.
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    // Injects an RSSI event with a payload the view cannot accept; the run has to end with a
    // communication error box.
    m_fixture.board().injectEvent(0xED, hex("01 2C 00 C8 03 E8"));
    QTRY_VERIFY_WITH_TIMEOUT(answerer.done(), RUN_TIMEOUT_MS);
    QVERIFY2(answerer.errors().isEmpty(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("DDPC Measurement"));
    QCOMPARE(answerer.seen()[0].text, abortText(kvo::apps::HipAbortStatus::CommunicationError));
    QTRY_VERIFY_WITH_TIMEOUT(button("btnStartDdpcEval")->isEnabled(), RUN_TIMEOUT_MS);
    QVERIFY(!button("btnStopDdpcEval")->isEnabled());
    QCOMPARE(kvo::model::AppModel::instance()->measurementRunning(), nullptr);
}

void tst_RssiMeasurementRun::oneSamplePerTick()
{
    // 70 s when pictures are taken, for the full window of 600 samples.
    const bool shots = !qEnvironmentVariableIsEmpty("KVO_SHOTS");
    const std::chrono::seconds runTime(shots ? 70 : 60);
    // The spy is attached before the run starts, so every tick of the run is counted.
    auto *timer = m_view->findChild<QTimer *>(QStringLiteral("plotTimer"));
    QSignalSpy ticks(timer, &QTimer::timeout);
    // Started before startRun(), so the elapsed time also covers the start and makes the upper
    // bound on ticks below more lenient.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(startRun());
    QTest::qWait(int(std::chrono::milliseconds(runTime).count()));
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("rssi-run-%1s").arg(runTime.count())));
    button("btnStopDdpcEval")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button("btnStartDdpcEval")->isEnabled(), RUN_TIMEOUT_MS);
    const qint64 elapsedMs = clock.elapsed();

    // Each tick added exactly one sample per curve, and the view keeps the plot's window of them
    // with the start point before them. A busy machine makes fewer ticks, each with its sample.
    QVERIFY(!ticks.isEmpty());
    const qsizetype kept = m_view->samples(Curve::Rssi).size();
    const qsizetype window = RssiMeasurementWidget::VISIBLE_SAMPLES + 1;
    // A tolerance of one allows for a tick that falls between taking the count and the stop; for
    // example, 50 ticks in a larger window expect 51 samples and accept 50 to 52.
    QVERIFY2(qAbs(kept - std::min<qsizetype>(ticks.size() + 1, window)) <= 1,
             qPrintable(QStringLiteral("%1 samples kept, %2 ticks").arg(kept).arg(ticks.size())));
    for (int curve = 0; curve < RssiMeasurementWidget::CURVE_COUNT; ++curve)
        QCOMPARE(m_view->samples(Curve(curve)).size(), kept);
    // The board reported several times per tick, so a sample per report would have shown above.
    const int reports = eventsSent(m_fixture.board(), RSSI_EVENT);
    // With more than two reports per tick, a view that plotted every report would hold far more
    // samples than the tick count allows.
    QVERIFY2(reports > 2 * ticks.size(),
             qPrintable(QStringLiteral("%1 reports, %2 ticks").arg(reports).arg(ticks.size())));
    // Never more often than the period, which a coarse timer may keep 5 % short.
    QVERIFY2(ticks.size() <=
                 qsizetype(double(elapsedMs) / (0.95 * RssiMeasurementWidget::PLOT_PERIOD_MS)) + 1,
             qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks.size()).arg(elapsedMs)));
}

QTEST_MAIN(tst_RssiMeasurementRun)
#include "tst_RssiMeasurementRun.moc"

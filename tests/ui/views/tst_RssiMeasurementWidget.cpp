/*
 * Exercises the DDPC measurement view, placed as the central widget of a ProbeWindow that
 * ViewFixture creates, with the project reloaded and Dynamic Power Control switched on before each
 * test. Threshold tests press the view's buttons and let the fixture's virtual board answer. They
 * then read the result spin boxes, the status bar and the dialogs that ModalAnswerer catches. Plot
 * tests skip the board: they feed readings with rssiReceived and advance the plot with updateCurve
 * or appendSamples. They then compare the view's samples with the chart's line series, the state
 * overlay and the axes found by alignment.
 */
#include "support/AppRunFixture.h"
#include "support/BoardTranscript.h"
#include "support/ByteText.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/OverrideCursors.h"
#include "support/ReceiverCount.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/ViewFixture.h"

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "config/settingskeys.h"
#include "hip/StatusCode.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/TxPowerSettings.h"
#include "model/WaveAmplitudes.h"
#include "model/settingsutils.h"
#include "ui/plot/StepOverlayItem.h"
#include "ui/views/RssiMeasurementWidget.h"

#include <QChart>
#include <QChartView>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineSeries>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include <memory>

using kvo::ui::RssiMeasurementWidget;
using Curve = RssiMeasurementWidget::Curve;

namespace {

// The main window as the view sees it: a status bar holding a permanent label, and the slot that blinks a
// module's tree entry, connected as the window connects it.
class ProbeWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The permanent label is a fixed reference: statusLabelDuringRun expects the view's RSSI label
    // to sit to its left.
    ProbeWindow()
    {
        portLabel = new QLabel(QStringLiteral("COM port:"), statusBar());
        statusBar()->addPermanentWidget(portLabel);
    }
    QLabel *portLabel;
    // Every text the view asked to blink, in order; apply checks it.
    QStringList blinked;

public slots:
    void blinkTreeViewItem(const QString &text) { blinked.append(text); }
};

} // namespace

// The DDPC view with synthetic reports and ticks, and its threshold measurement against the
// virtual board: results, apply, the enable rule, the plot's window and axes, the status label.
class tst_RssiMeasurementWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void enableRule();
    void rebindingAddsNoConnection();
    void amplitudesFollowConfiguration();
    void thresholdMeasurement_data();
    void thresholdMeasurement();
    void thresholdMeasurementFails();
    void thresholdMeasurementWithoutPort();
    void apply_data();
    void apply();

    void clearPlotKeepsAxes();
    void tickPlotsLatestReadings();
    void leftAxisOnlyGrows();
    void headroomAboveHighestReading_data();
    void headroomAboveHighestReading();
    void visibleWindow();
    void stateCurveShowsSteps();
    void stateTitleWhole_data();
    void stateTitleWhole();
    void statusLabelDuringRun();

private:
    // The fixture's project, reloaded by init before each test.
    kvo::model::KvoConfig &config() { return m_fixture.project(); }
    QPushButton *button(const char *name) { return child<QPushButton>(m_view, name); }
    QLineSeries *series(Curve curve) const;
    kvo::ui::StepOverlayItem *stateCurve() const;
    QValueAxis *axis(Qt::Alignment alignment) const;
    void setDdpc(bool on);

    ViewFixture m_fixture;
    ProbeWindow *m_window = nullptr;         // owned by m_fixture
    RssiMeasurementWidget *m_view = nullptr; // owned by m_window
};

void tst_RssiMeasurementWidget::initTestCase()
{
    // Set up once for the whole case; each test then only reloads the project and gets a new
    // window.
    QVERIFY(m_fixture.setUp());
}

void tst_RssiMeasurementWidget::init()
{
    // Reloading undoes project changes made by earlier tests. Clearing override cursors lets each
    // test check that overrideCursorDepth() ends at 0.
    QVERIFY(m_fixture.reloadProject());
    clearOverrideCursors();
    m_window = &m_fixture.newWindow<ProbeWindow>();
    m_view = new RssiMeasurementWidget(m_window);
    connect(m_view, &RssiMeasurementWidget::blinkTreeViewItem, m_window, &ProbeWindow::blinkTreeViewItem);
    m_window->setCentralWidget(m_view);
    // DDPC is switched on before the project is bound, so every test starts with the view enabled;
    // enableRule switches it off itself.
    setDdpc(true);
    m_view->setConfig(&config());
}

void tst_RssiMeasurementWidget::cleanup()
{
    m_fixture.tearDown();
}

QLineSeries *tst_RssiMeasurementWidget::series(Curve curve) const
{
    // Series are indexed by the Curve value. value() gives null past the end, and the cast gives
    // null for a series that is not a QLineSeries.
    const auto all = m_view->findChild<QChartView *>(QStringLiteral("diagram"))->chart()->series();
    return qobject_cast<QLineSeries *>(all.value(curve));
}

kvo::ui::StepOverlayItem *tst_RssiMeasurementWidget::stateCurve() const
{
    // A child item of the chart, not a child object.
    for (QGraphicsItem *item :
         m_view->findChild<QChartView *>(QStringLiteral("diagram"))->chart()->childItems()) {
        // Returns the first StepOverlayItem among the chart's child items, or null if there is
        // none.
        if (auto *overlay = dynamic_cast<kvo::ui::StepOverlayItem *>(item))
            return overlay;
    }
    return nullptr;
}

QValueAxis *tst_RssiMeasurementWidget::axis(Qt::Alignment alignment) const
{
    const auto axes = m_view->findChild<QChartView *>(QStringLiteral("diagram"))->chart()->axes();
    // Returns the first axis with exactly this alignment as a QValueAxis, or null if none matches
    // or the axis is of another type.
    for (QAbstractAxis *candidate : axes) {
        if (candidate->alignment() == alignment)
            return qobject_cast<QValueAxis *>(candidate);
    }
    return nullptr;
}

void tst_RssiMeasurementWidget::setDdpc(bool on)
{
    kvo::model::AppConfigPollingSetting *polling = config().appConfigPolling();
    // Written through the model; enableRule reads the view's state right after, without waiting.
    kvo::model::setSetting(polling, polling->enableDDPC, on);
}

void tst_RssiMeasurementWidget::enableRule()
{
    auto *warning = child<QLabel>(m_view, "warningLabel");
    // Enabled, the label shows the instruction with no style sheet.
    QVERIFY(m_view->isEnabled());
    QCOMPARE(warning->text(),
             QStringLiteral(
                 "Place PICC in the selected power switching position and start DDPC threshold measurement"));
    QCOMPARE(warning->styleSheet(), QString());

    setDdpc(false);
    QVERIFY(!m_view->isEnabled());
    QCOMPARE(warning->text(),
             QStringLiteral("Enable Dynamic Power Control in Polling Settings to perform DDPC measurements"));
    QCOMPARE(warning->styleSheet(), QStringLiteral("font: 16pt; color: red"));
    // The window is shown only for the screenshot of the disabled view.
    m_window->resize(700, 520);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(saveShot(m_window, QStringLiteral("rssi-disabled")));

    setDdpc(true);
    QVERIFY(m_view->isEnabled());
    QCOMPARE(warning->styleSheet(), QString());
}

void tst_RssiMeasurementWidget::rebindingAddsNoConnection()
{
    const char *waveChanged = SIGNAL(waveChanged(const kvo::model::SettableEntity *));
    // The counts are taken after init already bound the project once. Two more setConfig calls
    // with the same project must leave both counts as they were.
    const int polling = receiverCount(config().appConfigPolling(), SIGNAL(settingsUpdated()));
    const int waves = receiverCount(config().waveAmplitudes(), waveChanged);
    m_view->setConfig(&config());
    m_view->setConfig(&config());
    QCOMPARE(receiverCount(config().appConfigPolling(), SIGNAL(settingsUpdated())), polling);
    QCOMPARE(receiverCount(config().waveAmplitudes(), waveChanged), waves);
}

void tst_RssiMeasurementWidget::amplitudesFollowConfiguration()
{
    kvo::model::WaveAmplitudes *amplitudes = config().waveAmplitudes();
    auto *high = child<QDoubleSpinBox>(m_view, "highPowerAmp");
    auto *reduced = child<QDoubleSpinBox>(m_view, "reducedPowerAmp");
    // The box shows the configured value rounded to one decimal.
    QCOMPARE(high->value(), std::round(amplitudes->cwHp()->value * 10) / 10);

    amplitudes->cwHp()->setValue(42.5);
    amplitudes->cwRp()->setValue(12.0);
    QCOMPARE(high->value(), 42.5);
    QCOMPARE(reduced->value(), 12.0);

    // Editing the box writes the value back into the project, with exactly one valueChanged.
    QSignalSpy changed(amplitudes->cwRp(), &kvo::model::SettableEntity::valueChanged);
    reduced->setValue(20.5);
    QCOMPARE(amplitudes->cwRp()->value, 20.5);
    QCOMPARE(changed.size(), 1);
}

void tst_RssiMeasurementWidget::thresholdMeasurement_data()
{
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("reduced");
    QTest::addColumn<QByteArray>("frame"); // the 0x85 command as the board took it

    QTest::newRow("fractions cut off") << 37.5 << 99.5 << QByteArray("85 04 00 03 25 63");
    QTest::newRow("whole range") << 100.0 << 0.0 << QByteArray("85 04 00 03 64 00");
}

void tst_RssiMeasurementWidget::thresholdMeasurement()
{
    QFETCH(double, high);
    QFETCH(double, reduced);
    QFETCH(QByteArray, frame);

    child<QDoubleSpinBox>(m_view, "highPowerAmp")->setValue(high);
    child<QDoubleSpinBox>(m_view, "reducedPowerAmp")->setValue(reduced);
    QSignalSpy running(kvo::model::AppModel::instance(), &kvo::model::AppModel::measurementRunningChanged);
    m_fixture.board().clearTranscript();
    // click() returns before any 0x85 command is sent, so the empty check right after it shows the
    // run is queued. Both waits use RUN_TIMEOUT_MS.
    button("btnStartDdpcThresh")->click();
    // Queued: the measurement runs once the click has returned.
    QVERIFY(hostFrames(m_fixture.board(), 0x85).empty());
    QTRY_VERIFY_WITH_TIMEOUT(!hostFrames(m_fixture.board(), 0x85).empty(), RUN_TIMEOUT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->statusBar()->currentMessage(),
                              QStringLiteral("DDPC threshold measurement done"), RUN_TIMEOUT_MS);

    QCOMPARE(toHex(hostFrames(m_fixture.board(), 0x85).at(0)), frame);
    // The virtual board answers 150 + 20 × the whole percent: 37.5 gives 150 + 740 = 890, and 99.5
    // gives 150 + 1980 = 2130.
    const auto threshold = [](double amplitude) { return 150 + 20 * int(amplitude); };
    QCOMPARE(child<QSpinBox>(m_view, "highPowerResult")->value(), threshold(high));
    QCOMPARE(child<QSpinBox>(m_view, "reducedPowerResult")->value(), threshold(reduced));
    // Not a run: nothing recorded, buttons and cursor as before.
    QCOMPARE(running.size(), 0);
    QVERIFY(button("btnStartDdpcThresh")->isEnabled());
    QVERIFY(button("btnStartDdpcEval")->isEnabled());
    QVERIFY(!button("btnStopDdpcEval")->isEnabled());
    QCOMPARE(overrideCursorDepth(), 0);
    // The results are shown only; the project changes on Apply.
    QCOMPARE(config().txPowerSettings()->txDpcUpperThreshold == threshold(high), false);
}

void tst_RssiMeasurementWidget::thresholdMeasurementFails()
{
    // Nonzero values, so the reset to 0 on failure can be seen.
    child<QSpinBox>(m_view, "highPowerResult")->setValue(1234);
    child<QSpinBox>(m_view, "reducedPowerResult")->setValue(567);
    // The next 0x85 command gets an error status instead of a result.
    m_fixture.board().answerNextWithStatus(0x85, 0x22, 0x0007);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    // ModalAnswerer presses Ok on the critical box the failure opens, which lets the call return.
    QMetaObject::invokeMethod(m_view, &RssiMeasurementWidget::runSwitchingPointMeasurement);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("DDPC Measurement"));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen()[0].text,
             abortText(kvo::apps::HipAbortStatus::InitializationFailed, readerBoardStatus(0x0007)));
    // On failure both results drop to 0, no status message stays, and the cursor is restored.
    QCOMPARE(child<QSpinBox>(m_view, "highPowerResult")->value(), 0);
    QCOMPARE(child<QSpinBox>(m_view, "reducedPowerResult")->value(), 0);
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
    QCOMPARE(overrideCursorDepth(), 0);
}

void tst_RssiMeasurementWidget::thresholdMeasurementWithoutPort()
{
    const QString key = kvo::config::DEVICE_PORT_NODE + kvo::config::DEVICE_NAME_EVALBOARD;
    // The configured port is saved so it can be put back after the runs.
    const QVariant port = QSettings().value(key);
    QSettings().remove(key);
    child<QSpinBox>(m_view, "highPowerResult")->setValue(1234);
    ModalAnswerer answerer;
    // Ok is pressed twice, once for each run method, because each finds no port and opens its own
    // box.
    answerer.press(QDialogButtonBox::Ok).press(QDialogButtonBox::Ok);
    m_view->runSwitchingPointMeasurement();
    m_view->runRssiMeasurement();
    // Restored before the first check, because a failing QVERIFY returns at once and would leave
    // later tests without a port.
    QSettings().setValue(key, port);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("No serial port configured"));
    // No run took place, so the 1234 set above stays.
    QCOMPARE(child<QSpinBox>(m_view, "highPowerResult")->value(), 1234);
    QVERIFY(button("btnStartDdpcThresh")->isEnabled());
    QVERIFY(button("btnStartDdpcEval")->isEnabled());
    QCOMPARE(overrideCursorDepth(), 0);
}

void tst_RssiMeasurementWidget::apply_data()
{
    QTest::addColumn<bool>("highRow");
    QTest::addColumn<bool>("equal");

    QTest::newRow("high power result, changed") << true << false;
    QTest::newRow("high power result, equal") << true << true;
    QTest::newRow("reduced power result, changed") << false << false;
    QTest::newRow("reduced power result, equal") << false << true;
}

void tst_RssiMeasurementWidget::apply()
{
    QFETCH(bool, highRow);
    QFETCH(bool, equal);

    kvo::model::TxPowerSettings *settings = config().txPowerSettings();
    // target refers into the project's settings, so the check after the click reads the stored
    // value. other is a copy that proves the other threshold stays untouched.
    int32_t &target = highRow ? settings->txDpcUpperThreshold : settings->txDpcLowerThreshold;
    const int32_t other = highRow ? settings->txDpcLowerThreshold : settings->txDpcUpperThreshold;
    auto *box = child<QSpinBox>(m_view, highRow ? "highPowerResult" : "reducedPowerResult");
    // The equal rows set the box to the stored value; the changed rows use 25000.
    box->setValue(equal ? target : 25000);
    // Cleared so that updated() reflects only this click.
    config().setProperty("updated", false);

    QStringList order;
    connect(settings, &kvo::model::TxPowerSettings::correctSettings, this, [&order] { order << "correct"; });
    connect(settings, &kvo::model::TxPowerSettings::settingsUpdated, this, [&order] { order << "updated"; });
    button(highRow ? "btnApplyHighPowerResult" : "btnApplyReducedPowerResult")->click();

    // The Power Settings entry blinks on every apply, whether the value changed or not.
    QCOMPARE(m_window->blinked, QStringList(QStringLiteral("Power Settings")));
    QCOMPARE(config().updated(), !equal);
    // A changed value emits correctSettings before settingsUpdated and marks the project updated.
    // An equal value emits neither signal and leaves the project unmarked.
    QCOMPARE(order, equal ? QStringList() : QStringList({"correct", "updated"}));
    QCOMPARE(target, box->value());
    QCOMPARE(highRow ? settings->txDpcLowerThreshold : settings->txDpcUpperThreshold, other);
}

void tst_RssiMeasurementWidget::clearPlotKeepsAxes()
{
    // A reading, one plotted point and three appended samples fill the curves before clearPlot.
    m_view->rssiReceived(700, 600, 900, 1);
    m_view->updateCurve();
    m_view->appendSamples(3);
    // Clearing leaves every curve, the line series and the state overlay with only the start point
    // (0, 0). The left axis keeps its top of 1000, which the reading of 900 raised: 900 needs room
    // up to at least 936, and the axis ends on the step at 1000.
    m_view->clearPlot();
    for (int curve = 0; curve < RssiMeasurementWidget::CURVE_COUNT; ++curve)
        QCOMPARE(m_view->samples(Curve(curve)), QList<QPointF>({QPointF(0, 0)}));
    QCOMPARE(series(Curve::Rssi)->points(), QList<QPointF>({QPointF(0, 0)}));
    QCOMPARE(stateCurve()->samples(), QList<QPointF>({QPointF(0, 0)}));
    QCOMPARE(axis(Qt::AlignLeft)->max(), 1000.0);
}

void tst_RssiMeasurementWidget::tickPlotsLatestReadings()
{
    // Before the first sample of the view's life the left axis spans 0 to 512.
    QCOMPARE(axis(Qt::AlignLeft)->min(), 0.0);
    QCOMPARE(axis(Qt::AlignLeft)->max(), 512.0);
    // The right axis carries the DDPC state.
    QCOMPARE(axis(Qt::AlignRight)->max(), 5.0);

    auto *timer = m_view->findChild<QTimer *>(QStringLiteral("plotTimer"));
    QSignalSpy ticks(timer, &QTimer::timeout);
    m_view->clearPlot();
    // measurementStarted runs plotTimer every 100 ms. Each tick appends one sample per curve after
    // the start point, hence ticks + 1.
    m_view->measurementStarted();
    QCOMPARE(timer->interval(), 100);
    QVERIFY(ticks.wait(5000));
    // No report yet: the first run plots zeros.
    QCOMPARE(m_view->samples(Curve::Rssi).size(), ticks.size() + 1);
    QCOMPARE(m_view->samples(Curve::Rssi).last().y(), 0.0);

    // A report alone does not touch the plot; the next tick takes it.
    const qsizetype before = m_view->samples(Curve::Rssi).size();
    // Two reports arrive before a tick, and only the later one, 310/210/1010/1, is plotted.
    m_view->rssiReceived(300, 200, 1000, 2);
    m_view->rssiReceived(310, 210, 1010, 1);
    QCOMPARE(m_view->samples(Curve::Rssi).size(), before);
    QVERIFY(ticks.wait(5000));
    m_view->measurementFinished();
    QCOMPARE(m_view->samples(Curve::HighThreshold).last().y(), 310.0);
    QCOMPARE(m_view->samples(Curve::ReducedThreshold).last().y(), 210.0);
    QCOMPARE(m_view->samples(Curve::Rssi).last().y(), 1010.0);
    QCOMPARE(m_view->samples(Curve::DdpcState).last().y(), 1.0);
    // x counts seconds from the start of the run, so the first tick lands well inside 0.05 to 2.
    const QPointF first = m_view->samples(Curve::Rssi).at(1);
    QVERIFY2(first.x() > 0.05 && first.x() < 2.0, qPrintable(QString::number(first.x())));
    // measurementFinished stops the timer.
    QVERIFY(!timer->isActive());

    // The next run starts from the last readings of this one.
    m_view->clearPlot();
    // After clearPlot, updateCurve plots the readings kept from the last report, 1010 rather than
    // zero.
    m_view->updateCurve();
    QCOMPARE(m_view->samples(Curve::Rssi).last().y(), 1010.0);
}

void tst_RssiMeasurementWidget::leftAxisOnlyGrows()
{
    m_view->rssiReceived(300, 200, 1000, 2);
    m_view->updateCurve();
    // The reading of 1000 plus headroom puts the first top above 1000.
    const double first = axis(Qt::AlignLeft)->max();
    QVERIFY(first > 1000);
    m_view->clearPlot();
    // Lower readings after clearPlot leave the top where it was: the axis never shrinks.
    m_view->rssiReceived(30, 20, 100, 0);
    m_view->updateCurve();
    QCOMPARE(axis(Qt::AlignLeft)->max(), first);
    // The state counts as well, though drawn against the right axis.
    m_view->rssiReceived(0, 0, 0, 255);
    m_view->updateCurve();
    QCOMPARE(axis(Qt::AlignLeft)->max(), first);
    m_view->rssiReceived(0, 0, 1500, 2);
    m_view->updateCurve();
    QVERIFY(axis(Qt::AlignLeft)->max() > 1500);
}

void tst_RssiMeasurementWidget::headroomAboveHighestReading_data()
{
    QTest::addColumn<double>("highest");
    QTest::newRow("on a step") << 2000.0;
    QTest::newRow("just below a step") << 1999.0;
    QTest::newRow("just above a step") << 2001.0;
    QTest::newRow("the virtual board's threshold") << 2130.0;
    QTest::newRow("small") << 7.0;
}

// The highest reading stands clear of the plot's top edge, by a margin one can see, and the axis
// ends on a whole step.
void tst_RssiMeasurementWidget::headroomAboveHighestReading()
{
    QFETCH(double, highest);
    m_view->rssiReceived(0, 0, uint16_t(highest), 0);
    m_view->updateCurve();
    QValueAxis *left = axis(Qt::AlignLeft);
    // For 2000 the top must lie between 2080 and 6000; for 7 it must lie between 7.28 and 21.
    QVERIFY2(left->max() >= highest * 1.04, qPrintable(QString::number(left->max())));
    QVERIFY2(left->max() <= highest * 3, qPrintable(QString::number(left->max())));
    // The distance from the tick anchor to the top must be a whole number of tick intervals.
    const double steps = (left->max() - left->tickAnchor()) / left->tickInterval();
    QVERIFY2(std::abs(steps - std::round(steps)) < 1e-6, qPrintable(QString::number(steps)));
}

void tst_RssiMeasurementWidget::visibleWindow()
{
    m_view->clearPlot();
    m_view->rssiReceived(300, 200, 1000, 2);
    // Adds 600 samples 0.1 s apart. With the start point that makes 601, the last at 60 s.
    m_view->appendSamples(600);
    // 601 samples with the start point: the axis begins at sample 1.
    const QList<QPointF> &all = m_view->samples(Curve::Rssi);
    // all refers to the view's own list, so after the next appendSamples it holds the trimmed
    // points.
    QCOMPARE(all.size(), 601);
    QCOMPARE(axis(Qt::AlignBottom)->min(), all.at(1).x());
    QCOMPARE(axis(Qt::AlignBottom)->max(), all.at(600).x());
    QVERIFY(qFuzzyCompare(axis(Qt::AlignBottom)->max(), 60.0));

    m_view->appendSamples(1000);
    // The view keeps the window only: the visible samples and the one before them, 100 s to 160 s.
    QCOMPARE(all.size(), 601);
    QVERIFY(qFuzzyCompare(all.first().x(), 100.0));
    QVERIFY(qFuzzyCompare(all.last().x(), 160.0));
    QCOMPARE(axis(Qt::AlignBottom)->min(), all.at(1).x());
    QCOMPARE(axis(Qt::AlignBottom)->max(), all.at(600).x());
    // Every curve is trimmed alike and ends at the same x.
    for (const Curve curve : {Curve::HighThreshold, Curve::ReducedThreshold, Curve::Rssi, Curve::DdpcState}) {
        QCOMPARE(m_view->samples(curve).size(), 601);
        QCOMPARE(m_view->samples(curve).last().x(), all.last().x());
    }
    // The line series and the overlay show exactly the kept samples.
    for (const Curve curve : {Curve::HighThreshold, Curve::ReducedThreshold, Curve::Rssi})
        QCOMPARE(series(curve)->points(), m_view->samples(curve));
    QCOMPARE(stateCurve()->samples(), m_view->samples(Curve::DdpcState));
}

// The state as a stepped curve over a light band: each change is a step one can follow, and a
// level shows against zero even when it holds for a single sample.
void tst_RssiMeasurementWidget::stateCurveShowsSteps()
{
    m_window->resize(900, 640);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_view->clearPlot();
    // Seven readings plus the start point give 8 samples: 0, 1, 0, 1, 1, 0, 2, 0. Six of the seven
    // neighbouring pairs differ (only 1 to 1 does not), hence 6 vertical steps, and samples[2] is
    // the fall from 1 to 0.
    for (const uint8_t state : {1, 0, 1, 1, 0, 2, 0}) {
        m_view->rssiReceived(0, 0, 0, state);
        m_view->appendSamples(1);
    }
    const QList<QPointF> samples = stateCurve()->samples();
    QCOMPARE(samples.size(), 8);
    // Every change of the state is a vertical step at its sample.
    const QList<QLineF> steps = kvo::ui::StepOverlayItem::steps(samples);
    int vertical = 0;
    for (const QLineF &step : steps)
        vertical += step.x1() == step.x2();
    QCOMPARE(vertical, 6);
    QVERIFY(steps.contains(QLineF(samples[2].x(), 1, samples[2].x(), 0)));
    // The overlay is drawn with this exact pen colour.
    QVERIFY(stateCurve()->pen().color() == QColor(136, 61, 144));

    // On screen: the band under the single sample at 2 is tinted, the run at 0 after it is not.
    QChartView *view = m_view->findChild<QChartView *>(QStringLiteral("diagram"));
    QTRY_VERIFY(!view->chart()->plotArea().isEmpty());
    const QImage shown = view->viewport()->grab().toImage();
    // Maps a data point through the overlay, the chart scene and the view to device pixels of the
    // grabbed image.
    const auto pixel = [&](double x, double y) {
        const QPointF at = stateCurve()->toPosition({x, y});
        return shown.pixelColor(view->mapFromScene(view->chart()->mapToScene(at)) * shown.devicePixelRatio());
    };
    // Between grid lines: the left axis' ticks fall on 0.5, 1.0, ... of its 2.5, the right's 0.7 is 0.35
    // there.
    const QColor band = pixel((samples[6].x() + samples[7].x()) / 2, 0.7);
    // Tinted means bluish and darker than the lightness of 240 that a clear pixel exceeds.
    QVERIFY2(band.blue() > band.green() + 10 && band.lightness() < 240, qPrintable(band.name()));
    const QColor clear = pixel((samples[5].x() + samples[6].x()) / 2, 0.7);
    QVERIFY2(clear.lightness() > 240, qPrintable(clear.name()));
}

// The right axis' title, the state curve's legend, shows whole.
void tst_RssiMeasurementWidget::stateTitleWhole_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1024 x 700") << QSize(1024, 700);
    QTest::newRow("1600 x 1000") << QSize(1600, 1000);
}

void tst_RssiMeasurementWidget::stateTitleWhole()
{
    QFETCH(QSize, window);
    m_window->resize(window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_view->rssiReceived(1090, 2130, 1500, 1);
    m_view->appendSamples(20);
    QChartView *view = m_view->findChild<QChartView *>(QStringLiteral("diagram"));
    // Collects the text of every visible text item in the scene, which includes the axis titles.
    // QTRY retries while the layout settles after the window is shown.
    const auto titles = [view] {
        QStringList shown;
        for (QGraphicsItem *item : view->scene()->items()) {
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
                shown.append(text->toPlainText());
        }
        return shown;
    };
    QTRY_VERIFY2(titles().contains(QStringLiteral("DDPC State")),
                 qPrintable(titles().join(QStringLiteral(" | "))));
}

void tst_RssiMeasurementWidget::statusLabelDuringRun()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const auto labels = [this] {
        // Direct children only, so the count covers exactly the labels the status bar itself
        // holds.
        return m_window->statusBar()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    };
    const qsizetype before = labels().size();
    m_view->measurementStarted();
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("DDPC Measurement started"));
    QVERIFY(button("btnStopDdpcEval")->isEnabled());
    // measurementStarted adds one label, empty until the first report arrives.
    QCOMPARE(labels().size(), before + 1);
    QLabel *rssi = labels().last();
    QVERIFY(rssi->text().isEmpty());
    m_view->rssiReceived(300, 200, 1000, 2);
    QCOMPARE(rssi->text(), QStringLiteral("RSSI: 1000"));
    // Index 0: left of the window's own permanent label.
    QTRY_VERIFY(rssi->isVisible());
    QVERIFY(rssi->x() < m_window->portLabel->x());

    // The QPointer turns null once the label is deleted, which shows it is removed and not just
    // hidden. The deletion may be deferred, so the test waits for it.
    const QPointer<QLabel> gone(rssi);
    m_view->measurementFinished();
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(labels().size(), before);
    QVERIFY(!button("btnStopDdpcEval")->isEnabled());
    QVERIFY(button("btnStartDdpcEval")->isEnabled());
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Application DDPC Measurement stopped"));
}

QTEST_MAIN(tst_RssiMeasurementWidget)
#include "tst_RssiMeasurementWidget.moc"

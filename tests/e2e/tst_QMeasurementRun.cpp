#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "ui/plot/VerticalMarker.h"
#include "ui/views/QMeasurementWidget.h"
#include "vboard/EngineSettings.h"
#include "vboard/MalformedEvents.h"

#include "support/BoardTranscript.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/ViewFixture.h"

#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QLineSeries>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <memory>

using kvo::ui::QMeasurementWidget;
using kvo::ui::VerticalMarker;

// The Q-factor view running its sweep on the virtual board: the run's texts and button states,
// the curve and result drawn from the board's data, Stop, and a run the board ends.
class tst_QMeasurementRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runDrawsResonanceAndStops();
    void abortedRunShowsBoxThenIdle();

private:
    QPushButton *button(const char *name) { return child<QPushButton>(m_view, name); }
    QList<bool> enabledButtons();
    QLineSeries *curve(int index); // 0 the kept curve, 1 the live one
    bool markersShown();
    [[nodiscard]] bool startAndWaitRunning();

    ViewFixture m_fixture;                // a fresh board for each case, one project for all
    QMeasurementWidget *m_view = nullptr; // owned by the fixture's window
};

namespace {

constexpr int Q_MEASUREMENT = 0x9B; // the sweep's start and stop command

} // namespace

void tst_QMeasurementRun::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    m_fixture.setWindowSize({1000, 640});
}

void tst_QMeasurementRun::init()
{
    QVERIFY(m_fixture.replug());
    m_view = m_fixture.open<QMeasurementWidget>();
    QVERIFY(m_fixture.show());
}

void tst_QMeasurementRun::cleanup()
{
    m_fixture.tearDown();
}

QList<bool> tst_QMeasurementRun::enabledButtons()
{
    return {button("btnQMeasurementStart")->isEnabled(), button("btnQMeasurementStop")->isEnabled(),
            button("btnQMeasurementKeepTrace")->isEnabled(),
            button("btnQMeasurementClearTrace")->isEnabled()};
}

QLineSeries *tst_QMeasurementRun::curve(int index)
{
    return qobject_cast<QLineSeries *>(child<QChartView>(m_view, "diagram")->chart()->series().at(index));
}

bool tst_QMeasurementRun::markersShown()
{
    int shown = 0;
    for (QGraphicsItem *item : child<QChartView>(m_view, "diagram")->chart()->childItems()) {
        if (auto *marker = dynamic_cast<VerticalMarker *>(item); marker && marker->isVisible())
            ++shown;
    }
    return shown == 3;
}

bool tst_QMeasurementRun::startAndWaitRunning()
{
    button("btnQMeasurementStart")->click();
    return QTest::qWaitFor([this] { return button("btnQMeasurementStop")->isEnabled(); }, RUN_TIMEOUT_MS);
}

void tst_QMeasurementRun::runDrawsResonanceAndStops()
{
    button("btnQMeasurementStart")->click();
    QCOMPARE(enabledButtons(), QList<bool>({false, false, false, true})); // Launching
    QCOMPARE(m_fixture.statusTexts(), QStringList({"Starting Q-Measurement application..."}));
    QCOMPARE(kvo::model::AppModel::instance()->measurementRunning(), m_view);

    QTRY_VERIFY_WITH_TIMEOUT(button("btnQMeasurementStop")->isEnabled(), RUN_TIMEOUT_MS);
    QCOMPARE(enabledButtons(), QList<bool>({false, true, true, true})); // Running
    QCOMPARE(m_fixture.statusTexts().last(), QStringLiteral("Q-Measurement started"));
    QVERIFY(!QGuiApplication::overrideCursor());

    // A whole sweep and its result: the board's resonance at 13.56 MHz.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(m_view, "leCenterFrequency")->text(), QStringLiteral("13.560"),
                              RUN_TIMEOUT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(markersShown(), RUN_TIMEOUT_MS);
    QCOMPARE(m_view->samples().size(), 160);
    QVERIFY(curve(1)->count() >= 160);
    QVERIFY(std::all_of(m_view->samples().cbegin(), m_view->samples().cend(),
                        [](const QPointF &p) { return p.x() >= 12.8 && p.y() <= 0; }));
    button("btnQMeasurementKeepTrace")->click();
    const QList<QPointF> kept = curve(0)->points();
    QVERIFY(!kept.isEmpty());

    // Stop ends the sweep on the board and the run as a stop: a worker that missed the wake-up
    // would end through the frame's abort time-out, with its time-out text in place of this one.
    // How long the stop takes is the machine's load, not the view's.
    button("btnQMeasurementStop")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.statusTexts().last(),
                              QStringLiteral("Application Q-Measurement stopped"), RUN_TIMEOUT_MS);
    QCOMPARE(hostFrames(m_fixture.board(), Q_MEASUREMENT).back().at(2), uint8_t(0)); // the stop command
    QCOMPARE(enabledButtons(), QList<bool>({true, false, false, true}));             // Idle
    QVERIFY(!kvo::model::AppModel::instance()->measurementRunning());
    QVERIFY(!QGuiApplication::overrideCursor());

    // A second run on a narrower resonance: the kept trace stays, the live one starts afresh.
    auto settings = m_fixture.board().engineSettings();
    settings.qFactor.q = 60;
    settings.qFactor.centreHz = 13'450'000;
    m_fixture.board().setEngineSettings(settings);
    QVERIFY(startAndWaitRunning());
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(m_view, "leCenterFrequency")->text(), QStringLiteral("13.450"),
                              RUN_TIMEOUT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(markersShown(), RUN_TIMEOUT_MS);
    QCOMPARE(curve(0)->points(), kept);
    QTest::qWait(50); // the chart lays out its new axis labels from the event loop
    QVERIFY(saveShot(&m_fixture.window(), QStringLiteral("qmeasurement-running")));
    button("btnQMeasurementStop")->click();
    QTRY_COMPARE_WITH_TIMEOUT(enabledButtons(), QList<bool>({true, false, false, true}), RUN_TIMEOUT_MS);
}

void tst_QMeasurementRun::abortedRunShowsBoxThenIdle()
{
    auto settings = m_fixture.board().engineSettings();
    settings.qFactor.blockInterval = std::chrono::milliseconds(60000); // only the event below
    m_fixture.board().setEngineSettings(settings);
    QVERIFY(startAndWaitRunning());

    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    m_fixture.board().injectMalformedEvent(0xEC, kvo::vboard::malformed::Kind::Short);
    QTRY_VERIFY_WITH_TIMEOUT(answerer.done(), RUN_TIMEOUT_MS);
    QVERIFY2(answerer.errors().isEmpty(), qPrintable(answerer.errors().join('\n')));
    const SeenModal box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Q-Measurement"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(
        box.text.startsWith(QStringLiteral("Communication error, please ensure using the correct device!")));
    QTRY_COMPARE_WITH_TIMEOUT(enabledButtons(), QList<bool>({true, false, false, true}), RUN_TIMEOUT_MS);
    QCOMPARE(m_fixture.statusTexts().last(), QStringLiteral("Application Q-Measurement stopped"));
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(tst_QMeasurementRun)
#include "tst_QMeasurementRun.moc"

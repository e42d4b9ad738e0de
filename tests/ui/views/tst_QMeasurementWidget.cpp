/*
 * Tests the Q-factor measurement view by calling its slots directly with synthetic sweeps and
 * results, then reading back its samples, chart series, axes, markers, line edits, buttons and the
 * window's status bar. The project and isolated settings are set up once. Each test gets a fresh
 * main window holding the view, with the project's single-ended flag and reduced-power amplitude
 * reset. A test usually calls rangeSet first to size the zero-filled sample slots, then
 * dataReceived and resultReceived. In the shown ranges a slot spans two sweep steps. Cleanup
 * destroys the window and pops every override cursor a test left behind.
 */
#include "config/settingskeys.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/TxPowerSettings.h"
#include "model/WaveAmplitudes.h"
#include "ui/plot/VerticalMarker.h"
#include "ui/views/QMeasurementWidget.h"

#include "support/DefaultProject.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"
#include "support/Screenshots.h"
#include "support/StatusMessageTime.h"
#include "support/TestSettings.h"

#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QLineSeries>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

using kvo::apps::QMeasurement;
using kvo::ui::QMeasurementWidget;
using kvo::ui::VerticalMarker;
using Block = QMeasurement::FrequencyData;
using Slots = std::map<int, QPointF>; // slot -> (MHz, dB); every other slot stays (0, 0)

// Registers the slot map with the meta-type system so QTest::addColumn<Slots> can carry it as a
// data column.
Q_DECLARE_METATYPE(Slots)

// The Q-factor view driven through its slots with synthetic values: slot arithmetic, results and
// markers, start texts and button states, the kept trace, and a start without a port.
class tst_QMeasurementWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void slotCount_data();
    void slotCount();
    void slotMaths_data();
    void slotMaths();
    void blockWithoutRangeWritesNothing();
    void partialSweepDrawsFilledSlotsOnly();
    void result_data();
    void result();
    void startText_data();
    void startText();
    void timedMessages_data();
    void timedMessages();
    void buttonStates();
    void keepAndClearTrace();
    void startWithoutPortStaysIdle();
    void resultBandKeepsItsSize();
    void markerLabelsInsidePlot_data();
    void markerLabelsInsidePlot();
    void idleShot();

private:
    // Looks a widget up by object name under the view, so a renamed button or field shows up here
    // as a failed lookup.
    QPushButton *button(const char *name) { return child<QPushButton>(m_view, name); }
    QString field(const char *name) { return child<QLineEdit>(m_view, name)->text(); }
    // Markers are graphics items in the chart rather than QObject children of the view, so they
    // are found by scanning the chart's child items.
    VerticalMarker *marker(const char *name);
    QLineSeries *curve(int index); // 0 the kept curve, 1 the live one
    QValueAxis *axis(Qt::Orientation orientation);
    // One block of the whole sweep: a resonance at 13.56 MHz, -20 dB at its edges.
    void fullSweep(double upToHz = 14.4e6);
    // Which buttons are enabled: Start, Stop, Keep Trace, Clear Trace.
    QList<bool> enabledButtons();

    // Loaded once in initTestCase and shared by every test; init resets the fields that tests
    // change.
    std::unique_ptr<kvo::model::KvoConfig> m_project;
    std::unique_ptr<QMainWindow> m_window;
    QMeasurementWidget *m_view = nullptr; // owned by m_window
};

namespace {

// Magnitude of a resonance at 13.56 MHz. detune is 0 at 13.56 MHz, giving the 0 dB peak, and grows
// in size on either side; the factor 20 sets how sharp the peak is.
double resonanceDb(double hz)
{
    const double detune = 20 * (hz / 13.56e6 - 13.56e6 / hz);
    return -10 * std::log10(1 + detune * detune);
}

} // namespace

void tst_QMeasurementWidget::initTestCase()
{
    // Settings are isolated before the project loads, so startWithoutPortStaysIdle can delete the
    // port entry without touching real settings.
    isolateSettings();
    m_project = loadDefaultProject();
    QVERIFY(m_project);
}

void tst_QMeasurementWidget::init()
{
    // Defaults for the start text: differential output and 60%, above the 48% minimum, so
    // measurementStarted shows no warning unless a startText row sets other values.
    m_project->txPowerSettings()->singleEnded = false;
    m_project->waveAmplitudes()->cwRp()->value = 60;
    m_window = std::make_unique<QMainWindow>();
    // The status bar gets an object name so it can be found by name like the view's other widgets.
    m_window->statusBar()->setObjectName(QStringLiteral("statusBar"));
    m_view = new QMeasurementWidget(m_window.get());
    m_window->setCentralWidget(m_view);
    m_window->resize(900, 600);
    m_view->setConfig(m_project.get());
}

void tst_QMeasurementWidget::cleanup()
{
    m_window.reset();
    // Override cursors stack, so a single restore could leave one behind; popping them all keeps a
    // wait cursor from one test out of the next test's checks.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

VerticalMarker *tst_QMeasurementWidget::marker(const char *name)
{
    for (QGraphicsItem *item : child<QChartView>(m_view, "diagram")->chart()->childItems()) {
        auto *found = dynamic_cast<VerticalMarker *>(item);
        if (found && found->objectName() == QLatin1String(name))
            return found;
    }
    // Returns null after a warning, so callers' QVERIFY names the missing marker in the log
    // instead of crashing.
    qWarning("no marker named %s", name);
    return nullptr;
}

QLineSeries *tst_QMeasurementWidget::curve(int index)
{
    // Index 0 is the kept curve and index 1 the live one, following the order in which the view
    // adds the series.
    return qobject_cast<QLineSeries *>(child<QChartView>(m_view, "diagram")->chart()->series().at(index));
}

QValueAxis *tst_QMeasurementWidget::axis(Qt::Orientation orientation)
{
    // Takes the first axis of that orientation on the chart; the tests expect a value axis there.
    return qobject_cast<QValueAxis *>(
        child<QChartView>(m_view, "diagram")->chart()->axes(orientation).constFirst());
}

void tst_QMeasurementWidget::fullSweep(double upToHz)
{
    Block block;
    // Hz starts at an integer and grows by an integer, so every point is exact in a double. With
    // the default end the last point is 14.4 MHz, which lies outside the 160 slots and is dropped.
    for (double hz = 12.8e6; hz <= upToHz; hz += 5000)
        block.emplace_back(hz, resonanceDb(hz));
    m_view->dataReceived(block);
}

QList<bool> tst_QMeasurementWidget::enabledButtons()
{
    return {button("btnQMeasurementStart")->isEnabled(), button("btnQMeasurementStop")->isEnabled(),
            button("btnQMeasurementKeepTrace")->isEnabled(),
            button("btnQMeasurementClearTrace")->isEnabled()};
}

void tst_QMeasurementWidget::slotCount_data()
{
    // Columns are the rangeSet arguments in Hz and the slot count the view should derive from
    // them.
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("count");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1.6 MHz / 5 kHz = 320 steps, and two steps per slot gives 160 slots. The next row has 15 / 5
    // = 3 steps, which gives 1 slot.
    QTest::newRow("the application's band") << 12.8e6 << 14.4e6 << 5000.0 << 160;
    QTest::newRow("odd number of steps rounds down") << 0.0 << 15.0 << 5.0 << 1;
    QTest::newRow("stop = start") << 12.8e6 << 12.8e6 << 5000.0 << 0;
    QTest::newRow("stop below start") << 14.4e6 << 12.8e6 << 5000.0 << 0;
    QTest::newRow("step 0") << 12.8e6 << 14.4e6 << 0.0 << 0;
    QTest::newRow("negative step") << 12.8e6 << 14.4e6 << -5000.0 << 0;
    QTest::newRow("not a number") << nan << 14.4e6 << 5000.0 << 0;
    QTest::newRow("infinite stop") << 12.8e6 << inf << 5000.0 << 0;
    // 1e300 steps would overflow the count, so the expected count is 0.
    QTest::newRow("count past 32 bits") << 0.0 << 1e300 << 1.0 << 0;
}

void tst_QMeasurementWidget::slotCount()
{
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(double, step);
    QFETCH(int, count);

    // The static helper and rangeSet must agree: the samples list has exactly that many (0, 0)
    // entries.
    QCOMPARE(QMeasurementWidget::slotCount(start, stop, step), qsizetype(count));
    m_view->rangeSet(start, stop, step);
    QCOMPARE(m_view->samples().size(), qsizetype(count));
    QCOMPARE(m_view->samples(), QList<QPointF>(count, QPointF(0, 0)));
    // For ranges that give no slots, a block that would otherwise fill points must leave the
    // samples empty.
    if (count == 0) {
        // A block into no slots writes nothing and fails nothing.
        m_view->dataReceived({{start, 1.0}, {stop, 2.0}});
        QVERIFY(m_view->samples().isEmpty());
    }
}

void tst_QMeasurementWidget::slotMaths_data()
{
    QTest::addColumn<Block>("block");
    QTest::addColumn<Slots>("filled");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Slots are 10 kHz wide from 12.8 MHz and samples hold MHz. 12.800 and 12.805 both land in
    // slot 0, and the last pair written stays.
    QTest::newRow("12.800 and 12.805 share slot 0, the later wins")
        << Block{{12.8e6, -1}, {12.805e6, -2}} << Slots{{0, {12.805, -2}}};
    // (14.395 - 12.8) / 0.01 = 159.5 goes into slot 159, the last of 160.
    QTest::newRow("12.810 to slot 1, 14.395 to slot 159")
        << Block{{12.81e6, -3}, {14.395e6, -4}} << Slots{{1, {12.81, -3}}, {159, {14.395, -4}}};
    QTest::newRow("14.400 and above dropped") << Block{{14.4e6, -5}, {15e6, -6}} << Slots{};
    // 12.795 is half a slot below the start and still maps to slot 0. 12.790 is a whole slot below
    // it and is dropped.
    QTest::newRow("12.795 to slot 0, 12.790 dropped")
        << Block{{12.795e6, -7}, {12.79e6, -8}} << Slots{{0, {12.795, -7}}};
    QTest::newRow("far below the band dropped") << Block{{0, -9}, {-1e9, -9}} << Slots{};
    QTest::newRow("not finite dropped") << Block{{nan, -1}, {inf, -2}, {-inf, -3}} << Slots{};
    QTest::newRow("a single pair is ignored") << Block{{13e6, -1}} << Slots{};
}

void tst_QMeasurementWidget::slotMaths()
{
    QFETCH(Block, block);
    QFETCH(Slots, filled);

    m_view->rangeSet(12.8e6, 14.4e6, 5000);
    m_view->dataReceived(block);
    // Every slot not named in the row must still be the (0, 0) that rangeSet wrote.
    QList<QPointF> expected(160, QPointF(0, 0));
    for (const auto &[slot, point] : filled)
        expected[slot] = point;
    QCOMPARE(m_view->samples(), expected);
    // The live curve draws something only when at least one slot was filled.
    QCOMPARE(curve(1)->count() > 0, !filled.empty());
}

void tst_QMeasurementWidget::blockWithoutRangeWritesNothing()
{
    // No rangeSet has run, so there are no slots for the block to go into.
    m_view->dataReceived({{12.8e6, -1}, {12.805e6, -2}});
    QVERIFY(m_view->samples().isEmpty());
    QCOMPARE(curve(1)->count(), 0);
}

void tst_QMeasurementWidget::partialSweepDrawsFilledSlotsOnly()
{
    m_view->rangeSet(12.8e6, 14.4e6, 5000);
    // The horizontal axis takes its span from rangeSet, in MHz.
    QCOMPARE(axis(Qt::Horizontal)->min(), 12.8);
    QCOMPARE(axis(Qt::Horizontal)->max(), 14.4);
    m_view->dataReceived({{13.5e6, -12}, {13.51e6, -10}, {13.52e6, -11}});
    const QList<QPointF> drawn = curve(1)->points();
    QVERIFY(!drawn.isEmpty());
    for (const QPointF &point : drawn)
        QVERIFY2(point.x() >= 13.5 && point.x() <= 13.52, "nothing drawn towards an unfilled slot");
    // The left axis fits what is drawn, not the unfilled (0, 0) slots.
    QVERIFY(axis(Qt::Vertical)->min() <= -12);
    QVERIFY(axis(Qt::Vertical)->max() >= -10);
    // A maximum below 0 shows that the zero values of unfilled slots did not stretch the axis.
    QVERIFY(axis(Qt::Vertical)->max() < 0);
}

void tst_QMeasurementWidget::result_data()
{
    QTest::addColumn<double>("sweptUpTo");     // Hz
    QTest::addColumn<QList<double>>("result"); // centre, lower, upper, Q
    QTest::addColumn<QStringList>("fields");   // centre, lower, upper, Q; empty: the result is invalid
    QTest::addColumn<QStringList>("labels");   // centre, lower, upper; empty: hidden

    QTest::newRow("resonance") << 14.4e6 << QList<double>{13.56, 13.4, 13.7, 45.2}
                               << QStringList{"13.560", "13.400", "13.700", "45.200"}
                               << QStringList{" Center: 13.56 MHz", " Lower corner: 13.40 MHz",
                                              " Upper corner: 13.70 MHz"};
    // A lower corner below 10 MHz makes the result invalid, so every field is blank and every
    // marker is hidden; the next row shows that exactly 10 MHz is still accepted.
    QTest::newRow("lowest at 9.999 MHz") << 14.4e6 << QList<double>{13.56, 9.999, 13.7, 45.2} << QStringList()
                                         << QStringList{QString(), QString(), QString()};
    QTest::newRow("lowest exactly 10 MHz")
        << 14.4e6 << QList<double>{13.56, 10.0, 13.7, 3.1}
        << QStringList{"13.560", "10.000", "13.700", "3.100"}
        << QStringList{" Center: 13.56 MHz", " Lower corner: 10.00 MHz", " Upper corner: 13.70 MHz"};
    // Only slots up to 13.6 MHz get filled. Unfilled slots keep x = 0, so no sample lies at or
    // above 13.7 MHz and the upper marker stays hidden while the fields still show the result.
    QTest::newRow("upper corner above every filled slot")
        << 13.6e6 << QList<double>{13.56, 13.4, 13.7, 45.2}
        << QStringList{"13.560", "13.400", "13.700", "45.200"}
        << QStringList{" Center: 13.56 MHz", " Lower corner: 13.40 MHz", QString()};
}

void tst_QMeasurementWidget::result()
{
    QFETCH(double, sweptUpTo);
    QFETCH(QList<double>, result);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, labels);

    m_view->rangeSet(12.8e6, 14.4e6, 5000);
    fullSweep(sweptUpTo);
    // A valid result first, so that an invalid one is seen to clear it.
    m_view->resultReceived(13.5, 13.45, 13.55, 10);
    m_view->resultReceived(result[0], result[1], result[2], result[3]);

    const QStringList shown{field("leCenterFrequency"), field("leLowerCornerFrequency"),
                            field("leUpperCornerFrequency"), field("leQFactor")};
    // Fields show three decimals, while marker labels below show two.
    QCOMPARE(shown, fields.isEmpty() ? QStringList(4, QString()) : fields);
    if (fields.isEmpty()) {
        QCOMPARE(
            m_window->statusBar()->currentMessage(),
            QStringLiteral("Warning: Could not find correct frequency responses and/or calculate Q-factor"));
    }
    const char *names[] = {"centerMarker", "lowerCornerMarker", "upperCornerMarker"};
    // Markers come in the same order as the first three result values, so result[i] is the
    // frequency of marker i.
    for (int i = 0; i < 3; ++i) {
        VerticalMarker *m = marker(names[i]);
        QVERIFY(m);
        QCOMPARE(m->isVisible(), !labels[i].isEmpty());
        if (labels[i].isEmpty())
            continue;
        QCOMPARE(m->label(), labels[i]);
        // At the result's frequency, on the level of the first slot at or above it.
        QCOMPARE(m->value().x(), result[i]);
        // Example: in slot 76 the value for 13.560 is replaced by the one for 13.565. Slot 75 ends
        // at 13.555, so the centre marker at 13.56 takes the level of 13.565 MHz.
        const auto first = std::find_if(m_view->samples().cbegin(), m_view->samples().cend(),
                                        [&](const QPointF &p) { return p.x() >= result[i]; });
        QCOMPARE(m->value().y(), first->y());
    }
}

void tst_QMeasurementWidget::startText_data()
{
    QTest::addColumn<bool>("singleEnded");
    QTest::addColumn<double>("reducedPowerAmplitude");
    QTest::addColumn<QString>("text");

    // At 40% amplitude the text gives only the single-ended warning, so that warning wins over the
    // amplitude one.
    QTest::newRow("single-ended, low amplitude")
        << true << 40.0
        << "Q-Measurement started. Warning: Hardware might not support single-ended configuration!";
    QTest::newRow("amplitude below 48%") << false << 47.9
                                         << "Q-Measurement started. Warning: Measurement requires a miminum "
                                            "reduced power mode wave amplitude of 48%!";
    // The 48% threshold is inclusive: exactly 48 gives the plain start text.
    QTest::newRow("amplitude exactly 48%") << false << 48.0 << "Q-Measurement started";
}

void tst_QMeasurementWidget::startText()
{
    QFETCH(bool, singleEnded);
    QFETCH(double, reducedPowerAmplitude);
    QFETCH(QString, text);

    m_project->txPowerSettings()->singleEnded = singleEnded;
    m_project->waveAmplitudes()->cwRp()->value = reducedPowerAmplitude;
    // The test sets the wait cursor itself, then checks that measurementStarted removes it.
    m_view->showMeasurementsRunning(true); // the run's wait cursor
    m_view->measurementStarted();
    QCOMPARE(m_window->statusBar()->currentMessage(), text);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_QMeasurementWidget::timedMessages_data()
{
    QTest::addColumn<bool>("result"); // the invalid result's warning, else the start text
    QTest::newRow("started") << false;
    QTest::newRow("invalid result") << true;
}

void tst_QMeasurementWidget::timedMessages()
{
    QFETCH(bool, result);

    // The 2 MHz lower corner is below 10 MHz, so this result is invalid and shows its warning.
    if (result)
        m_view->resultReceived(1, 2, 3, 4);
    else
        m_view->measurementStarted();
    // The helper returns an empty string when the current status message goes away within the 2000
    // ms limit; otherwise it returns a description that becomes the failure text.
    const QString how = messageGoesAfter(m_window->statusBar(), 2000);
    QVERIFY2(how.isEmpty(), qPrintable(how));
}

void tst_QMeasurementWidget::buttonStates()
{
    // The order is Start, Stop, Keep Trace, Clear Trace; when idle only Stop and Keep Trace are
    // disabled.
    QCOMPARE(enabledButtons(), QList<bool>({true, false, false, true})); // Idle
    // Start was disabled by the start itself, which the end-to-end test runs.
    m_view->measurementStarted();
    QCOMPARE(enabledButtons(), QList<bool>({true, true, true, true}));
    // Stopping disables Keep Trace at once but leaves Stop enabled until measurementDone arrives.
    m_view->stopApp();
    QCOMPARE(enabledButtons(), QList<bool>({true, true, false, true}));
    m_view->measurementDone();
    QCOMPARE(enabledButtons(), QList<bool>({true, false, false, true}));
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Application Q-Measurement stopped"));
    // Stop without a run leaves no cursor behind.
    m_view->stopApp();
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_QMeasurementWidget::keepAndClearTrace()
{
    m_view->rangeSet(12.8e6, 14.4e6, 5000);
    fullSweep();
    m_view->measurementStarted();
    const QList<QPointF> live = curve(1)->points();
    QVERIFY(!live.isEmpty());
    // Nothing has been kept yet, so the kept curve starts empty.
    QCOMPARE(curve(0)->count(), 0);

    button("btnQMeasurementKeepTrace")->click();
    QCOMPARE(curve(0)->points(), live); // at once, not with the next block

    // The next sweep changes the live curve only.
    m_view->dataReceived({{13.0e6, -50}, {13.005e6, -50}});
    // The two new points overwrite slots of the live curve, so it differs from the copy while the
    // kept curve stays as it was.
    QVERIFY(curve(1)->points() != live);
    QCOMPARE(curve(0)->points(), live);
    // So does a new run's range.
    m_view->rangeSet(12.8e6, 14.4e6, 5000);
    // rangeSet resets the live slots to zeros, so the live curve draws nothing, while the kept
    // trace survives.
    QCOMPARE(curve(1)->count(), 0);
    QCOMPARE(curve(0)->points(), live);

    fullSweep();
    button("btnQMeasurementClearTrace")->click();
    QCOMPARE(curve(0)->count(), 0);
    // The same synthetic sweep is repeated, so the live curve is equal to the one kept earlier;
    // clearing the kept trace must not affect it.
    QCOMPARE(curve(1)->points(), live);
}

void tst_QMeasurementWidget::startWithoutPortStaysIdle()
{
    // Removes the port entry from the isolated settings so the Start click finds no port.
    QSettings().remove(kvo::config::DEVICE_PORT_NODE + kvo::config::DEVICE_NAME_EVALBOARD);
    ModalAnswerer answerer;
    // The answerer closes the expected modal dialog with Ok; without it the click would block on
    // the dialog.
    answerer.press(QDialogButtonBox::Ok);
    button("btnQMeasurementStart")->click();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("No serial port configured"));
    QCOMPARE(enabledButtons(), QList<bool>({true, false, false, true}));
    QVERIFY(!QGuiApplication::overrideCursor());
    // After the dialog, nothing was started: the buttons are idle, there is no wait cursor, and
    // the shared model reports no running measurement.
    QVERIFY(!kvo::model::AppModel::instance()->measurementRunning());
}

// The result fields keep their width whatever the window's; the plot takes what is left.
void tst_QMeasurementWidget::resultBandKeepsItsSize()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const char *fields[] = {"leCenterFrequency", "leUpperCornerFrequency", "leLowerCornerFrequency",
                            "leQFactor"};
    QList<QSize> narrow;
    m_window->resize(900, 600);
    // The layout settles asynchronously after a resize, so the test waits until the view fills the
    // central area before measuring.
    QTRY_COMPARE(m_view->width(), m_window->centralWidget()->width());
    for (const char *name : fields)
        narrow.append(child<QLineEdit>(m_view, name)->size());
    const int plotWidth = child<QChartView>(m_view, "diagram")->width();

    m_window->resize(1600, 1000);
    // A window 700 pixels wider must give the plot more than 500 of them, while every field keeps
    // the size measured before.
    QTRY_VERIFY(child<QChartView>(m_view, "diagram")->width() > plotWidth + 500);
    for (qsizetype i = 0; i < narrow.size(); ++i)
        QCOMPARE(child<QLineEdit>(m_view, fields[i])->size(), narrow[i]);
    // Still wide enough for a result.
    auto *centre = child<QLineEdit>(m_view, "leCenterFrequency");
    // Checks that a centre frequency with six decimals still fits in the field.
    QVERIFY(centre->width() > centre->fontMetrics().horizontalAdvance(QStringLiteral("13.560000")));
}

void tst_QMeasurementWidget::markerLabelsInsidePlot_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("lowerCorner");
    QTest::newRow("large window") << QSize(1600, 1000) << 13.4;
    QTest::newRow("small window") << QSize(1024, 700) << 13.4;
    QTest::newRow("short plot") << QSize(900, 330) << 13.4;
    // 12.801 MHz lies in slot 0, whose value is 12.805 MHz, so the lower marker stays visible
    // right at the left edge of the plot.
    QTest::newRow("corner at the left edge") << QSize(1024, 700) << 12.801;
}

// Every marker label lies whole inside the plot area, readable, whatever the window's size and
// wherever its marker stands.
void tst_QMeasurementWidget::markerLabelsInsidePlot()
{
    QFETCH(QSize, window);
    QFETCH(double, lowerCorner);
    m_window->resize(window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view->rangeSet(12.8e6, 14.4e6, 5000);
    // The first sweep fills the slots that the markers' levels come from. The second one runs with
    // a result already shown, so label positions are checked after a later block has arrived.
    fullSweep();
    m_view->resultReceived(13.56, lowerCorner, 13.7, 42);
    fullSweep();
    QChart *chart = child<QChartView>(m_view, "diagram")->chart();
    // The plot area is laid out after the window is shown, so the test waits until it is
    // non-empty.
    QTRY_VERIFY(!chart->plotArea().isEmpty());
    const QRectF area = chart->plotArea();
    for (const char *name : {"centerMarker", "lowerCornerMarker", "upperCornerMarker"}) {
        VerticalMarker *shown = marker(name);
        QVERIFY2(shown->isVisible(), name);
        const QRectF label = shown->labelRect();
        QVERIFY2(!label.isEmpty(), name);
        // Half a pixel of tolerance on every side allows for rounding of the label geometry.
        QVERIFY2(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(label),
                 qPrintable(QStringLiteral("%1: label %2,%3 %4x%5 outside %6,%7 %8x%9")
                                .arg(QLatin1String(name))
                                .arg(label.x())
                                .arg(label.y())
                                .arg(label.width())
                                .arg(label.height())
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())));
        // Beside its line, not across it.
        const qreal x = shown->line().x1();
        // The label must lie wholly left or wholly right of the marker's x position, and may not
        // straddle its line.
        QVERIFY2(label.right() < x || label.left() > x, name);
    }
}

void tst_QMeasurementWidget::idleShot()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Saves an image of the idle view under a fixed name, and fails if saving does not succeed.
    QVERIFY(saveShot(m_window.get(), QStringLiteral("qmeasurement-idle")));
}

// Creates the application object and runs the private slots in declaration order, with init and
// cleanup around each one.
QTEST_MAIN(tst_QMeasurementWidget)
#include "tst_QMeasurementWidget.moc"

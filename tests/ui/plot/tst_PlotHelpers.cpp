/*
 * Exercises the helpers layered on Qt Charts against a live, shown QChartView. It covers
 * VerticalMarker's line, symbol and label geometry; PlotTracker's read-out under sent mouse
 * events; StepOverlayItem's stepped lines and bands; and AxisAutoScaler's rounded ranges and
 * rescaling. init builds a 640 × 420 chart with a frequency axis at the bottom, a dB axis on the
 * left, a right axis attached to no series, and one line series, then waits until a plot area
 * exists. Expected positions are computed with Qt Charts' own value, chart, scene and viewport
 * mappings, so they follow any layout or axis change.
 */
#include "ui/plot/AkimaInterpolator.h"
#include "ui/plot/AxisAutoScaler.h"
#include "ui/plot/PlotTracker.h"
#include "ui/plot/StepOverlayItem.h"
#include "ui/plot/VerticalMarker.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QLineSeries>
#include <QMouseEvent>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <limits>
#include <memory>

using kvo::ui::AxisAutoScaler;
using kvo::ui::PlotTracker;
using kvo::ui::StepOverlayItem;
using kvo::ui::VerticalMarker;

// What the measurement plots add to Qt Charts: markers, the tracker, stepped runs, autoscaling.
class tst_PlotHelpers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void markerFollowsValueAndAxes();
    void markerFollowsPlotArea();
    void markerOutsideAxisDrawsNothing();
    void markerLabelUprightLeftOfLineAtBottom();
    void markerPainted();
    void trackerShowsValuesBesideMouse_data();
    void trackerShowsValuesBesideMouse();
    void trackerGoneOutsidePlotArea();
    void dragDoesNotZoom();
    void steps_data();
    void steps();
    void stepLinesClippedAndFollowAxes();
    void niceRange_data();
    void niceRange();
    void rescaleCoversVisibleSeries();
    void chartShot();

private:
    // A resonance plot as the Q-factor view draws it: frequency in MHz against dB, and a right axis.
    std::unique_ptr<QChartView> m_view;
    // The chart owns these axes and the series once they are added, and the view owns the chart.
    QChart *m_chart = nullptr;
    QValueAxis *m_x = nullptr;
    QValueAxis *m_y = nullptr;
    // StepOverlayItem maps its samples through this axis.
    QValueAxis *m_right = nullptr;
    QLineSeries *m_series = nullptr;
};

namespace {

// Where a chart value shows in the view's viewport, by Qt Charts' own mapping.
QPoint viewportPoint(QChartView &view, QLineSeries *series, const QPointF &value)
{
    // The value maps to chart item coordinates by the series' axes, then to the scene, then to the
    // viewport widget.
    return view.mapFromScene(view.chart()->mapToScene(view.chart()->mapToPosition(value, series)));
}

void sendMouse(QWidget *viewport, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    // A move reports no changed button, while press and release report the left one. buttons gives
    // what is held after the event.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

bool near(const QPointF &a, const QPointF &b)
{
    // A tolerance of 1e-6 absorbs floating-point rounding between two routes through the same
    // mapping.
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

} // namespace

void tst_PlotHelpers::init()
{
    m_chart = new QChart;
    m_x = new QValueAxis;
    m_y = new QValueAxis;
    m_right = new QValueAxis;
    // 12.5 to 14.5 around the 13.56 used below, -40 to 0 dB, and 0 to 5 on the right.
    m_x->setRange(12.5, 14.5);
    m_y->setRange(-40, 0);
    m_right->setRange(0, 5);
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);
    m_chart->addAxis(m_right, Qt::AlignRight);
    m_series = new QLineSeries;
    m_chart->addSeries(m_series);
    m_series->attachAxis(m_x);
    m_series->attachAxis(m_y);
    m_chart->legend()->hide();
    m_view = std::make_unique<QChartView>(m_chart);
    m_view->resize(640, 420);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The plot area is laid out only after showing, and until then it is empty, so every mapped
    // position would be wrong.
    QTRY_VERIFY(!m_chart->plotArea().isEmpty());
}

void tst_PlotHelpers::cleanup()
{
    m_view.reset(); // and the chart with it
    m_chart = nullptr;
}

void tst_PlotHelpers::markerFollowsValueAndAxes()
{
    VerticalMarker marker(m_chart, m_x, m_y);
    marker.setValue({13.56, -10});
    // Written as a lambda so that each check uses the mapping of the current axis ranges.
    const auto expected = [&] { return m_chart->mapToPosition({13.56, -10}, m_series); };
    QVERIFY(near(marker.symbolRect().center(), expected()));
    QCOMPARE(marker.line().x1(), expected().x());
    QCOMPARE(marker.line().y1(), m_chart->plotArea().top());
    QCOMPARE(marker.line().y2(), m_chart->plotArea().bottom());

    // Only the axes change, not the value, so the marker must reposition from the axes by itself.
    m_x->setRange(13, 14);
    QVERIFY(near(marker.symbolRect().center(), expected()));
    m_y->setRange(-20, 10);
    QVERIFY(near(marker.symbolRect().center(), expected()));
}

void tst_PlotHelpers::markerFollowsPlotArea()
{
    VerticalMarker marker(m_chart, m_x, m_y);
    marker.setValue({14, -30});
    const QRectF before = m_chart->plotArea();
    // The marker's bounding rectangle is exactly the plot area.
    QCOMPARE(marker.boundingRect(), before);

    m_view->resize(900, 500);
    // The chart relays out after the resize, so the check waits for the plot area to change.
    QTRY_VERIFY(m_chart->plotArea() != before);
    QCOMPARE(marker.boundingRect(), m_chart->plotArea());
    QVERIFY(near(marker.symbolRect().center(), m_chart->mapToPosition({14, -30}, m_series)));
    QCOMPARE(marker.line().y2(), m_chart->plotArea().bottom());
}

void tst_PlotHelpers::markerOutsideAxisDrawsNothing()
{
    VerticalMarker marker(m_chart, m_x, m_y);
    marker.setLabel(QStringLiteral(" Upper corner: 14.70 MHz"));
    // 14.7 lies beyond the axis maximum of 14.5, so line, symbol and label are all empty.
    marker.setValue({14.7, -10});
    QVERIFY(marker.line().isNull());
    QVERIFY(marker.symbolRect().isEmpty());
    QVERIFY(marker.labelRect().isEmpty());

    // Widening to 15 brings the kept value into view without a new setValue.
    m_x->setRange(13, 15);
    QVERIFY(!marker.line().isNull());
    QVERIFY(!marker.labelRect().isEmpty());
}

void tst_PlotHelpers::markerLabelUprightLeftOfLineAtBottom()
{
    VerticalMarker marker(m_chart, m_x, m_y);
    QFont font = m_view->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    marker.setLabelFont(font);
    marker.setLabel(QStringLiteral(" Center: 13.56 MHz"));
    marker.setValue({13.56, -3});

    const QRectF label = marker.labelRect();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(marker.label());
    // The height equals the text width within a pixel, which only a text turned by 90 degrees
    // gives.
    QVERIFY(std::abs(label.height() - textWidth) < 1); // turned by -90 degrees
    QVERIFY(label.width() < label.height());
    // The label's right edge lies within 10 pixels left of the line, and its bottom within 10
    // pixels above the plot's bottom.
    QVERIFY(label.right() < marker.line().x1());
    QVERIFY(label.right() > marker.line().x1() - 10);
    QVERIFY(label.bottom() < m_chart->plotArea().bottom());
    QVERIFY(label.bottom() > m_chart->plotArea().bottom() - 10);
}

void tst_PlotHelpers::markerPainted()
{
    auto *marker = new VerticalMarker(m_chart, m_x, m_y);
    marker->setValue({13.5, -20});
    marker->setLabel(QStringLiteral(" Lower corner: 13.40 MHz"));
    // grab renders the viewport now, including the marker just added.
    const QImage shown = m_view->viewport()->grab().toImage();
    const QPoint symbol = viewportPoint(*m_view, m_series, {13.5, -20});
    const QColor centre = shown.pixelColor(symbol);
    // The pixel at the symbol's centre must be strongly green.
    QVERIFY2(centre.green() > 200 && centre.red() < 60 && centre.blue() < 60, qPrintable(centre.name()));

    // Dash-dot-dot: along the line some rows are dark and some are not.
    const QRect area = m_chart->plotArea().toRect();
    int dark = 0;
    int rows = 0;
    for (int y = area.top() + 2; y < area.bottom() - 2; ++y, ++rows) {
        // Rows within 6 pixels of the symbol are skipped so that its pixels do not count as line.
        if (std::abs(y - symbol.y()) < 6)
            continue;
        int lightest = 255;
        // Taking the darkest of three adjacent columns still counts an antialiased or slightly
        // offset line as drawn.
        for (int dx = -1; dx <= 1; ++dx)
            lightest = std::min(lightest, shown.pixelColor(symbol.x() + dx, y).lightness());
        dark += lightest < 100;
    }
    // A solid line would darken almost every row, and a missing line none, so a dashed line must
    // darken between a third and nine tenths of the rows.
    QVERIFY2(dark > rows / 3 && dark < rows * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(dark).arg(rows)));

    marker->hide();
    const QColor hidden = m_view->viewport()->grab().toImage().pixelColor(symbol);
    // Once the marker is hidden, the symbol pixel must lose its green.
    QVERIFY2(hidden.green() < 200 || hidden.red() > 60, qPrintable(hidden.name()));
}

void tst_PlotHelpers::trackerShowsValuesBesideMouse_data()
{
    QTest::addColumn<QPointF>("value");

    QTest::newRow("middle") << QPointF(13.5, -20);
    // The corner rows leave no room to the right or above, so for them only containment in the
    // plot area is checked.
    QTest::newRow("near the top right corner") << QPointF(14.49, -0.5);
    QTest::newRow("near the bottom left corner") << QPointF(12.51, -39.5);
}

void tst_PlotHelpers::trackerShowsValuesBesideMouse()
{
    QFETCH(QPointF, value);

    PlotTracker tracker(m_chart, m_x, m_y);
    QVERIFY(tracker.text().isEmpty());
    const QPoint at = viewportPoint(*m_view, m_series, value);
    sendMouse(m_view->viewport(), QEvent::MouseMove, at, Qt::NoButton);

    // The expected text uses the value under the integer mouse pixel, which rounding moves
    // slightly away from value.
    const QPointF under = m_chart->mapToValue(m_chart->mapFromScene(m_view->mapToScene(at)), m_series);
    // The text gives both coordinates with four decimals each, joined by a comma and a space.
    QCOMPARE(tracker.text(), QStringLiteral("%1, %2").arg(under.x(), 0, 'f', 4).arg(under.y(), 0, 'f', 4));
    const QRectF text = tracker.textRect();
    QVERIFY(m_chart->plotArea().contains(text));
    if (value.x() < 14) { // room to the right and above: beside the cursor
        const QPointF mouse = m_chart->mapFromScene(m_view->mapToScene(at));
        QVERIFY(text.left() > mouse.x());
        QVERIFY(text.bottom() < mouse.y());
    }
}

void tst_PlotHelpers::trackerGoneOutsidePlotArea()
{
    PlotTracker tracker(m_chart, m_x, m_y);
    sendMouse(m_view->viewport(), QEvent::MouseMove, viewportPoint(*m_view, m_series, {13.5, -20}),
              Qt::NoButton);
    QVERIFY(!tracker.text().isEmpty());

    // The point sits 10 pixels up and left of the plot area's top-left corner, in the margin.
    const QPoint margin =
        m_view->mapFromScene(m_chart->mapToScene(m_chart->plotArea().topLeft() - QPointF(10, 10)));
    sendMouse(m_view->viewport(), QEvent::MouseMove, margin, Qt::NoButton);
    QVERIFY(tracker.text().isEmpty());
    QVERIFY(tracker.textRect().isEmpty());
}

void tst_PlotHelpers::dragDoesNotZoom()
{
    PlotTracker tracker(m_chart, m_x, m_y);
    const QPoint from = viewportPoint(*m_view, m_series, {13, -30});
    const QPoint to = viewportPoint(*m_view, m_series, {14, -10});
    sendMouse(m_view->viewport(), QEvent::MouseMove, from, Qt::NoButton);
    // A full left-button press, drag and release across the plot must leave all four axis limits
    // as init set them.
    sendMouse(m_view->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(m_view->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(m_view->viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);

    QCOMPARE(m_x->min(), 12.5);
    QCOMPARE(m_x->max(), 14.5);
    QCOMPARE(m_y->min(), -40.0);
    QCOMPARE(m_y->max(), 0.0);
}

void tst_PlotHelpers::steps_data()
{
    QTest::addColumn<QList<QPointF>>("samples");
    QTest::addColumn<QList<QLineF>>("steps");

    // Each sample's level holds until the next sample's x, then a vertical line joins the old
    // level to the new. Equal levels, as at x 1, add no vertical, and the last sample starts no
    // run.
    QTest::newRow("two levels") << QList<QPointF>{{0, 1}, {1, 1}, {2, 0}, {3, 0}}
                                << QList<QLineF>{{0, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 2, 0}, {2, 0, 3, 0}};
    // The state the board changes at nearly every sample: a square wave, each change a step.
    QTest::newRow("changing every sample")
        << QList<QPointF>{{0, 0}, {1, 1}, {2, 0}}
        << QList<QLineF>{{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 2, 1}, {2, 1, 2, 0}};
    // Fewer than two samples give no lines.
    QTest::newRow("one sample") << QList<QPointF>{{0, 1}} << QList<QLineF>{};
    QTest::newRow("none") << QList<QPointF>{} << QList<QLineF>{};
    // Every line touching the NaN sample is dropped, leaving only the run from 2 to 3.
    QTest::newRow("not a number breaks the curve")
        << QList<QPointF>{{0, 1}, {1, std::numeric_limits<double>::quiet_NaN()}, {2, 2}, {3, 2}}
        << QList<QLineF>{{2, 2, 3, 2}};
}

void tst_PlotHelpers::steps()
{
    QFETCH(QList<QPointF>, samples);
    QFETCH(QList<QLineF>, steps);

    QCOMPARE(StepOverlayItem::steps(samples), steps);
}

void tst_PlotHelpers::stepLinesClippedAndFollowAxes()
{
    // This range puts the sample at x -2 left of the axis and the others inside.
    m_x->setRange(0, 10);
    StepOverlayItem steps(m_chart, m_x, m_right);
    // A run starting left of the axis, a step inside, a level above the right axis' range.
    steps.setSamples({{-2, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 9}, {8, 9}});
    // The left axis 0 to 40 and the right axis 0 to 5 put a right-axis y at the height of y · 8 on
    // the left. The series lies on the left axis, which is why m_y is set before any line is
    // checked.
    const auto at = [&](double x, double y) { return m_chart->mapToPosition({x, y * 8}, m_series); };
    m_y->setRange(0, 40); // the left axis maps y * 8 to where the right axis puts y

    // From the left edge at 1 to x 4, up to 2 until x 7, up and out of the plot there.
    QList<QLineF> lines = steps.lines();
    // Six lines result: the run at 1 clipped to the left edge, the run 3 to 4, the rise at 4, the
    // runs 4 to 6 and 6 to 7, and the rise at 7 cut at the top. The run at 9 lies above 5 and is
    // left out.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0].x1(), m_chart->plotArea().left());
    QVERIFY(near(lines[0].p2(), at(3, 1)));
    QVERIFY(near(lines[2].p1(), at(4, 1)));
    QVERIFY(near(lines[2].p2(), at(4, 2)));
    QVERIFY(near(lines[4].p2(), at(7, 2)));
    QVERIFY(near(lines[5].p1(), at(7, 2)));
    QCOMPARE(lines[5].y2(), m_chart->plotArea().top());
    // The bands reach from each level down to zero, cut at the plot's top.
    const QList<QRectF> bands = steps.bands();
    // One band per horizontal run, five in all, including the run at 9, whose band is cut at the
    // top.
    QCOMPARE(bands.size(), 5);
    QCOMPARE(bands[4].top(), m_chart->plotArea().top());
    for (const QRectF &band : bands) {
        QVERIFY(m_chart->plotArea().contains(band));
        QCOMPARE(band.bottom(), m_chart->plotArea().bottom());
    }
    // The second band starts at x 3, with its top at level 1.
    QVERIFY(near(bands[1].topLeft(), at(3, 1)));

    m_right->setRange(0, 10); // now 9 is in range, and each y maps to y * 4 on the left
    m_y->setRange(0, 40);
    lines = steps.lines();
    // With 9 now in range, the rise at 7 ends at 36 on the left axis, and the run from 7 to 8
    // returns as a seventh line.
    QCOMPARE(lines.size(), 7);
    QVERIFY(near(lines[6].p1(), m_chart->mapToPosition({7, 36}, m_series)));
    QVERIFY(near(lines[2].p2(), m_chart->mapToPosition({4, 8}, m_series)));
}

void tst_PlotHelpers::niceRange_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("niceMin");
    QTest::addColumn<double>("niceMax");
    QTest::addColumn<double>("step");

    // The range widens out to whole steps: -32.7 and -0.4 become -35 and 0, with step 5.
    QTest::newRow("resonance in dB") << -32.7 << -0.4 << -35.0 << 0.0 << 5.0;
    QTest::newRow("crossing zero") << -3.2 << 17.9 << -5.0 << 20.0 << 5.0;
    QTest::newRow("on steps already") << 0.0 << 80.0 << 0.0 << 80.0 << 10.0;
    QTest::newRow("small span") << 13.41 << 13.69 << 13.4 << 13.7 << 0.05;
    // A zero span still gets a range around the value: 4 gives 2 to 6, and 0 gives -0.6 to 0.6.
    QTest::newRow("one value") << 4.0 << 4.0 << 2.0 << 6.0 << 0.5;
    QTest::newRow("zero") << 0.0 << 0.0 << -0.6 << 0.6 << 0.2;
    // Bounds in the wrong order give the same result as in order.
    QTest::newRow("swapped") << 17.9 << -3.2 << -5.0 << 20.0 << 5.0;
}

void tst_PlotHelpers::niceRange()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, niceMin);
    QFETCH(double, niceMax);
    QFETCH(double, step);

    const AxisAutoScaler::Range range = AxisAutoScaler::niceRange(min, max);
    // min, max and step must all match within 1e-9, and the message prints what came back.
    QVERIFY2(std::abs(range.min - niceMin) < 1e-9 && std::abs(range.max - niceMax) < 1e-9 &&
                 std::abs(range.step - step) < 1e-9,
             qPrintable(QStringLiteral("%1 .. %2 by %3").arg(range.min).arg(range.max).arg(range.step)));
}

void tst_PlotHelpers::rescaleCoversVisibleSeries()
{
    auto *kept = new QLineSeries;
    m_chart->addSeries(kept);
    kept->attachAxis(m_x);
    kept->attachAxis(m_y);
    AxisAutoScaler scaler(m_y);
    scaler.addSeries(m_series);
    scaler.addSeries(kept);

    // With no points in either series, the axis keeps -40 to 0.
    scaler.rescale(); // nothing drawn yet
    QCOMPARE(m_y->min(), -40.0);
    QCOMPARE(m_y->max(), 0.0);

    // The NaN point must not affect the range; the limits below come from the finite values only.
    m_series->replace({{13, -12.5}, {13.5, std::numeric_limits<double>::quiet_NaN()}, {14, -2}});
    kept->replace({{13, -60}, {14, 30}});
    scaler.rescale();
    // The values span -60 to 30 and become -60 to 40; six ticks means steps of 20.
    QCOMPARE(m_y->min(), -60.0);
    QCOMPARE(m_y->max(), 40.0);
    QCOMPARE(m_y->tickCount(), 6);

    kept->hide();
    scaler.rescale();
    // A hidden series is ignored. Only -12.5 to -2 remains, giving -14 to -2 with seven ticks,
    // steps of 2.
    QCOMPARE(m_y->min(), -14.0);
    QCOMPARE(m_y->max(), -2.0);
    QCOMPARE(m_y->tickCount(), 7);
}

// For the eye: a resonance with its fitted curve, three markers and the tracker (KVO_SHOTS=dir).
void tst_PlotHelpers::chartShot()
{
    const QString dir = qEnvironmentVariable("KVO_SHOTS");
    if (dir.isEmpty())
        QSKIP("screenshots only with KVO_SHOTS=dir");
    QList<QPointF> resonance;
    // Every eighth slot from 12.8 gives 20 samples. They rise from near -30 dB to 0 dB at 13.56,
    // and 0.15 sets the width.
    for (int i = 0; i < 160; i += 8) {
        const double f = 12.8 + i * 0.01;
        const double detune = (f - 13.56) / 0.15;
        resonance.append({f, -30 + 30 / (1 + detune * detune)});
    }
    // Densifying by 8 turns 20 samples into 19 · 8 + 1 = 153 curve points.
    m_series->replace(kvo::ui::AkimaInterpolator(resonance).densified(8));
    m_series->setPen(QPen(QColor(0x30, 0x66, 0x83), 2));
    AxisAutoScaler scaler(m_y);
    scaler.addSeries(m_series);
    scaler.rescale();
    const struct
    {
        double frequency;
        const char *label;
    } markers[] = {{13.56, " Center: 13.56 MHz"},
                   {13.41, " Lower corner: 13.41 MHz"},
                   {13.71, " Upper corner: 13.71 MHz"}};
    for (const auto &m : markers) {
        auto *marker = new VerticalMarker(m_chart, m_x, m_y);
        // Each marker sits on the fitted curve at its frequency, not on a sample.
        marker->setValue({m.frequency, kvo::ui::AkimaInterpolator(resonance).value(m.frequency)});
        marker->setLabel(QString::fromLatin1(m.label));
        marker->setLabelColor(QColor(0x30, 0x66, 0x83));
    }
    new PlotTracker(m_chart, m_x, m_y);
    // A move over the plot gives the tracker a read-out to show in the picture.
    sendMouse(m_view->viewport(), QEvent::MouseMove, viewportPoint(*m_view, m_series, {13.9, -12}),
              Qt::NoButton);
    QCoreApplication::processEvents(); // the chart lays out its new ticks from the event loop
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(m_view->grab().save(dir + QStringLiteral("/chart-markers-tracker.png")));
}

QTEST_MAIN(tst_PlotHelpers)
#include "tst_PlotHelpers.moc"

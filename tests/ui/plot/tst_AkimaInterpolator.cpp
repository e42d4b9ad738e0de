/*
 * Checks AkimaInterpolator, which is built from a list of points and then answers value(x) for any
 * x or densified(steps), a list of points sampled along the fitted curve. Each test builds its own
 * curve from plain data and checks one rule: values worked by hand, passing exactly through the
 * samples, staying inside a monotone step, dropping unusable points, or the size of the densified
 * list.
 */
#include "ui/plot/AkimaInterpolator.h"

#include <QTest>

#include <cmath>
#include <limits>

using kvo::ui::AkimaInterpolator;

// The fitted curve of the measurement plots.
class tst_AkimaInterpolator : public QObject
{
    Q_OBJECT
private slots:
    void knownValues_data();
    void knownValues();
    void passesThroughPoints_data();
    void passesThroughPoints();
    void noOvershootOnMonotoneStep();
    void unusablePointsLeftOut();
    void densifiedCount_data();
    void densifiedCount();
};

namespace {

// Six samples of y = x² at x 0 to 5. The secant slopes 1, 3, 5, 7, 9 differ by 2 each time, which
// is the exact case the knownValues rows rely on.
QList<QPointF> parabola()
{
    QList<QPointF> points;
    for (int x = 0; x <= 5; ++x)
        points.append(QPointF(x, x * x));
    return points;
}

const QList<QPointF> FOUR_POINTS{{0, 0}, {1, 0}, {2, 1}, {3, 1}};

} // namespace

// Worked by hand from Akima's tangents: on a parabola every slope difference is the same, so the
// tangents are the true derivatives and the cubic pieces reproduce it exactly. For the four points
// the tangents are -0.5, 0.5, 0.5, -0.5 (the ends continue the slopes linearly).
void tst_AkimaInterpolator::knownValues_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    QTest::newRow("parabola 0.5") << parabola() << 0.5 << 0.25;
    QTest::newRow("parabola 2.5") << parabola() << 2.5 << 6.25;
    QTest::newRow("parabola 4.75") << parabola() << 4.75 << 22.5625;
    // Traced as a cubic Hermite piece on [1, 2] with both tangents 0.5: at t = 0.25 the weights
    // 0.84375, 0.140625, 0.15625 and -0.046875 give 0.140625·0.5 + 0.15625·1 - 0.046875·0.5 =
    // 0.203125.
    QTest::newRow("four points 1.25") << FOUR_POINTS << 1.25 << 0.203125;
    QTest::newRow("four points 1.5") << FOUR_POINTS << 1.5 << 0.5;
    // On [0, 1] both ends are 0 with tangents -0.5 and 0.5, so the midpoint gives 0.125·(-0.5) -
    // 0.125·0.5 = -0.125.
    QTest::newRow("four points 0.5, end dip") << FOUR_POINTS << 0.5 << -0.125;
    QTest::newRow("line") << QList<QPointF>{{0, 1}, {2, 5}, {3, 7}, {7, 15}} << 5.5 << 12.0;
    // With fewer than three points the curve degrades. Two points give a straight line, here 1 +
    // 0.5·(2 - 1) = 1.5; one point gives a constant; no points give 0.
    QTest::newRow("two points") << QList<QPointF>{{1, 1}, {3, 2}} << 2.0 << 1.5;
    QTest::newRow("one point") << QList<QPointF>{{1, 4}} << 9.0 << 4.0;
    QTest::newRow("none") << QList<QPointF>{} << 1.0 << 0.0;
    // Outside the samples the value is held at the nearest end: -3 gives the first y, 0, and 8
    // gives the last, 25.
    QTest::newRow("left of the points") << parabola() << -3.0 << 0.0;
    QTest::newRow("right of the points") << parabola() << 8.0 << 25.0;
}

void tst_AkimaInterpolator::knownValues()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, x);
    QFETCH(double, y);

    // The tolerance allows only rounding error. The message prints the actual value to 17 digits.
    QVERIFY2(std::abs(AkimaInterpolator(points).value(x) - y) < 1e-12,
             qPrintable(QString::number(AkimaInterpolator(points).value(x), 'g', 17)));
}

void tst_AkimaInterpolator::passesThroughPoints_data()
{
    QTest::addColumn<QList<QPointF>>("points");

    QTest::newRow("parabola") << parabola();
    QTest::newRow("four points") << FOUR_POINTS;
    // Steep samples around a peak, spaced from 0.06 to 0.5 apart.
    QTest::newRow("resonance") << QList<QPointF>{{12.8, -30}, {13.2, -24}, {13.5, -3},   {13.56, 0},
                                                 {13.62, -3}, {13.9, -22}, {14.4, -29.5}};
    QTest::newRow("uneven spacing") << QList<QPointF>{{0, 3}, {0.1, -2}, {5, 7}, {5.01, 7.5}, {9, -1}};
}

void tst_AkimaInterpolator::passesThroughPoints()
{
    QFETCH(QList<QPointF>, points);

    const AkimaInterpolator curve(points);
    // This is an exact comparison: at a sample's own x the curve must return that sample's y.
    for (const QPointF &point : points)
        QCOMPARE(curve.value(point.x()), point.y());
    const int steps = 6;
    const QList<QPointF> dense = curve.densified(steps);
    // densified(steps) starts each interval at its left sample, so sample i lands at index i *
    // steps.
    for (qsizetype i = 0; i < points.size(); ++i)
        QCOMPARE(dense[i * steps], points[i]);
}

void tst_AkimaInterpolator::noOvershootOnMonotoneStep()
{
    // Flat runs on both sides of the rise must stay flat, so no densified value may leave [0, 1]
    // or fall back.
    const AkimaInterpolator curve({{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}});
    const QList<QPointF> dense = curve.densified(50);
    for (qsizetype i = 0; i < dense.size(); ++i) {
        QVERIFY2(dense[i].y() >= 0 && dense[i].y() <= 1, qPrintable(QString::number(dense[i].y())));
        if (i > 0)
            QVERIFY(dense[i].y() >= dense[i - 1].y());
    }
    QCOMPARE(curve.value(1.5), 0.0); // flat beside the step
    QCOMPARE(curve.value(3.5), 1.0);
}

void tst_AkimaInterpolator::unusablePointsLeftOut()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The expected list shows the rule. NaN and infinite points go. Of the points at x 1, 1 and
    // 0.5, only the first at x 1 stays: a point whose x does not exceed the last kept x is
    // dropped, not sorted in.
    const AkimaInterpolator curve({{0, 0}, {1, nan}, {1, 1}, {1, 5}, {0.5, 9}, {inf, 3}, {2, 2}});
    QCOMPARE(curve.points(), (QList<QPointF>{{0, 0}, {1, 1}, {2, 2}}));
    // The kept points lie on y = x, so the value between them is linear.
    QCOMPARE(curve.value(1.5), 1.5);
}

void tst_AkimaInterpolator::densifiedCount_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("count");

    // Each of the 159 intervals gives 8 points, and the last sample adds one: 159 · 8 + 1 = 1273.
    QTest::newRow("160 slots, 8 steps") << 160 << 8 << 1273;
    QTest::newRow("one step keeps the points") << 5 << 1 << 5;
    // A step count of 0 behaves like 1 and returns only the input points.
    QTest::newRow("no steps counts as one") << 5 << 0 << 5;
    QTest::newRow("one point") << 1 << 8 << 1;
    QTest::newRow("none") << 0 << 8 << 0;
}

void tst_AkimaInterpolator::densifiedCount()
{
    QFETCH(int, points);
    QFETCH(int, steps);
    QFETCH(int, count);

    QList<QPointF> input;
    // The x values are 0.01 apart from 12.8, and sin(i) makes the y values irregular.
    for (int i = 0; i < points; ++i)
        input.append(QPointF(12.8 + i * 0.01, std::sin(i)));
    const QList<QPointF> dense = AkimaInterpolator(input).densified(steps);
    QCOMPARE(dense.size(), count);
    // Strictly rising x shows that no interval's end is repeated as the next interval's start.
    for (qsizetype i = 1; i < dense.size(); ++i)
        QVERIFY(dense[i].x() > dense[i - 1].x());
}

QTEST_MAIN(tst_AkimaInterpolator)
#include "tst_AkimaInterpolator.moc"

/*
 * Renders PieChart into white images and checks pixels at chosen angles and radii. The checks
 * cover where the ring and its hole fall in widgets of any shape, which colour fills each slice
 * and where the gaps lie, which slice a highlight index raises, which data draw identically, and
 * where the centre count appears. The helpers turn an angle, counter-clockwise from the right, and
 * a distance into an image pixel, and find the bounding box of drawn pixels within a circle. The
 * notify properties are driven through the meta-object so that each signal is checked to fire only
 * on a real change.
 */
#include "support/Screenshots.h"

#include "ui/plot/PieChart.h"

#include <QImage>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using kvo::ui::PieChart;

namespace {

using Slices = std::vector<std::pair<QString, int>>;

constexpr double PI = 3.141592653589793;
// A pixel of exactly this colour counts as not drawn by the chart.
const QRgb BACKGROUND = qRgb(255, 255, 255);

// The labels are empty, so only the counts shape the picture.
Slices unlabelled(const QList<int> &counts)
{
    Slices slices;
    for (int count : counts)
        slices.emplace_back(QString(), count);
    return slices;
}

// The chart drawn on white, without the widget's own background.
QImage picture(PieChart &chart, QSize size)
{
    chart.resize(size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(BACKGROUND);
    // Only DrawChildren is passed, without DrawWindowBackground, so the widget background stays
    // unpainted and every white pixel is one the chart left alone.
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixel at angle deg (counter-clockwise from the right) and distance radius from centre.
QRgb pixelAt(const QImage &image, QPoint centre, double deg, double radius)
{
    const double rad = deg * PI / 180.0;
    // Image y grows downwards, so the sine term is subtracted. For example, 90 degrees at radius
    // 10 from (99, 99) is pixel (99, 89).
    return image.pixel(centre.x() + static_cast<int>(std::lround(radius * std::cos(rad))),
                       centre.y() - static_cast<int>(std::lround(radius * std::sin(rad))));
}

// Bounding box of the pixels inside the circle that are not background.
QRect drawnWithin(const QImage &image, QPoint centre, double radius)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double dx = x - centre.x();
            const double dy = y - centre.y();
            // Only pixels within the radius count. A radius larger than the image, such as 1000,
            // takes the whole picture.
            if (dx * dx + dy * dy <= radius * radius && image.pixel(x, y) != BACKGROUND)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Some background within a degree of deg: the gap between two slices is a few pixels wide.
bool gapNear(const QImage &image, QPoint centre, double deg, double radius)
{
    // The loop takes 17 samples 0.125 degrees apart across ±1 degree, and a single white pixel is
    // enough.
    for (double near = deg - 1.0; near <= deg + 1.0; near += 0.125) {
        if (pixelAt(image, centre, near, radius) == BACKGROUND)
            return true;
    }
    return false;
}

QString colourName(QRgb rgb)
{
    // Upper-case #RRGGBB so that it compares equal to the strings in slices_data.
    return QColor(rgb).name(QColor::HexRgb).toUpper();
}

} // namespace

// The ring chart rendered to an image: where the chart square lies, where each slice runs, the
// highlighted slice, the number in the hole, and the property setters.
class tst_PieChart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void square_data();
    void square();
    void slices_data();
    void slices();
    void highlight_data();
    void highlight();
    void samePicture_data();
    void samePicture();
    void centerCount();
    void settersEmitOnChange_data();
    void settersEmitOnChange();
    void screenshots();

private:
    // init creates this chart and cleanup destroys it, so each test starts from default settings.
    std::unique_ptr<PieChart> m_chart;
};

void tst_PieChart::init()
{
    m_chart = std::make_unique<PieChart>();
}

void tst_PieChart::cleanup()
{
    m_chart.reset();
}

void tst_PieChart::square_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("ring");

    // Outer radius 0.46 of the side, plus one pixel of outline.
    QTest::newRow("wide") << QSize(300, 100) << QPoint(149, 49) << QRect(QPoint(102, 2), QPoint(195, 95));
    QTest::newRow("tall") << QSize(100, 300) << QPoint(49, 149) << QRect(QPoint(2, 102), QPoint(95, 195));
    // Worked example: 0.46 · 200 = 92, plus one is 93, and 99 - 93 = 6 gives the left and top
    // edges. For the wide row, 0.46 · 100 + 1 = 47, so 149 - 47 = 102 and 49 - 47 = 2.
    QTest::newRow("square") << QSize(200, 200) << QPoint(99, 99) << QRect(QPoint(6, 6), QPoint(191, 191));
}

void tst_PieChart::square()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, centre);
    QFETCH(QRect, ring);
    m_chart->setData(unlabelled({1, 1}));
    // The count is turned off so that the hole can be checked for emptiness.
    m_chart->setShowCenterCount(false);

    const QImage image = picture(*m_chart, size);

    // The shorter side sets the ring. The wide and tall rows give the same box, transposed and
    // centred on the longer side.
    QCOMPARE(drawnWithin(image, centre, 1000), ring);
    // The hole is empty and centred; its edge is antialiased.
    const int side = std::min(size.width(), size.height());
    // For side 100, nothing may be drawn within 16 pixels of the centre, while at 33 pixels every
    // diagonal lies on the ring.
    QCOMPARE(drawnWithin(image, centre, 0.2 * side - 4), QRect());
    for (double deg : {45.0, 135.0, 225.0, 315.0})
        QVERIFY(pixelAt(image, centre, deg, 0.33 * side) != BACKGROUND);
}

void tst_PieChart::slices_data()
{
    QTest::addColumn<QList<int>>("counts");    // empty: a new chart, no data set
    QTest::addColumn<QStringList>("colours");  // empty: the default colours
    QTest::addColumn<QList<double>>("starts"); // start angle of each slice; each ends where the next starts
    QTest::addColumn<QStringList>("expected"); // fill colour of each slice

    const QString blue = QStringLiteral("#0000FF");
    // A chart without data draws one full ring in the first default colour, with its single gap at
    // -90 degrees, the bottom.
    QTest::newRow("new chart") << QList<int>{} << QStringList{} << QList<double>{-90}
                               << QStringList{"#4471A9"};
    QTest::newRow("one slice") << QList<int>{5} << QStringList{} << QList<double>{-90}
                               << QStringList{"#4471A9"};
    QTest::newRow("two equal") << QList<int>{3, 3} << QStringList{} << QList<double>{0, 180}
                               << QStringList{"#4471A9", "#669933"};
    // Slices run counter-clockwise, and the first is centred on the top. With counts 1, 2, 1 the
    // slices span 45 to 135, 135 to 315 and 315 to 405.
    QTest::newRow("1, 2, 1") << QList<int>{1, 2, 1} << QStringList{} << QList<double>{45, 135, 315}
                             << QStringList{"#4471A9", "#669933", "#D70000"};
    // Each slice spans 72 degrees, and the first is centred on 90.
    QTest::newRow("five equal") << QList<int>{1, 1, 1, 1, 1} << QStringList{}
                                << QList<double>{54, 126, 198, 270, 342}
                                << QStringList{"#4471A9", "#669933", "#D70000", "#BF9600", blue};
    // One own colour covers only the first slice; the expected list shows the second slice drawn
    // #0000FF.
    QTest::newRow("own colours") << QList<int>{1, 1} << QStringList{"#123456"} << QList<double>{0, 180}
                                 << QStringList{"#123456", blue};
}

void tst_PieChart::slices()
{
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, colours);
    QFETCH(QList<double>, starts);
    QFETCH(QStringList, expected);
    if (!counts.isEmpty())
        m_chart->setData(unlabelled(counts));
    if (!colours.isEmpty()) {
        std::vector<QColor> own;
        for (const QString &name : colours)
            own.emplace_back(name);
        m_chart->setColors(own);
    }
    m_chart->setShowCenterCount(false);

    const QImage image = picture(*m_chart, QSize(400, 400));
    const QPoint centre(199, 199);
    const double radius = 0.4 * 400; // between the label ring and the outer edge

    for (qsizetype i = 0; i < starts.size(); ++i) {
        const double start = starts.at(i);
        // The last slice ends at the first start plus 360, so the arc wraps correctly, for example
        // 315 to 405.
        const double end = i + 1 < starts.size() ? starts.at(i + 1) : starts.at(0) + 360.0;
        const QByteArray where = QByteArray("slice ") + QByteArray::number(i);
        QVERIFY2(gapNear(image, centre, start, radius), where + " starts with a gap");
        // The checks sit 3 degrees inside each end, clear of the gap, and at the middle, so the
        // whole arc must have one colour.
        for (double deg : {start + 3.0, (start + end) / 2.0, end - 3.0})
            QCOMPARE(colourName(pixelAt(image, centre, deg, radius)), expected.at(i));
    }
}

void tst_PieChart::highlight_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("raised"); // -1: none

    QTest::newRow("middle slice") << 1 << 1;
    QTest::newRow("last slice") << 2 << 2;
    QTest::newRow("none") << -1 << -1;
    // Indexes outside 0..2, above or below, raise no slice.
    QTest::newRow("past the slices") << 3 << -1;
    QTest::newRow("negative") << -5 << -1;
}

void tst_PieChart::highlight()
{
    QFETCH(int, index);
    QFETCH(int, raised);
    // Three equal slices, each 120 degrees wide.
    m_chart->setData({{QStringLiteral("A"), 1}, {QStringLiteral("B"), 1}, {QStringLiteral("F"), 1}});
    m_chart->setHightlightIndex(index);

    const QImage image = picture(*m_chart, QSize(400, 400));

    // Slices centred at 90, 210 and 330 degrees; only the raised one reaches past 0.46 of the side.
    for (int i = 0; i < 3; ++i) {
        // 0.475 · 400 = 190 pixels lies beyond the unraised outer edge at 0.46 · 400 = 184, so
        // only a raised slice colours this pixel.
        const QRgb beyond = pixelAt(image, QPoint(199, 199), 90.0 + 120.0 * i, 0.475 * 400);
        QCOMPARE(beyond != BACKGROUND, i == raised);
    }
}

void tst_PieChart::samePicture_data()
{
    QTest::addColumn<QList<int>>("before"); // set first when not empty
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<int>>("reference"); // empty: a new chart, no data set

    // Each row must give an image identical to its reference. Empty data returns the chart to its
    // new look, and a single slice of any count draws like the new chart. Data in which one slice
    // holds the whole total, or every count is 0, draws like equal counts.
    QTest::newRow("empty data after other data") << QList<int>{1, 2, 3} << QList<int>{} << QList<int>{};
    QTest::newRow("one slice of count 0") << QList<int>{} << QList<int>{0} << QList<int>{};
    QTest::newRow("one slice of any count") << QList<int>{} << QList<int>{7} << QList<int>{};
    QTest::newRow("first slice holds the total")
        << QList<int>{} << QList<int>{5, 0, 0} << QList<int>{1, 1, 1};
    QTest::newRow("last slice holds the total") << QList<int>{} << QList<int>{0, 3} << QList<int>{1, 1};
    QTest::newRow("all counts 0") << QList<int>{} << QList<int>{0, 0, 0, 0} << QList<int>{1, 1, 1, 1};
}

void tst_PieChart::samePicture()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, reference);
    if (!before.isEmpty())
        m_chart->setData(unlabelled(before));
    m_chart->setData(unlabelled(counts));

    PieChart expected;
    if (!reference.isEmpty())
        expected.setData(unlabelled(reference));

    // QImage equality compares every pixel, so any difference in colour, gap or outline fails.
    QCOMPARE(picture(*m_chart, QSize(200, 200)), picture(expected, QSize(200, 200)));
}

void tst_PieChart::centerCount()
{
    // The centre count shows by default, so setting a number is enough to draw it.
    m_chart->setCenterCount(42);
    const QPoint centre(149, 49);
    const QImage shown = picture(*m_chart, QSize(300, 100));

    // Pixel size a tenth of the side, centred in the whole widget.
    const double hole = 16; // inside the antialiased edge
    // Searching within 16 pixels stays inside the hole, whose antialiased edge is near 0.2 · 100 =
    // 20, so only the digits are found.
    const QRect digits = drawnWithin(shown, centre, hole);
    QVERIFY(!digits.isEmpty());
    // A tenth of the 100-pixel side is 10, so the digits stand 5 to 10 pixels tall.
    QVERIFY2(digits.height() >= 5 && digits.height() <= 10, qPrintable(QString::number(digits.height())));
    // QRect::center rounds down to a pixel, so 0.5 is added before comparing with the widget's
    // middle, 150, 50, within 1.5 pixels.
    QVERIFY2(std::abs(digits.center().x() + 0.5 - 150.0) <= 1.5 &&
                 std::abs(digits.center().y() + 0.5 - 50.0) <= 1.5,
             qPrintable(QStringLiteral("%1, %2").arg(digits.center().x()).arg(digits.center().y())));

    m_chart->setShowCenterCount(false);
    const QImage hidden = picture(*m_chart, QSize(300, 100));
    QCOMPARE(drawnWithin(hidden, centre, hole), QRect());
    // Only the hole changes.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 300; ++x) {
            // Every pixel outside the hole must match, so hiding the count must not change the
            // ring.
            if (std::hypot(x - centre.x(), y - centre.y()) > hole)
                QCOMPARE(hidden.pixel(x, y), shown.pixel(x, y));
        }
    }
}

void tst_PieChart::settersEmitOnChange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<QVariant>("changed");

    QTest::newRow("centre count") << QByteArray("centerCount") << QVariant(0) << QVariant(7);
    QTest::newRow("show centre count") << QByteArray("showCenterCount") << QVariant(true) << QVariant(false);
    QTest::newRow("highlighted slice") << QByteArray("hightlightIndex") << QVariant(-1) << QVariant(2);
}

void tst_PieChart::settersEmitOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, initial);
    QFETCH(QVariant, changed);
    const QMetaObject *meta = m_chart->metaObject();
    // Each row names a property, and its reader, writer and notify signal are reached through the
    // meta-object, so one body checks all three setters.
    const QMetaProperty prop = meta->property(meta->indexOfProperty(property.constData()));
    QVERIFY(prop.isValid());
    QSignalSpy spy(m_chart.get(), prop.notifySignal());
    // The initial column holds the new chart's default, so writing it back must not emit.
    QCOMPARE(prop.read(m_chart.get()), initial);

    QVERIFY(prop.write(m_chart.get(), initial));
    QCOMPARE(spy.count(), 0);
    QVERIFY(prop.write(m_chart.get(), changed));
    QCOMPARE(spy.count(), 1);
    // The first signal argument carries the new value.
    QCOMPARE(spy.at(0).at(0), changed);
    QVERIFY(prop.write(m_chart.get(), changed));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(prop.read(m_chart.get()), changed);
}

void tst_PieChart::screenshots()
{
    if (qEnvironmentVariableIsEmpty("KVO_SHOTS"))
        QSKIP("Pictures are taken only when KVO_SHOTS names a folder.");
    m_chart->resize(300, 300);
    m_chart->show();
    // The window must be exposed before it is captured.
    QVERIFY(QTest::qWaitForWindowExposed(m_chart.get()));
    QVERIFY(saveShot(m_chart.get(), QStringLiteral("pie-new")));

    // Four equal slices, count 3, and the first slice raised.
    m_chart->setData({{QStringLiteral("A"), 1},
                      {QStringLiteral("B"), 1},
                      {QStringLiteral("F"), 1},
                      {QStringLiteral("V"), 1}});
    m_chart->setCenterCount(3);
    m_chart->setHightlightIndex(0);
    QVERIFY(saveShot(m_chart.get(), QStringLiteral("pie-discovery")));

    // Repeated labels, no highlight, and a widget wider than tall.
    m_chart->setData({{QStringLiteral("one"), 1},
                      {QStringLiteral("two"), 2},
                      {QStringLiteral("one"), 1},
                      {QStringLiteral("blue"), 1},
                      {QStringLiteral("blue"), 1}});
    m_chart->setHightlightIndex(-1);
    m_chart->resize(400, 250);
    QVERIFY(saveShot(m_chart.get(), QStringLiteral("pie-wide")));
}

QTEST_MAIN(tst_PieChart)
#include "tst_PieChart.moc"

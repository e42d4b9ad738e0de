/*
 * Checks the step charts that SvgTooltip draws as tool tips. The chart holds one value and one
 * category per point, and addTooltip registers TooltipParams under a key. svgDocument renders that
 * key's SVG through SvgTooltipItem, and toolTip wraps a PNG of it in an HTML img fragment followed
 * by the title. The SVG is compared byte for byte with a stored file, or its line and text
 * elements are parsed with a regular expression and their coordinates, colours and dash styles
 * checked. The PNG is decoded back from the fragment and sampled at chart coordinates.
 */
#include "ui/plot/SvgTooltip.h"
#include "ui/plot/SvgTooltipItem.h"
#include "ui/plot/TooltipParams.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

using kvo::ui::SvgTooltip;
using kvo::ui::SvgTooltipItem;
using kvo::ui::TooltipParams;

// The step charts shown as tool tips of the waveshaping selectors.
class tst_SvgTooltip : public QObject
{
    Q_OBJECT
private slots:
    void goldenDocument();
    void editorChart();
    void highlightedStep_data();
    void highlightedStep();
    void gridLines_data();
    void gridLines();
    void labels();
    void line_data();
    void line();
    void slotsFilledFromTheEnd();
    void replacedItemIsUsed();
    void unknownKeyGivesNothing();
    void pictureSize_data();
    void pictureSize();
    void risingEdgeWithOffPicture();
};

namespace {

// Every toolTip result is expected to begin with exactly this text, including the blank after the
// comma; picture() rejects anything else.
const QString PREFIX = QStringLiteral("<img src='data:image/png;base64, ");

// What the waveshaping editor gives the chart of step position key - 1.
TooltipParams editorParams(int key)
{
    // Nine points on a 0 to 100 scale drawn in reverse, so with highlightIndex 8 - key the green
    // step is point key: key 2 gives index 6 and point 2.
    TooltipParams params;
    params.title = QStringLiteral("<b>Waveshaping</b>");
    params.pointCount = 9;
    params.maxValue = 100.0;
    params.reverse = true;
    params.grid = true;
    params.highlightIndex = 8 - key;
    params.highlightColor = QColor(QStringLiteral("green"));
    params.scale = 1.0f;
    return params;
}

// A rising edge from MOD 10 through 20 and 40; step 3 is off, so it and the rest stay at CW 80.
void fillRisingEdgeWithOff(SvgTooltip &chart)
{
    chart.setValue(0, 10);
    chart.setCategory(0, QStringLiteral("MOD"));
    chart.setValue(8, 80);
    chart.setCategory(8, QStringLiteral("CW"));
    chart.setValue(1, 20);
    chart.setValue(2, 40);
    for (int k = 3; k <= 7; ++k)
        chart.setValue(k, 80);
}

// One parsed line element; the id was only needed to select it, so it is not kept.
struct Line
{
    double x1, y1, x2, y2;
    QString style;
};

// The line elements of a document by id, in document order.
QList<Line> lines(const QString &svg, const QString &id)
{
    // Matches only the exact layout the renderer writes: attributes in the order x1, y1, x2, y2,
    // style, id, each after a newline. Any other layout makes lines() find nothing, and the size
    // checks fail. Being static, the pattern is compiled once.
    static const QRegularExpression element(
        QStringLiteral("<line\nx1=\"([^\"]*)\"\ny1=\"([^\"]*)\"\nx2=\"([^\"]*)\"\ny2=\"([^\"]*)\"\nstyle=\"(["
                       "^\"]*)\"\nid=\"([^\"]*)\" />"));
    QList<Line> found;
    for (const QRegularExpressionMatch &m : element.globalMatch(svg)) {
        // Capture 6 is the id; several elements can share one, as the axis and the horizontal grid
        // lines all use line0_H.
        if (m.captured(6) == id)
            found.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                          m.captured(4).toDouble(), m.captured(5)});
    }
    return found;
}

int elementCount(const QString &svg)
{
    // Counts opening tags, so the sum is the number of drawn line and text elements.
    return int(svg.count(QStringLiteral("<line")) + svg.count(QStringLiteral("<text")));
}

// The picture embedded in a tool-tip fragment, and what follows it.
QImage picture(const QString &html, QString *title = nullptr)
{
    // A null QImage stands for any fragment not in the expected form.
    if (!html.startsWith(PREFIX))
        return {};
    // The first "'>" ends the base64 data; everything after it is the title.
    const qsizetype end = html.indexOf(QStringLiteral("'>"));
    if (title)
        *title = html.mid(end + 2);
    const QByteArray base64 = html.mid(PREFIX.size(), end - PREFIX.size()).toLatin1();
    // Decoding stops at the first invalid character instead of skipping it, and the bytes must
    // start like a PNG file before QImage is asked to load them.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith("\x89PNG"))
        return {};
    return QImage::fromData(*decoded, "PNG");
}

// The pixel of the image at a point of the chart's view box (-1 -1 401 210).
QColor pixelAt(const QImage &image, QPointF chartPoint)
{
    // Shifts by one because the view box starts at -1, then scales 401 box units to the image
    // width and 210 to its height; on a 402 by 211 image the point (200, 100) becomes pixel (201,
    // 101).
    return image.pixelColor(int((chartPoint.x() + 1) * image.width() / 401.0),
                            int((chartPoint.y() + 1) * image.height() / 210.0));
}

void saveShot(const QImage &image, const QString &name)
{
    // Pictures are written only when KVO_SHOTS names a folder that exists or can be made;
    // otherwise nothing is saved and nothing is checked.
    const QString dir = qEnvironmentVariable("KVO_SHOTS");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        QVERIFY(image.save(dir + QLatin1Char('/') + name));
}

} // namespace

void tst_SvgTooltip::goldenDocument()
{
    // KVO_TEST_DATA_DIR must expand to a string literal, joined with the file name at compile
    // time.
    QFile golden(QStringLiteral(KVO_TEST_DATA_DIR "/tooltip-three-points.svg"));
    QVERIFY(golden.open(QIODevice::ReadOnly));

    SvgTooltip chart(3, nullptr);
    TooltipParams params;
    params.pointCount = 3;
    params.maxValue = 30;
    params.reverse = true;
    params.grid = true;
    params.highlightIndex = 1;
    params.highlightColor = QColor(QStringLiteral("green"));
    chart.addTooltip(1, params);
    chart.setValue(0, 10);
    chart.setCategory(0, QStringLiteral("MOD"));
    chart.setValue(1, 20);
    chart.setValue(2, 30);
    chart.setCategory(2, QStringLiteral("CW"));

    // An exact comparison: any change in number formatting, whitespace or element order breaks it,
    // and the stored file must change with it.
    QCOMPARE(chart.svgDocument(1).toLatin1(), golden.readAll());
}

void tst_SvgTooltip::editorChart()
{
    SvgTooltip chart(9, nullptr);
    chart.addTooltip(1, editorParams(1));
    const QString svg = chart.svgDocument(1);

    // 2 axes, 10 grid lines, per point a grid line, tick, label and step, 8 risers.
    QCOMPARE(elementCount(svg), 56);
    QVERIFY(svg.startsWith(
        QStringLiteral("<svg width=\"100%\" height=\"100%\" viewBox=\"-1 -1 401 210\"> <line")));
    QVERIFY(svg.endsWith(QStringLiteral(" /> </svg>")));

    // Steps are numbered from 1 by point, so point 0's step is line1_H: it spans 0 to 400/9 =
    // 44.4444, lengthened by one unit at each end.
    const QList<Line> first = lines(svg, QStringLiteral("line1_H"));
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].x1, -1.0);
    QCOMPARE(first[0].x2, 45.4444);
    QVERIFY(first[0].style.endsWith(QStringLiteral(";stroke-dasharray:4 4")));
    // Labels sit at the middle of each point's slot, (p + 0.5) × 400 / 9, so point 0's is at
    // 22.2222.
    QVERIFY(svg.contains(QStringLiteral("<text id=\"0\" x=\"22.2222\" y=\"208\">")));

    const QList<Line> last = lines(svg, QStringLiteral("line9_H"));
    QCOMPARE(last.size(), 1);
    // Point 8's step spans 355.556 to 400, again one unit longer at each end.
    QCOMPARE(last[0].x1, 354.556);
    QCOMPARE(last[0].x2, 401.0);
    QVERIFY(last[0].style.endsWith(QStringLiteral(";stroke-dasharray:4 4")));
    // Only the first and last steps are dashed; a middle one such as point 4's is solid.
    QVERIFY(!lines(svg, QStringLiteral("line5_H"))[0].style.contains(QStringLiteral("dasharray")));

    const QList<Line> axis = lines(svg, QStringLiteral("line0_H"));
    QCOMPARE(axis[0].x1, 399.5); // shortened by the extension, its width being negative
    QCOMPARE(axis[0].x2, 0.5);
}

void tst_SvgTooltip::highlightedStep_data()
{
    QTest::addColumn<int>("highlightIndex");
    QTest::addColumn<int>("greenPoint"); // -1: none

    // Key 1 gives index 7 and point 1; key 7 gives index 1 and point 7.
    for (int key = 1; key <= 7; ++key)
        QTest::addRow("key %d", key) << 8 - key << key;
    // An index past the nine slots highlights nothing, so every step must stay black.
    QTest::newRow("no such slot") << 12 << -1;
}

void tst_SvgTooltip::highlightedStep()
{
    QFETCH(int, highlightIndex);
    QFETCH(int, greenPoint);

    TooltipParams params = editorParams(1);
    params.highlightIndex = highlightIndex;
    // All nine values are equal, so only the colour tells the steps apart.
    const QString svg = SvgTooltipItem(params).svg(std::vector<double>(9, 50.0), std::vector<QString>(9));
    for (int p = 0; p < 9; ++p) {
        const QList<Line> step = lines(svg, QStringLiteral("line%1_H").arg(p + 1));
        QCOMPARE(step.size(), 1);
        const QString colour =
            p == greenPoint ? QStringLiteral("stroke:#008000;") : QStringLiteral("stroke:#000000;");
        QVERIFY2(step[0].style.startsWith(colour), qPrintable(step[0].style));
    }
}

void tst_SvgTooltip::gridLines_data()
{
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<double>("spacing"); // in values

    // Horizontal lines sit at each multiple of the spacing below maxValue, starting at 0: for 177
    // at spacing 10 that is 0, 10, ..., 170, eighteen lines; for 251 at spacing 100 only 0, 100
    // and 200.
    QTest::newRow("editor, 100") << 100.0 << true << 10 << 10.0;
    QTest::newRow("177") << 177.0 << true << 18 << 10.0;
    QTest::newRow("20") << 20.0 << true << 20 << 1.0;
    QTest::newRow("251") << 251.0 << true << 3 << 100.0;
    QTest::newRow("2500") << 2500.0 << true << 25 << 100.0;
    // A range of zero or below draws no horizontal grid lines.
    QTest::newRow("0") << 0.0 << true << 0 << 0.0;
    QTest::newRow("negative") << -5.0 << true << 0 << 0.0;
    QTest::newRow("grid off") << 100.0 << false << 0 << 0.0;
}

void tst_SvgTooltip::gridLines()
{
    QFETCH(double, maxValue);
    QFETCH(bool, grid);
    QFETCH(int, horizontal);
    QFETCH(double, spacing);

    TooltipParams params = editorParams(1);
    params.maxValue = maxValue;
    params.grid = grid;
    const QString svg = SvgTooltipItem(params).svg(std::vector<double>(9, 1.0), std::vector<QString>(9));

    const QList<Line> gridLines = lines(svg, QStringLiteral("line0_H")).mid(1); // the first is the axis
    QCOMPARE(gridLines.size(), horizontal);
    for (int i = 0; i < gridLines.size(); ++i) {
        // For maxValue 100 and spacing 10, line i lies at y = 200 - 20 i, so the third one is at
        // 160.
        QVERIFY(std::abs(gridLines[i].y1 - (200 - i * spacing * 200 / maxValue)) < 1e-3);
        QCOMPARE(gridLines[i].x1, 355.056); // from 400 - d back to d, half a unit shorter at each end
        QCOMPARE(gridLines[i].x2, 44.9444);
    }
    // The vertical grid lines follow the grid flag, while the nine ticks (_M) and nine labels are
    // drawn either way.
    QCOMPARE(svg.count(QStringLiteral("_GridVertical\"")), grid ? 9 : 0);
    QCOMPARE(svg.count(QStringLiteral("_M\"")), 9);
    QCOMPARE(svg.count(QStringLiteral("<text")), 9);
}

void tst_SvgTooltip::labels()
{
    std::vector<QString> categories(9);
    categories[4] = QStringLiteral("mid"); // point 4, as the slots are read from the end
    const QString svg = SvgTooltipItem(editorParams(1)).svg(std::vector<double>(9, 0.0), categories);

    // With no category, the end points 0 and 8 get an empty label while point 3 shows its number;
    // a set category replaces the number.
    QVERIFY(svg.contains(QStringLiteral("<text id=\"0\" x=\"22.2222\" y=\"208\"></text>")));
    QVERIFY(svg.contains(QStringLiteral("<text id=\"8\" x=\"377.778\" y=\"208\"></text>")));
    QVERIFY(svg.contains(QStringLiteral("<text id=\"3\" x=\"155.556\" y=\"208\">3</text>")));
    QVERIFY(svg.contains(QStringLiteral("<text id=\"4\" x=\"200\" y=\"208\">mid</text>")));
}

void tst_SvgTooltip::line_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<float>("width");
    QTest::addColumn<bool>("dotted");
    QTest::addColumn<QString>("element");

    // The expected element is the whole string line() returns for index 7 and suffix "N", newlines
    // included.
    QTest::newRow("vertical, no extension") << QRectF(10, 0, 0, 200) << QColor(Qt::black) << 1.0f << false
                                            << "<line\nx1=\"10\"\ny1=\"0\"\nx2=\"10\"\ny2=\"200\"\nstyle="
                                               "\"stroke:#000000;stroke-width:1\"\nid=\"line7_N\" />";
    // A horizontal line is lengthened by half its width at each end: width 2 turns 10 to 30 into 9
    // to 31. The colour is written as six hex digits, so the alpha of 0x80 does not appear.
    QTest::newRow("horizontal, lengthened")
        << QRectF(10, 50, 20, 0) << QColor(0xAB, 0xCD, 0xEF, 0x80) << 2.0f << false
        << "<line\nx1=\"9\"\ny1=\"50\"\nx2=\"31\"\ny2=\"50\"\nstyle=\"stroke:#abcdef;stroke-width:2\"\nid="
           "\"line7_N\" />";
    // A height of 0.05 still counts as horizontal, so width 3 adds 1.5 at each end: 8.5 to 31.5.
    QTest::newRow("within 0.1 counts as horizontal")
        << QRectF(10, 50, 20, 0.05) << QColor(Qt::black) << 3.0f << false
        << "<line\nx1=\"8.5\"\ny1=\"50\"\nx2=\"31.5\"\ny2=\"50.05\"\nstyle=\"stroke:#000000;stroke-width:"
           "3\"\nid=\"line7_N\" />";
    // At a height of 0.2 the line counts as slanted and keeps its ends.
    QTest::newRow("slanted, no extension") << QRectF(10, 50, 20, 0.2) << QColor(Qt::black) << 3.0f << false
                                           << "<line\nx1=\"10\"\ny1=\"50\"\nx2=\"30\"\ny2=\"50.2\"\nstyle="
                                              "\"stroke:#000000;stroke-width:3\"\nid=\"line7_N\" />";
    // Width 1 adds 0.5 at each end, so 0 to 1/3 becomes -0.5 to 0.833333, printed with six
    // significant digits; dotted appends the dash array to the style.
    QTest::newRow("dotted")
        << QRectF(0, 0, 1.0 / 3, 0) << QColor(QStringLiteral("grey")) << 1.0f << true
        << "<line\nx1=\"-0.5\"\ny1=\"0\"\nx2=\"0.833333\"\ny2=\"0\"\n"
           "style=\"stroke:#808080;stroke-width:1;stroke-dasharray:4 4\"\nid=\"line7_N\" />";
}

void tst_SvgTooltip::line()
{
    QFETCH(QRectF, rect);
    QFETCH(QColor, colour);
    QFETCH(float, width);
    QFETCH(bool, dotted);
    QFETCH(QString, element);

    QCOMPARE(SvgTooltipItem(TooltipParams()).line(rect, colour, width, 7, QStringLiteral("N"), dotted),
             element);
}

// The value set for index j lives in slot n - 1 - j: without reverse, index 0 is drawn last.
void tst_SvgTooltip::slotsFilledFromTheEnd()
{
    SvgTooltip chart(3, nullptr);
    TooltipParams params;
    params.pointCount = 3;
    params.maxValue = 100;
    chart.addTooltip(1, params);
    // Index 0 lands in slot 2, drawn as point 2 (line3_H) at the top because 100 equals maxValue;
    // slot 0 was never set and sits at the bottom, y 200.
    chart.setValue(0, 100);
    chart.setCategory(0, QStringLiteral("first"));

    const QString svg = chart.svgDocument(1);
    QCOMPARE(lines(svg, QStringLiteral("line3_H"))[0].y1, 0.0);
    QCOMPARE(lines(svg, QStringLiteral("line1_H"))[0].y1, 200.0);
    QVERIFY(svg.contains(QStringLiteral(">first</text>")));

    // Each out-of-range index logs this warning and changes nothing, so the document matches the
    // one rendered before.
    QTest::ignoreMessage(QtWarningMsg, "Tool-tip chart has no point 3");
    chart.setValue(3, 50); // no such point: ignored
    QTest::ignoreMessage(QtWarningMsg, "Tool-tip chart has no point -1");
    chart.setValue(-1, 50);
    QTest::ignoreMessage(QtWarningMsg, "Tool-tip chart has no point 3");
    chart.setCategory(3, QStringLiteral("x"));
    QCOMPARE(chart.svgDocument(1), svg);
}

void tst_SvgTooltip::replacedItemIsUsed()
{
    SvgTooltip chart(9, nullptr);
    TooltipParams before = editorParams(2);
    before.title = QStringLiteral("before");
    chart.addTooltip(2, before);
    TooltipParams after = editorParams(2);
    after.title = QStringLiteral("after");
    after.grid = false;
    // A second item under key 2 replaces the first: the title and the grid flag both come from the
    // later params.
    chart.addTooltip(2, after);

    QVERIFY(chart.toolTip(2).endsWith(QStringLiteral("'>after")));
    QVERIFY(!chart.svgDocument(2).contains(QStringLiteral("GridVertical")));
}

void tst_SvgTooltip::unknownKeyGivesNothing()
{
    SvgTooltip chart(9, nullptr);
    chart.addTooltip(1, editorParams(1));
    // Key 8 was never added, so both calls return empty strings.
    QVERIFY(chart.toolTip(8).isEmpty());
    QVERIFY(chart.svgDocument(8).isEmpty());
}

void tst_SvgTooltip::pictureSize_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("size");

    // At scale 1 the picture is 402 by 211 pixels; at 1.5 it is 602 by 316.
    QTest::newRow("1.0") << 1.0f << QSize(402, 211);
    QTest::newRow("1.5") << 1.5f << QSize(602, 316);
}

void tst_SvgTooltip::pictureSize()
{
    QFETCH(float, scale);
    QFETCH(QSize, size);

    SvgTooltip chart(9, nullptr);
    TooltipParams params = editorParams(3);
    params.scale = scale;
    params.title = QStringLiteral("<b>Type A</b><br>50%");
    chart.addTooltip(3, params);

    QString title;
    const QImage image = picture(chart.toolTip(3), &title);
    QCOMPARE(image.size(), size);
    // The title follows the picture unchanged, HTML and all.
    QCOMPARE(title, params.title);
}

// The picture as the editor draws it, decoded the way a tool tip shows it.
void tst_SvgTooltip::risingEdgeWithOffPicture()
{
    SvgTooltip chart(9, nullptr);
    // Items for keys 1 to 7 are added before any value is set, yet the picture shows the values
    // set afterwards.
    for (int key = 1; key <= 7; ++key)
        chart.addTooltip(key, editorParams(key));
    fillRisingEdgeWithOff(chart);
    const QString html = chart.toolTip(2);

    const QImage image = picture(html);
    QVERIFY(!image.isNull());
    // A step's centre: x at the middle of the point's slot, y on the 0 to 100 scale at two units
    // per value, so point 2 at 40 is (111.1, 120).
    const auto stepCentre = [](int point, double value) {
        return QPointF((point + 0.5) * 400 / 9, 200 - value * 2);
    };
    // Key 2 highlights point 2, whose step at 40 must be mostly green.
    const QColor highlighted = pixelAt(image, stepCentre(2, 40));
    QVERIFY2(highlighted.green() > 100 && highlighted.red() < 60, qPrintable(highlighted.name()));
    QVERIFY2(pixelAt(image, stepCentre(1, 20)).lightness() < 60, "unhighlighted step black");
    QVERIFY2(pixelAt(image, stepCentre(5, 80)).lightness() < 60, "steps after off at CW");
    // Point 5 is at 80, so the spot at 45 below its step is background and exactly white.
    QCOMPARE(pixelAt(image, stepCentre(5, 45)), QColor(Qt::white));

    // Rich text takes the picture in, blank after the comma and all.
    QLabel tip(html);
    // A size hint at least as large as the picture shows the label loaded the embedded image.
    QVERIFY(tip.sizeHint().width() >= 402);
    QVERIFY(tip.sizeHint().height() >= 211);
    saveShot(image, QStringLiteral("tooltip-rising-edge-off.png"));
    saveShot(tip.grab().toImage(), QStringLiteral("tooltip-rising-edge-off-label.png"));
}

QTEST_MAIN(tst_SvgTooltip)
#include "tst_SvgTooltip.moc"

/*
 * Draws a step chart as SVG text and turns it into a picture embedded in a tool tip. svg() gives
 * each point one column of the 400-unit plot area and emits the axis, optional grid, tick, label,
 * step and riser lines through line(), which fills the placeholders of one of two line templates.
 * render() rasterises the text on white at the configured scale, and getHtml() puts the image, as
 * Base64 PNG, inside an img tag. Values and categories arrive as arguments on each call, so an
 * item holds only its parameters.
 */
#include "ui/plot/SvgTooltipItem.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <cmath>

namespace kvo::ui {

namespace {

// line() replaces these placeholders; the id joins the point number and the line's name, so point
// 3's horizontal run gets the id line3_H.
const QLatin1String svgTemplate("<line\n"
                                "x1=\"XVALUE1\"\n"
                                "y1=\"YVALUE1\"\n"
                                "x2=\"XVALUE2\"\n"
                                "y2=\"YVALUE2\"\n"
                                "style=\"stroke:LINECOLOR;stroke-width:LINEWIDTH\"\n"
                                "id=\"lineDATAPOINT_LINETYPE\" />");
const QLatin1String
    svgTemplateDotted("<line\n"
                      "x1=\"XVALUE1\"\n"
                      "y1=\"YVALUE1\"\n"
                      "x2=\"XVALUE2\"\n"
                      "y2=\"YVALUE2\"\n"
                      "style=\"stroke:LINECOLOR;stroke-width:LINEWIDTH;stroke-dasharray:4 4\"\n"
                      "id=\"lineDATAPOINT_LINETYPE\" />");

// The plot area is 400 x 200 units with y pointing down; labels sit in the 10 units below it.
constexpr double WIDTH = 400.0;
constexpr double HEIGHT = 200.0;
constexpr double STRIP = 10.0;

const QColor GREY(QStringLiteral("grey"));
const QColor BLACK(QStringLiteral("black"));

// Six significant digits with a point whatever the locale, as printf's %g in the C locale.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

SvgTooltipItem::SvgTooltipItem(const TooltipParams &params)
    : m_params(params)
{}

QString SvgTooltipItem::line(const QRectF &rect, const QColor &color, float width, int index,
                             const QString &name, bool dotted) const
{
    QString element = dotted ? svgTemplateDotted : svgTemplate;
    const double y2 = rect.y() + rect.height();
    // Only a rectangle at most 0.1 high, a horizontal line, is extended: a width 2 line from x 100
    // to 200 becomes 99 to 201, while a vertical riser keeps its exact ends.
    const double extension = std::abs(rect.y() - y2) <= 0.1 ? width * 0.5 : 0.0;
    element.replace(QLatin1String("XVALUE1"), number(rect.x() - extension));
    element.replace(QLatin1String("YVALUE1"), number(rect.y()));
    element.replace(QLatin1String("XVALUE2"), number(rect.x() + rect.width() + extension));
    element.replace(QLatin1String("YVALUE2"), number(y2));
    element.replace(QLatin1String("DATAPOINT"), QString::number(index));
    element.replace(QLatin1String("LINETYPE"), name);
    element.replace(QLatin1String("LINECOLOR"), color.name(QColor::HexRgb));
    element.replace(QLatin1String("LINEWIDTH"), number(width));
    return element;
}

QString SvgTooltipItem::svg(const std::vector<double> &values, const std::vector<QString> &categories) const
{
    const int count = m_params.pointCount;
    const double vmax = m_params.maxValue;
    // Each point owns a column of width d: with 4 points d is 100, and point 2 spans x 200 to 300,
    // with its label centred at 250.
    const double d = WIDTH / count;
    const auto slot = [&](int point) { return m_params.reverse ? count - 1 - point : point; };
    const auto value = [&](int s) { return s >= 0 && std::size_t(s) < values.size() ? values[s] : 0.0; };
    const auto category = [&](int s) {
        return s >= 0 && std::size_t(s) < categories.size() ? categories[s] : QString();
    };
    // Value 0 lies on the bottom axis at y 200 and maxValue at the top: with maxValue 100, a value
    // of 25 gives y 150.
    const auto y = [&](int point) { return HEIGHT - value(slot(point)) * HEIGHT / vmax; };
    const QString vertical = QStringLiteral("V");
    const QString horizontal = QStringLiteral("H");

    QString doc = QStringLiteral("<svg width=\"100%\" height=\"100%\" viewBox=\"-1 -1 401 210\"> ");
    doc += line(QRectF(0, 0, 0, HEIGHT + STRIP), GREY, 1, 0, vertical, false);
    doc += line(QRectF(WIDTH, HEIGHT, -WIDTH, 0), GREY, 1, 0, horizontal, false);

    // One grid line per 1, 10, 100, ... units, so that there are at most 25 of them.
    if (m_params.grid && vmax > 0 && std::isfinite(vmax)) {
        // Dividing by ten until at most 25 remain keeps the spacing a power of ten: maxValue 100
        // gives 10 lines, 10 apart, at values 0 to 90, while 35 gives 3.5, so i runs from 0 to 3
        // and lines fall at 0, 10, 20 and 30.
        double divisions = vmax;
        while (divisions > 25)
            divisions /= 10;
        const double spacing = vmax / divisions;
        for (int i = 0; i < divisions; ++i) {
            const double gridY = HEIGHT - i * spacing * HEIGHT / vmax;
            // The rectangle ends at x = d, so each grid line runs from the left edge of the last
            // column back to the right edge of the first; with 4 points, that is from 300 to 100.
            doc += line(QRectF(WIDTH - d, gridY, d - (WIDTH - d), 0), GREY, 1, 0, horizontal, false);
        }
    }

    for (int p = 0; p < count; ++p) {
        const double right = (p + 1) * d;
        if (m_params.grid)
            doc += line(QRectF(right, 0, 0, HEIGHT), GREY, 1, p + 1, QStringLiteral("GridVertical"), false);
        doc += line(QRectF(right, HEIGHT + STRIP, 0, -STRIP), GREY, 1, p + 1, QStringLiteral("M"), false);

        const bool end = p == 0 || p == count - 1;
        // The label reads the category slots mirrored whatever reverse says, and the first and
        // last columns stay blank rather than falling back to their point number.
        QString label = category(count - 1 - p);
        if (!end && label.isEmpty())
            label = QString::number(p);
        doc += QStringLiteral("<text id=\"") + QString::number(p) + QStringLiteral("\" x=\"") +
               number((p + 0.5) * d) + QStringLiteral("\" y=\"208\">") + label + QStringLiteral("</text>");

        if (p < count - 1)
            doc += line(QRectF(right, y(p), 0, y(p + 1) - y(p)), BLACK, 2, p + 1, vertical, false);
        // highlightIndex is compared with the value slot, not the point, so with reverse set the
        // highlighted step moves to the mirrored column; the first and last runs are dotted.
        const QColor &stepColor = m_params.highlightIndex == slot(p) ? m_params.highlightColor : BLACK;
        doc += line(QRectF(p * d, y(p), right - p * d, 0), stepColor, 2, p + 1, horizontal, end);
    }
    doc += QStringLiteral(" </svg>");
    return doc;
}

QImage SvgTooltipItem::render(const QString &svg) const
{
    QSvgRenderer renderer(svg.toLatin1());
    // Single precision, truncated: scale 1.5 gives 602 x 316.
    const int width = int(float(WIDTH) * m_params.scale + 2.0f);
    const int height = int(float(HEIGHT + STRIP) * m_params.scale + 1.0f);
    QImage image(width, height, QImage::Format_RGB32);
    // The pixels of a new QImage are not initialised, so this fill supplies the white background
    // that the SVG is drawn over.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(image.rect()));
    return image;
}

QString SvgTooltipItem::getHtml(const std::vector<double> &values,
                                const std::vector<QString> &categories) const
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    render(svg(values, categories)).save(&buffer, "PNG", 100);
    return QStringLiteral("<img src='data:image/png;base64, %1'>%2")
        .arg(QString::fromLatin1(png.toBase64()), m_params.title);
}

} // namespace kvo::ui

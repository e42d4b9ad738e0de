// One paint of the discovery view's ring chart at 400 x 400: four labelled slices, one raised,
// and the device count in the hole.

#include "BenchHarness.h"

#include "ui/plot/PieChart.h"

#include <QApplication>
#include <QImage>

#include <cstdio>

namespace {

constexpr int RUNS = 2000;

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    kvo::ui::PieChart chart;
    chart.setData({{QStringLiteral("A"), 1},
                   {QStringLiteral("B"), 1},
                   {QStringLiteral("F"), 1},
                   {QStringLiteral("V"), 1}});
    chart.setCenterCount(3);
    chart.setHightlightIndex(0);
    chart.resize(400, 400);

    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    kvo::bench::measure("pie chart paint, 400 x 400", RUNS, [&] {
        image.fill(Qt::white);
        chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    });

    // A chart that drew nothing would leave the top slice's centre white.
    if (image.pixel(199, 199 - 140) == qRgb(255, 255, 255)) {
        std::fprintf(stderr, "nothing was drawn\n");
        return 1;
    }
    return 0;
}

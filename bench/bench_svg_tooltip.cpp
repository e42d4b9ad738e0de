// The step chart of a waveshaping selector's tool tip, drawn as the editor asks for it on every
// hover: the SVG document written, rendered to PNG and encoded as Base64. Also the densified
// fitted curve of one 160-slot Q-factor block.

#include "BenchHarness.h"

#include "ui/plot/AkimaInterpolator.h"
#include "ui/plot/SvgTooltip.h"
#include "ui/plot/TooltipParams.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdio>

namespace {

constexpr int RUNS = 300;

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);

    kvo::ui::SvgTooltip chart(9, nullptr);
    for (int key = 1; key <= 7; ++key) {
        kvo::ui::TooltipParams params;
        params.title =
            QStringLiteral("<b>Waveshaping Modulation Pattern Type A - High Power - Rising Edge</b>");
        params.pointCount = 9;
        params.maxValue = 100.0;
        params.reverse = true;
        params.grid = true;
        params.highlightIndex = 8 - key;
        params.highlightColor = QColor(QStringLiteral("green"));
        chart.addTooltip(key, params);
    }
    const double steps[9] = {10, 20, 40, 80, 80, 80, 80, 80, 80};
    for (int i = 0; i < 9; ++i)
        chart.setValue(i, steps[i]);
    chart.setCategory(0, QStringLiteral("MOD"));
    chart.setCategory(8, QStringLiteral("CW"));

    qsizetype length = 0;
    int key = 0;
    kvo::bench::measure("tool-tip picture (SVG, PNG, Base64)", RUNS, [&] {
        length += chart.toolTip(key % 7 + 1).size();
        ++key;
    });

    QList<QPointF> block;
    for (int i = 0; i < 160; ++i) {
        const double f = 12.8 + i * 0.01;
        const double detune = (f - 13.56) / 0.1;
        block.append({f, -30 + 30 / (1 + detune * detune)});
    }
    kvo::bench::measure("Akima curve of 160 slots, 8 steps each", RUNS * 10,
                        [&] { length += kvo::ui::AkimaInterpolator(block).densified(8).size(); });

    if (length == 0) {
        std::fprintf(stderr, "nothing was drawn\n");
        return 1;
    }
    return 0;
}

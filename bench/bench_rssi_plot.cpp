// The DDPC view's plot tick (one report, one sample per curve, the plot redrawn in a 900 x 640 view)
// after one minute of a run and after a simulated ten hours (360,000 ticks), and the resident
// memory the ten hours add.

#include "BenchHarness.h"

#include "ui/views/RssiMeasurementWidget.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QStatusBar>
#include <QWidget>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int TICKS = 600;
constexpr qsizetype TEN_HOURS = 360'000;

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.statusBar()->setObjectName(QStringLiteral("statusBar"));
    auto *view = new kvo::ui::RssiMeasurementWidget(&window);
    window.setCentralWidget(view);
    window.resize(900, 640);
    window.show();
    QApplication::processEvents();
    // A tick changes the plot alone, so the plot is what is drawn again.
    QWidget *plot = view->findChild<QWidget *>(QStringLiteral("diagram"));
    QImage image(plot->size(), QImage::Format_ARGB32_Premultiplied);

    uint16_t rssi = 0;
    // A tick as the plot timer makes it, and the repaint that follows it.
    const auto tick = [&] {
        rssi = static_cast<uint16_t>((rssi + 37) % 3000);
        view->rssiReceived(1090, 2130, rssi, static_cast<uint8_t>(rssi % 3));
        view->appendSamples(1);
        QApplication::processEvents();
        plot->render(&image);
    };

    view->clearPlot();
    view->appendSamples(TICKS);
    const kvo::bench::Figures minute = kvo::bench::measure("tick after 1 minute (600 samples)", TICKS, tick);

    view->clearPlot();
    QApplication::processEvents();
    const long before = kvo::bench::residentKb();
    view->appendSamples(TEN_HOURS);
    const long after = kvo::bench::residentKb();
    const kvo::bench::Figures hours = kvo::bench::measure("tick after 10 hours (360,000 ticks)", TICKS, tick);

    std::printf("10-hour / 1-minute median %.2f, p95 %.2f\n", hours.medianMs / minute.medianMs,
                hours.p95Ms / minute.p95Ms);
    std::printf("resident memory added by 10 hours of ticks: %ld kB (resident %ld kB); samples kept per "
                "curve: %lld\n",
                after - before, after,
                static_cast<long long>(view->samples(kvo::ui::RssiMeasurementWidget::Rssi).size()));
    return 0;
}

// The four waveshaping pages as the main window uses them, timed to what the user waits for, with
// the pages shown and painted: the first opening of a page (the four are built and bound together),
// a new project bound while a page is shown, beside a peer of as many plain editable drop-downs
// over one shared model in the same run; the resident memory over 20 project reloads; and the
// tool-tip chart of one selector drawn on hover.

#include "BenchHarness.h"

#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"
#include "ui/editors/WaveshapingWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int OPEN_RUNS = 15;
constexpr int EXPOSE_MS = 5000;
constexpr int BIND_RUNS = 40;
// A type A page: two power levels of four bit rates, fourteen steps each.
constexpr int PEER_ROWS = 8;
constexpr int PEER_COLUMNS = 14;
constexpr int RELOADS = 20;
constexpr int TOOLTIP_RUNS = 300;
constexpr std::array BASE_TYPES{kvo::model::NfcBaseType::A, kvo::model::NfcBaseType::B,
                                kvo::model::NfcBaseType::V, kvo::model::NfcBaseType::F};

std::unique_ptr<kvo::model::KvoConfig> loadProject()
{
    QString errorText;
    bool upgraded = false;
    auto config = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"), errorText,
                                                QStringLiteral("MOX"), upgraded, false);
    if (!config)
        std::fprintf(stderr, "default project: %s\n", qPrintable(errorText));
    return config;
}

// Resident set size in kB, after handing freed heap back to the system so that only what is
// still held counts.
long residentKb()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void paint(QWidget &window)
{
    if (window.grab().isNull())
        std::fprintf(stderr, "nothing painted\n");
}

// Shows the window and paints it now, as the first frame after a page switch is painted: the
// whole widget tree, as the window's backing store would get it (a repaint on a platform without
// a screen may paint nothing).
void showPainted(QWidget &window)
{
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < EXPOSE_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents(); // the layout requests
    paint(window);
}

// The four pages in a stack, A shown, as the main window holds them.
std::vector<kvo::ui::WaveshapingWidget *> addPages(QWidget &window)
{
    auto *stack = new QStackedLayout(&window);
    std::vector<kvo::ui::WaveshapingWidget *> pages;
    for (const auto base : BASE_TYPES) {
        pages.push_back(new kvo::ui::WaveshapingWidget(&window, base));
        stack->addWidget(pages.back());
    }
    return pages;
}

// The peer: as many editable drop-downs as a page of type A has, over one shared model, in one
// grid, shown and painted.
void buildPeer(QWidget &window, QStandardItemModel &model)
{
    auto *grid = new QGridLayout(&window);
    for (int row = 0; row < PEER_ROWS; ++row) {
        for (int column = 0; column < PEER_COLUMNS; ++column) {
            auto *box = new QComboBox(&window);
            box->setEditable(true);
            box->setModel(&model);
            box->setCurrentIndex((row + column) % model.rowCount());
            grid->addWidget(box, row, column);
        }
    }
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double printFigures(const char *name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    std::printf("%-52s runs %4zu  median %9.3f ms  p95 %9.3f ms\n", name, samples.size(), median,
                samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]);
    return median;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvo::model::initDataBundle();

    std::unique_ptr<kvo::model::KvoConfig> current = loadProject();
    if (!current)
        return 1;

    // The first opening of a waveshaping page, against the peer, in turns.
    std::vector<double> openMs;
    std::vector<double> peerMs;
    QStandardItemModel peerModel;
    for (const char *text : {"off", "20%", "40%", "60%", "80%", "100%"})
        peerModel.appendRow(new QStandardItem(QString::fromLatin1(text)));
    for (int run = 0; run <= OPEN_RUNS; ++run) {
        {
            const auto start = std::chrono::steady_clock::now();
            QWidget window;
            window.resize(1200, 800);
            for (kvo::ui::WaveshapingWidget *page : addPages(window))
                page->setConfig(current.get());
            showPainted(window);
            if (run > 0)
                openMs.push_back(msSince(start));
        }
        {
            const auto start = std::chrono::steady_clock::now();
            QWidget window;
            window.resize(1200, 800);
            buildPeer(window, peerModel);
            showPainted(window);
            if (run > 0)
                peerMs.push_back(msSince(start));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double open = printFigures("open a page: build four, bind, show, paint", openMs);
    const double peer = printFigures(qPrintable(QStringLiteral("peer: %1 plain editable drop-downs, shown, painted")
                                                    .arg(PEER_ROWS * PEER_COLUMNS)),
                                     peerMs);
    std::printf("open a page / peer: %.2fx\n", open / peer);

    QWidget window;
    window.resize(1200, 800);
    const std::vector<kvo::ui::WaveshapingWidget *> pages = addPages(window);
    const auto bindAll = [&](kvo::model::KvoConfig *config) {
        for (kvo::ui::WaveshapingWidget *page : pages)
            page->setConfig(config);
    };
    bindAll(current.get());
    showPainted(window);

    // A new project while page A is shown, until it is painted again. The loading, and the
    // deletion of the configuration that a load replaces, are not timed.
    std::vector<double> bindMs;
    std::vector<double> paintMs;
    for (int run = 0; run <= BIND_RUNS; ++run) {
        auto next = loadProject();
        if (!next)
            return 1;
        current = std::move(next);
        auto start = std::chrono::steady_clock::now();
        bindAll(current.get());
        QCoreApplication::processEvents();
        paint(window);
        if (run > 0)
            bindMs.push_back(msSince(start));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        start = std::chrono::steady_clock::now();
        paint(window);
        if (run > 0)
            paintMs.push_back(msSince(start));
    }
    const double bind = printFigures("new project bound to four pages, page painted", bindMs);
    const double paint = printFigures("floor: the shown page painted again", paintMs);
    std::printf("bind and paint / paint: %.2fx\n", bind / paint);

    // As a project load does it: the new configuration replaces the old, the pages bind, and the
    // event loop runs before the next load (a replaced list's views go through deleteLater()).
    const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    settle();
    const long before = residentKb();
    for (int load = 0; load < RELOADS; ++load) {
        current = loadProject();
        if (!current)
            return 1;
        bindAll(current.get());
        settle();
    }
    const long after = residentKb();
    qsizetype completers = 0;
    for (const kvo::ui::WaveshapingWidget *page : pages)
        completers += page->findChildren<QCompleter *>().size();
    std::printf("%-48s %ld kB -> %ld kB, growth %ld kB; %lld completers on the pages\n", "resident memory, 20 reloads",
                before, after, after - before, static_cast<long long>(completers));

    kvo::ui::WaveshapingWidget *pageA = pages.front();
    const auto selectors = pageA->findChildren<QComboBox *>();
    qsizetype length = 0;
    int hovered = 0;
    kvo::bench::measure("tool tip of a selector (chart drawn, PNG, Base64)", TOOLTIP_RUNS, [&] {
        length += pageA->renderToolTip(selectors.at(hovered++ % selectors.size())).size();
    });
    return length > 0 ? 0 : 1;
}

// The waveshaping pages timed to what the user waits for, under the tool's application style sheet.
//
// Cold: the first opening of the Type A page in the tool's main window, one sample per fresh
// process, each process started with empty settings: the window is built, its default project
// loaded, shown and settled (the pages it builds after its first paint included), then the action
// of the page is triggered and the view stack painted. The peer is opened the same way in a
// process of its own: a page of as many plain editable drop-downs as the Type A page shows (112),
// over one model, put in the same window's view stack. Page and peer run in pairs, the order
// alternating from pair to pair; the memory each opening adds is the process's resident memory
// after the paint less before the trigger, as the system sees it and as it is kept once freed heap
// is handed back.
//
// Warm, in this process, on the four pages side by side under the same style sheet: a new project
// bound to all four while one is shown and painted, the resident memory over 20 reloads, and the
// tool-tip chart of one selector.
//
// Run on an X display without a window manager:
//     xvfb-run -a -s '-screen 0 1600x1000x24' bench_waveshaping [pairs]
// Without a platform named it runs offscreen.

#include "BenchHarness.h"

#include "app/MainWindowMOX.h"
#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"
#include "ui/editors/WaveshapingWidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QProcess>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

// The bundle's registration function lives in the global namespace.
static void registerStyleBundle()
{
    Q_INIT_RESOURCE(style);
}

namespace {

constexpr int DEFAULT_PAIRS = 21;
constexpr int CHILD_MS = 120000;
constexpr int EXPOSE_MS = 5000;
constexpr int SETTLE_MS = 800; // after the window's first paint: the pages built right after it
constexpr int BIND_RUNS = 40;
// A Type A page: two power levels of four bit rates, fourteen steps each.
constexpr int PEER_ROWS = 8;
constexpr int PEER_COLUMNS = 14;
constexpr int RELOADS = 20;
constexpr int TOOLTIP_RUNS = 300;
constexpr std::array BASE_TYPES{kvo::model::NfcBaseType::A, kvo::model::NfcBaseType::B,
                                kvo::model::NfcBaseType::V, kvo::model::NfcBaseType::F};
const char COLD_OPTION[] = "--cold";

std::unique_ptr<kvo::model::KvoConfig> loadProject()
{
    QString errorText;
    bool upgraded = false;
    auto config = kvo::model::ProjectFile::load(QStringLiteral(":/data/app_default_values_mox.json"),
                                                errorText, QStringLiteral("MOX"), upgraded, false);
    if (!config)
        std::fprintf(stderr, "default project: %s\n", qPrintable(errorText));
    return config;
}

struct Resident
{
    long kb = 0;     // as the system sees it
    long keptKb = 0; // once the freed heap is handed back, which leaves it so
};

Resident resident()
{
    Resident figures;
    figures.kb = kvo::bench::residentKb();
    malloc_trim(0);
    figures.keptKb = kvo::bench::residentKb();
    return figures;
}

void processEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitExposed(QWidget &window)
{
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < EXPOSE_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return window.windowHandle() && window.windowHandle()->isExposed();
}

// The events a page switch posts (layouts, then the update), and the paint of the shown page.
void paintNow(QWidget &shown)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    shown.repaint();
}

// The peer: plain editable drop-downs over one model, in a grid, made in the view stack as the
// window makes its pages.
QWidget *peerPage(QStackedWidget *stack, QAbstractItemModel *model)
{
    auto *page = new QWidget(stack);
    auto *grid = new QGridLayout(page);
    for (int row = 0; row < PEER_ROWS; ++row) {
        for (int column = 0; column < PEER_COLUMNS; ++column) {
            auto *box = new QComboBox(page);
            box->setEditable(true);
            box->setModel(model);
            box->setCurrentIndex((row + column) % model->rowCount());
            grid->addWidget(box, row, column);
        }
    }
    stack->addWidget(page);
    return page;
}

// One cold sample in this process: prints "<ms> <kB added> <kB kept>".
int coldSample(char *program, bool peer)
{
    // The window parses the command line: it must not see the bench's own arguments.
    int appArgc = 1;
    char *appArgv[] = {program, nullptr};
    QApplication app(appArgc, appArgv);
    app.setProperty("TARSOLA_POLLER_NAMEPROP", QStringLiteral("KVO716K"));
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=false\nkvo.model.warning=false"));

    auto *window = new kvo::ui::MainWindowMOX(nullptr);
    window->loadView();
    window->resize(1280, 900);
    window->show();
    if (!waitExposed(*window)) {
        std::fprintf(stderr, "the window was not exposed\n");
        return 1;
    }
    processEventsFor(SETTLE_MS);
    auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    auto *action = window->findChild<QAction *>(QStringLiteral("actionWaveshapingA"));
    if (!stack || !action) {
        std::fprintf(stderr, "no view stack or no waveshaping action\n");
        return 1;
    }
    QStringListModel peerModel({QStringLiteral("off"), QStringLiteral("0%"), QStringLiteral("57%"),
                                QStringLiteral("60%"), QStringLiteral("65%"), QStringLiteral("67%"),
                                QStringLiteral("90%")});

    const Resident before = resident();
    const auto start = std::chrono::steady_clock::now();
    if (peer)
        stack->setCurrentWidget(peerPage(stack, &peerModel));
    else
        action->trigger();
    paintNow(*stack);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const Resident after = resident();

    const bool shown =
        peer ? stack->currentWidget()->findChildren<QComboBox *>().size() == PEER_ROWS * PEER_COLUMNS
             : qobject_cast<kvo::ui::WaveshapingWidget *>(stack->currentWidget()) != nullptr;
    if (!shown) {
        std::fprintf(stderr, "the view opened is not the one timed\n");
        return 1;
    }
    std::printf("%.3f %ld %ld\n", ms, after.kb - before.keptKb, after.keptKb - before.keptKb);
    std::fflush(stdout);
    std::_Exit(0); // the teardown is not what the user waits for
}

struct Sample
{
    double ms = 0;
    double addedKb = 0;
    double keptKb = 0;
};

std::optional<Sample> runCold(const QString &program, const char *kind)
{
    QTemporaryDir home; // empty settings, as at a first start
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(program, {QString::fromLatin1(COLD_OPTION), QString::fromLatin1(kind)});
    if (!child.waitForFinished(CHILD_MS) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "%s sample failed: %s\n", kind, child.readAllStandardError().constData());
        return std::nullopt;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3) {
        std::fprintf(stderr, "%s sample: unexpected output\n", kind);
        return std::nullopt;
    }
    return Sample{fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble()};
}

void printLine(const char *name, const std::vector<double> &values, const char *unit)
{
    kvo::bench::printSpread(name, 58, values, unit);
}

int coldPairs(const QString &program, int pairs)
{
    std::vector<double> pageMs, peerMs, ratios, pageAdded, peerAdded, pageKept, peerKept;
    for (int pair = 0; pair < pairs; ++pair) {
        const bool peerFirst = pair % 2 == 1;
        std::optional<Sample> page;
        std::optional<Sample> peer;
        if (peerFirst)
            peer = runCold(program, "peer");
        page = runCold(program, "page");
        if (!peerFirst)
            peer = runCold(program, "peer");
        if (!page || !peer)
            return 1;
        pageMs.push_back(page->ms);
        peerMs.push_back(peer->ms);
        ratios.push_back(page->ms / peer->ms);
        pageAdded.push_back(page->addedKb / 1024);
        peerAdded.push_back(peer->addedKb / 1024);
        pageKept.push_back(page->keptKb / 1024);
        peerKept.push_back(peer->keptKb / 1024);
    }
    std::printf("cold first opening, a fresh process per sample, %d pairs:\n", pairs);
    printLine("  waveshaping page A: trigger, build, bind, paint", pageMs, "ms");
    printLine("  peer: 112 plain editable drop-downs, shown, painted", peerMs, "ms");
    printLine("  page / peer, per pair", ratios, "x ");
    std::printf("  page / peer, medians: %.2fx\n", kvo::bench::median(pageMs) / kvo::bench::median(peerMs));
    printLine("  memory added, page (resident)", pageAdded, "MB");
    printLine("  memory added, peer (resident)", peerAdded, "MB");
    printLine("  memory kept, page (freed heap handed back)", pageKept, "MB");
    printLine("  memory kept, peer (freed heap handed back)", peerKept, "MB");
    return 0;
}

void applyToolStyle()
{
    registerStyleBundle();
    QFile style(QStringLiteral(":/style.css"));
    if (!style.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no style sheet\n");
        return;
    }
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
}

void paint(QWidget &window)
{
    if (window.grab().isNull())
        std::fprintf(stderr, "nothing painted\n");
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

// The four pages in a stack, A shown, each bound; as after the user has opened all four.
int warm()
{
    applyToolStyle();
    kvo::model::initDataBundle();
    std::unique_ptr<kvo::model::KvoConfig> current = loadProject();
    if (!current)
        return 1;

    QWidget window;
    window.resize(1280, 900);
    auto *stack = new QStackedLayout(&window);
    std::vector<kvo::ui::WaveshapingWidget *> pages;
    for (const auto base : BASE_TYPES) {
        pages.push_back(new kvo::ui::WaveshapingWidget(&window, base));
        stack->addWidget(pages.back());
    }
    const auto bindAll = [&](kvo::model::KvoConfig *config) {
        for (kvo::ui::WaveshapingWidget *page : pages)
            page->setConfig(config);
    };
    bindAll(current.get());
    window.show();
    waitExposed(window);
    QCoreApplication::processEvents();
    paint(window);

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
    std::printf("warm, the four pages built:\n");
    const double bind = printFigures("  new project bound to four pages, page painted", bindMs);
    const double painted = printFigures("  floor: the shown page painted again", paintMs);
    std::printf("  bind and paint / paint: %.2fx\n", bind / painted);

    // As a project load does it: the new configuration replaces the old, the pages bind, and the
    // event loop runs before the next load (a replaced list's views go through deleteLater()).
    const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    settle();
    const long before = resident().keptKb;
    for (int load = 0; load < RELOADS; ++load) {
        current = loadProject();
        if (!current)
            return 1;
        bindAll(current.get());
        settle();
    }
    const long after = resident().keptKb;
    qsizetype completers = 0;
    for (const kvo::ui::WaveshapingWidget *page : pages)
        completers += page->findChildren<QCompleter *>().size();
    std::printf("  %-50s %ld kB -> %ld kB, growth %ld kB; %lld completers on the pages\n",
                "resident memory, 20 reloads", before, after, after - before,
                static_cast<long long>(completers));

    kvo::ui::WaveshapingWidget *pageA = pages.front();
    const auto selectors = pageA->findChildren<QComboBox *>();
    qsizetype length = 0;
    int hovered = 0;
    kvo::bench::measure("  tool tip of a selector (chart drawn, PNG, Base64)", TOOLTIP_RUNS, [&] {
        length += pageA->renderToolTip(selectors.at(hovered++ % selectors.size())).size();
    });
    return length > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], COLD_OPTION) == 0)
        return coldSample(argv[0], qstrcmp(argv[2], "peer") == 0);

    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_PAIRS;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=false\nkvo.model.warning=false"));
    if (const int failed = coldPairs(QCoreApplication::applicationFilePath(), pairs))
        return failed;
    return warm();
}

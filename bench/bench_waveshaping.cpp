// The four waveshaping pages as the main window uses them: binding all four to a freshly loaded
// default project, the resident memory over 20 project reloads, and the tool-tip chart of one
// selector drawn on hover.

#include "BenchHarness.h"

#include "model/KvoConfig.h"
#include "model/ProjectFile.h"
#include "model/databundle.h"
#include "ui/WaveshapingWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>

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

constexpr int BIND_RUNS = 40;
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

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvo::model::initDataBundle();

    QWidget window;
    std::vector<kvo::ui::WaveshapingWidget *> pages;
    for (const auto base : BASE_TYPES)
        pages.push_back(new kvo::ui::WaveshapingWidget(&window, base));
    const auto bindAll = [&](kvo::model::KvoConfig *config) {
        for (kvo::ui::WaveshapingWidget *page : pages)
            page->setConfig(config);
    };

    // Timed alone: the loading, and the deletion of the configuration that a load replaces, are not.
    std::vector<double> bindMs;
    std::unique_ptr<kvo::model::KvoConfig> current;
    for (int run = 0; run <= BIND_RUNS; ++run) {
        auto next = loadProject();
        if (!next)
            return 1;
        current = std::move(next);
        const auto start = std::chrono::steady_clock::now();
        bindAll(current.get());
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        if (run > 0) // the first binding fills empty selectors
            bindMs.push_back(elapsed.count());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(bindMs.begin(), bindMs.end());
    std::printf("%-48s runs %5d  median %9.3f ms  max %9.3f ms\n", "bind four waveshaping pages, new project",
                BIND_RUNS, bindMs[bindMs.size() / 2], bindMs.back());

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

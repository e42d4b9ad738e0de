// Saving and reloading a project from the main window, as the user does it: the reader-line window
// with all its views, the generic default project, Save to the current file and loading that file
// again with every view refreshed. Also checks that save -> load -> save writes the same bytes.
// Runs headless (offscreen) unless a platform is named.

#include "BenchHarness.h"

#include "app/MainWindowMOX.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int RUNS = 50;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window parses the command line: it must not see the bench's own arguments.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    Q_UNUSED(argc);
    QStandardPaths::setTestModeEnabled(true); // the recent-files list goes to a store of its own
    QApplication::setOrganizationName(QStringLiteral("kvo-bench"));
    app.setProperty("TARSOLA_POLLER_NAMEPROP", QStringLiteral("KVO716K"));
    QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=false\nkvo.model.warning=false"));

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QString first = dir.filePath(QStringLiteral("first.vltmox"));
    const QString second = dir.filePath(QStringLiteral("second.vltmox"));

    auto *window = new kvo::ui::MainWindowMOX(nullptr);
    window->loadView();
    window->resize(1100, 700);
    window->show();
    QApplication::processEvents();

    // save -> load -> save: the second file must be the first, byte for byte.
    window->setCurrentFile(first);
    window->save();
    window->loadFile(first);
    window->setCurrentFile(second);
    window->save();
    const QByteArray firstBytes = contentOf(first);
    const bool identical = !firstBytes.isEmpty() && firstBytes == contentOf(second);
    std::printf("save -> load -> save of the default project: %s (%lld bytes)\n",
                identical ? "byte-identical" : "DIFFERENT", static_cast<long long>(firstBytes.size()));

    window->setCurrentFile(first);
    kvo::bench::measure("Save of the default project (window)", RUNS, [&] { window->save(); });
    kvo::bench::measure("reload of the saved project with view refresh", RUNS, [&] { window->loadFile(first); });
    const bool stillCurrent = window->currentFile() == first;

    delete window;
    if (!stillCurrent) {
        std::fprintf(stderr, "a reload failed while measured\n");
        return 1;
    }
    return identical ? 0 : 1;
}

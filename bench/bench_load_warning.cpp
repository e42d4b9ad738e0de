// Loading a project whose long FeliCa command list the load changes (commands joined by carriage
// returns, which the FeliCa page stores as line feeds), beside the load of a file of the same size
// that the load keeps as it is (the same commands joined by line feeds). Both are loaded in the
// main window as the user opens them; the changed one is timed until its load warning is on the
// screen, which is what the user waits for, and again until the box is closed at once. Printed
// for 2,000 and 20,000 commands, medians of the runs, with the ratio to the unchanged load; and the
// model's part of the two loads alone, and the same warning box shown alone (its floor), which
// tell the box's share from the reading's.
// Runs headless (offscreen) unless a platform is named. Options: --runs N (default 5).

#include "BenchHarness.h"
#include "ProjectWindowBench.h"

#include "app/MainWindowMOX.h"
#include "app/windowfit.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The line's default project with commands FeliCa commands joined by separator.
QByteArray projectWithCommands(int commands, QChar separator)
{
    const auto config = kvo::model::AppModel::readDefaultConfiguration(QString(), QThread::currentThread());
    if (!config)
        throw std::runtime_error("no default project");
    QJsonObject root = kvo::model::writers::KvoJsonWriter().writeJson(*config).object();
    QJsonObject main = root.value("kvo-config").toObject();
    QJsonObject felica = main.value("FeliCa_settings").toArray().at(0).toObject();
    QStringList list;
    for (int i = 0; i < commands; ++i)
        list << QStringLiteral("0602FE1122334405060%1").arg(i, 11, 16, QLatin1Char('0')).toUpper();
    felica["genericCommands"] = list.join(separator);
    main["FeliCa_settings"] = QJsonArray{felica};
    root["kvo-config"] = main;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void writeContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Notes when a message box is shown and closes it from its own event loop, as a user's OK would.
class BoxCloser : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show) {
            // The box's own loop runs this once it has laid out and shown the box.
            QTimer::singleShot(0, box, [this, box] {
                shownAfterMs = double(clock.nsecsElapsed()) / 1e6;
                ++shown;
                title = box->windowTitle();
                text = box->text();
                box->accept();
            });
        }
        return false;
    }

    QElapsedTimer clock;
    double shownAfterMs = 0;
    int shown = 0;
    QString title; // of the last box shown
    QString text;
};

// The last warning box shown again on its own over the window, until it is on the screen: what
// the box alone adds to a load that warns.
double boxAloneMs(QWidget &window, BoxCloser &closer)
{
    QMessageBox box(QMessageBox::Warning, closer.title, closer.text, QMessageBox::Ok, &window);
    kvo::ui::fitToRead(box); // as the window fits its warning
    closer.clock.start();
    box.exec();
    return closer.shownAfterMs;
}

struct Figures
{
    double untilBox = 0; // until the box is on the screen; the whole load where there is none
    double whole = 0;
};

// The model's part of a load alone: the file read into a configuration and held to the pages,
// its warning text built.
double modelLoadMs(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    QString warnings;
    bool upgraded = false;
    if (!kvo::model::AppModel::instance()->loadConfiguration(path, warnings, upgraded, QStringLiteral("MOX"),
                                                             true))
        throw std::runtime_error("not loaded: " + path.toStdString());
    return double(clock.nsecsElapsed()) / 1e6;
}

Figures load(kvo::ui::MainWindowMOX &window, BoxCloser &closer, const QString &path, bool expectBox)
{
    const int before = closer.shown;
    closer.clock.start();
    window.loadFile(path);
    const double whole = double(closer.clock.nsecsElapsed()) / 1e6;
    if (window.currentFile() != path)
        throw std::runtime_error("not loaded: " + path.toStdString());
    if ((closer.shown > before) != expectBox)
        throw std::runtime_error(expectBox ? "no load warning" : "an unexpected box");
    return {expectBox ? closer.shownAfterMs : whole, whole};
}

} // namespace

int main(int argc, char *argv[])
{
    const kvo::bench::ProjectWindowApp app(argv[0]);

    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("cannot make a temporary folder");
        kvo::ui::MainWindowMOX window(nullptr);
        window.loadView();
        window.resize(1024, 700);
        window.show();
        QApplication::processEvents();
        BoxCloser closer;
        QApplication::instance()->installEventFilter(&closer);

        std::printf("%d runs each, medians; the machine is shared, so the figures are as loaded as it was\n",
                    runs);
        for (const int commands : {2000, 20000}) {
            const QString changed = dir.filePath(QStringLiteral("changed-%1.vltmox").arg(commands));
            const QString kept = dir.filePath(QStringLiteral("kept-%1.vltmox").arg(commands));
            const QByteArray changedBytes = projectWithCommands(commands, QLatin1Char('\r'));
            writeContent(changed, changedBytes);
            writeContent(kept, projectWithCommands(commands, QLatin1Char('\n')));
            std::vector<double> keptMs;
            std::vector<double> boxMs;
            std::vector<double> wholeMs;
            std::vector<double> keptModelMs;
            std::vector<double> changedModelMs;
            std::vector<double> boxAlone;
            for (int i = 0; i < runs; ++i) {
                keptMs.push_back(load(window, closer, kept, false).whole);
                const Figures figures = load(window, closer, changed, true);
                boxMs.push_back(figures.untilBox);
                wholeMs.push_back(figures.whole);
                keptModelMs.push_back(modelLoadMs(kept));
                changedModelMs.push_back(modelLoadMs(changed));
                boxAlone.push_back(boxAloneMs(window, closer));
            }
            const double peer = kvo::bench::median(keptMs);
            std::printf("%6d commands (%4lld KB), window: kept %8.1f ms | changed: warning shown %8.1f ms "
                        "%5.2fx, closed %8.1f ms %5.2fx\n",
                        commands, static_cast<long long>(changedBytes.size() / 1024), peer,
                        kvo::bench::median(boxMs), kvo::bench::median(boxMs) / peer,
                        kvo::bench::median(wholeMs), kvo::bench::median(wholeMs) / peer);
            std::printf("%6d commands (%4lld KB), model:  kept %8.1f ms | changed %8.1f ms %5.2fx\n",
                        commands, static_cast<long long>(changedBytes.size() / 1024),
                        kvo::bench::median(keptModelMs), kvo::bench::median(changedModelMs),
                        kvo::bench::median(changedModelMs) / kvo::bench::median(keptModelMs));
            std::printf(
                "%6d commands, the same warning box alone %8.1f ms; warning shown less the box %8.1f ms "
                "%5.2fx kept\n",
                commands, kvo::bench::median(boxAlone),
                kvo::bench::median(boxMs) - kvo::bench::median(boxAlone),
                (kvo::bench::median(boxMs) - kvo::bench::median(boxAlone)) / peer);
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

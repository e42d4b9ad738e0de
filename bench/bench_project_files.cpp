// Loading and saving a project from the main window, as the user does it, beside the parse floor:
// - the first load of a session, each in a fresh process, against the later loads of that process;
// - later loads of the default project and of 10x and 100x projects (the default project with its
//   FeliCa command list lengthened), each paired with parsing the same bytes alone;
// - the FeliCa view bound to the 100x project alone, as when its page is first opened;
// - writeRFDatFile, which every board-application start runs, paired with parsing the project.
// Every figure is measured on a quiet machine and again with every core kept busy. Also checks
// that save -> load -> save writes the same bytes. Runs headless (offscreen) unless a platform is
// named. Options: --runs N (at least 20), --quiet-only; --naming measures only what naming the
// values a load changes costs: the later loads of the default and the 100x project with the naming
// and without it, in turn in one run, beside the parse floors; --without-naming makes every load of
// the process go without it (for a session counted by an instruction profiler).

#include "BenchHarness.h"
#include "ProjectWindowBench.h"

#include "app/MainWindowMOX.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonReader.h"
#include "model/KvoRfDatWriter.h"
#include "model/ProjectFile.h"
#include "ui/views/FeliCaWidget.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr int MIN_RUNS = 20;
constexpr int LATER_LOADS_PER_SESSION = 5;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

double elapsedMs(const std::function<void()> &body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

// The project with its FeliCa command list lengthened until the file is at least factor times as
// large as the original.
QByteArray lengthened(const QByteArray &project, int factor)
{
    QJsonObject root = QJsonDocument::fromJson(project).object();
    QJsonObject main = root.value("kvo-config").toObject();
    QJsonObject felica = main.value("FeliCa_settings").toArray().at(0).toObject();
    const QString commands = felica.value("genericCommands").toString();
    const qsizetype wanted = project.size() * factor;
    const qsizetype perCopy = commands.toUtf8().size() + 1; // with the escape of each line feed
    const qsizetype copies = (wanted - project.size()) / perCopy + 2;
    QString longer;
    longer.reserve(commands.size() * copies);
    for (qsizetype i = 0; i < copies; ++i)
        longer += commands;
    felica["genericCommands"] = longer;
    main["FeliCa_settings"] = QJsonArray{felica};
    root["kvo-config"] = main;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The two parsers a project file could be read with; the figures are given against both.
void nlohmannFloor(const QByteArray &bytes)
{
    const auto document = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    if (!document.is_object())
        throw std::runtime_error("project is not an object");
}

void qtFloor(const QByteArray &bytes)
{
    if (!QJsonDocument::fromJson(bytes).isObject())
        throw std::runtime_error("project is not an object");
}

// Keeps every core busy while it lives, for the figures of a loaded machine.
class BusyCores
{
public:
    explicit BusyCores(bool busy)
    {
        const unsigned count = busy ? std::max(1u, std::thread::hardware_concurrency()) : 0;
        for (unsigned i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
        }
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    BusyCores(const BusyCores &) = delete;
    BusyCores &operator=(const BusyCores &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

std::unique_ptr<kvo::ui::MainWindowMOX> makeWindow()
{
    auto window = std::make_unique<kvo::ui::MainWindowMOX>(nullptr);
    window->loadView();
    window->resize(1100, 700);
    window->show();
    QApplication::processEvents();
    return window;
}

// One session in this process: the first load of the file, then later loads of it. Prints
// "first <ms> later <ms>" for the parent.
int session(const QString &path)
{
    const auto window = makeWindow();
    const double first = elapsedMs([&] { window->loadFile(path); });
    std::vector<double> later;
    for (int i = 0; i < LATER_LOADS_PER_SESSION; ++i)
        later.push_back(elapsedMs([&] { window->loadFile(path); }));
    std::printf("first %.3f later %.3f\n", first, median(later));
    return window->currentFile() == path ? 0 : 1;
}

// The same for the model alone: a project file read into a new configuration.
int modelSession(const QString &path)
{
    const auto read = [&] {
        QString errorText;
        bool upgraded = false;
        if (!kvo::model::ProjectFile::load(path, errorText, QStringLiteral("MOX"), upgraded, true))
            throw std::runtime_error("load failed");
    };
    const double first = elapsedMs(read);
    std::vector<double> later;
    for (int i = 0; i < LATER_LOADS_PER_SESSION; ++i)
        later.push_back(elapsedMs(read));
    std::printf("first %.3f later %.3f\n", first, median(later));
    return 0;
}

struct SessionFigures
{
    double first = 0;
    double later = 0;
};

SessionFigures freshSessions(const char *self, const QString &mode, const QString &path, int runs)
{
    std::vector<double> first;
    std::vector<double> later;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QString::fromLocal8Bit(self), {mode, path});
        if (!child.waitForFinished(120000) || child.exitCode() != 0)
            throw std::runtime_error("a session failed: " + child.readAllStandardError().toStdString());
        double f = 0;
        double l = 0;
        if (std::sscanf(child.readAllStandardOutput().constData(), "first %lf later %lf", &f, &l) != 2)
            throw std::runtime_error("a session printed no figures");
        first.push_back(f);
        later.push_back(l);
    }
    return {median(first), median(later)};
}

struct PairedFigures
{
    double body = 0;
    double nlohmann = 0; // parse floors of the same bytes
    double qt = 0;
};

// Runs the bodies in turn, runs times each after one warm-up, so that a change in the machine's load
// meets them all alike; mixed, each round in another order (the same in every run of the bench),
// so that no body always follows the same one and the heap it left. The median of each.
std::vector<double> inTurn(int runs, const std::vector<std::function<void()>> &bodies, bool mixed = false)
{
    for (const auto &body : bodies)
        body();
    std::vector<size_t> order(bodies.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::mt19937 random(79);
    std::vector<std::vector<double>> samples(bodies.size());
    for (int i = 0; i < runs; ++i) {
        if (mixed)
            std::shuffle(order.begin(), order.end(), random);
        for (const size_t b : order)
            samples[b].push_back(elapsedMs(bodies[b]));
    }
    std::vector<double> medians;
    for (const auto &taken : samples)
        medians.push_back(median(taken));
    return medians;
}

// Runs body and both parse floors of bytes in turn; the medians.
PairedFigures paired(int runs, const std::function<void()> &body, const QByteArray &bytes)
{
    const std::vector<double> medians =
        inTurn(runs, {body, [&] { nlohmannFloor(bytes); }, [&] { qtFloor(bytes); }});
    return {medians[0], medians[1], medians[2]};
}

void report(const char *what, const PairedFigures &figures, double limit)
{
    const double ratio = figures.body / figures.nlohmann;
    const double qtRatio = figures.body / figures.qt;
    std::printf("  %-40s %9.3f ms | parse: nlohmann %8.3f ms %6.2fx %s, QJsonDocument %8.3f ms %6.2fx %s "
                "(limit %.1fx)\n",
                what, figures.body, figures.nlohmann, ratio, ratio <= limit ? "ok" : "OVER", figures.qt,
                qtRatio, qtRatio <= limit ? "ok" : "OVER", limit);
}

void measureAll(const char *self, int runs, bool busy, const QString &folder)
{
    std::printf("\n== %s machine, %d runs, medians ==\n", busy ? "loaded" : "quiet", runs);
    const BusyCores load(busy);

    const QString base = QDir(folder).filePath("default.vltmox");
    const SessionFigures window = freshSessions(self, "--session", base, runs);
    const SessionFigures model = freshSessions(self, "--model-session", base, runs);
    std::printf("  first load of a session (window)  %9.3f ms, later %9.3f ms: %5.2fx (limit 1.5x) %s\n",
                window.first, window.later, window.first / window.later,
                window.first <= 1.5 * window.later ? "ok" : "OVER");
    std::printf("  of it the model's reading         %9.3f ms, later %9.3f ms: %5.2fx\n", model.first,
                model.later, model.first / model.later);

    const auto mainWindow = makeWindow();
    for (const int factor : {1, 10, 100}) {
        const QString path =
            factor == 1 ? base : QDir(folder).filePath(QStringLiteral("project-%1x.vltmox").arg(factor));
        const QByteArray bytes = contentOf(path);
        char what[96];
        std::snprintf(what, sizeof what, "later load, %dx project (%lld KB)", factor,
                      static_cast<long long>(bytes.size() / 1024));
        // A large project is mostly its FeliCa command list: its load is held to the parse itself.
        report(what,
               paired(
                   runs, [&] { mainWindow->loadFile(path); }, bytes),
               factor == 100 ? 5.0 : 10.0);
    }

    // The FeliCa page bound to the large project, as when it is first opened after the load.
    const QString largest = QDir(folder).filePath("project-100x.vltmox");
    const QByteArray largeBytes = contentOf(largest);
    QString errorText;
    bool upgraded = false;
    const auto large =
        kvo::model::ProjectFile::load(largest, errorText, QStringLiteral("MOX"), upgraded, true);
    auto *felica = new kvo::ui::FeliCaWidget(mainWindow.get());
    report("FeliCa view bound to the 100x project",
           paired(
               runs, [&] { felica->setConfig(large.get()); }, largeBytes),
           10.0);
    delete felica;

    const QByteArray project = contentOf(base);
    const QString dat = QDir(folder).filePath("NSC_RF_CONFIG.dat");
    mainWindow->loadFile(base);
    const kvo::model::KvoConfig &config = *kvo::model::AppModel::instance()->configuration();
    report("writeRFDatFile, default project",
           paired(
               runs,
               [&] {
                   QString error;
                   if (!kvo::model::writers::writeRFDatFile(config, dat, error, {}))
                       throw std::runtime_error(error.toStdString());
               },
               project),
           2.0);
}

// The later loads of the default and the 100x project with the naming of the values a load
// changes and without it, in turn, beside the parse floors of the same bytes: in the window, as
// the user loads, and the model's reading alone.
void measureNaming(int runs, const QString &folder)
{
    std::printf("\n== naming the changed values, %d runs, medians ==\n", runs);
    const auto mainWindow = makeWindow();
    for (const int factor : {1, 100}) {
        const QString path = factor == 1
                                 ? QDir(folder).filePath("default.vltmox")
                                 : QDir(folder).filePath(QStringLiteral("project-%1x.vltmox").arg(factor));
        const QByteArray bytes = contentOf(path);
        const auto inWindow = [&] { mainWindow->loadFile(path); };
        const auto inModel = [&] {
            QString errorText;
            bool upgraded = false;
            if (!kvo::model::ProjectFile::load(path, errorText, QStringLiteral("MOX"), upgraded, true))
                throw std::runtime_error("load failed");
        };
        const auto naming = [](bool names, const std::function<void()> &load) {
            return [names, load] {
                kvo::model::KvoJsonReader::setComparesSections(names);
                load();
            };
        };
        const std::vector<double> ms =
            inTurn(runs,
                   {naming(true, inWindow), naming(false, inWindow), naming(true, inModel),
                    naming(false, inModel), [&] { nlohmannFloor(bytes); }, [&] { qtFloor(bytes); }},
                   true);
        const double nlohmann = ms[4];
        const double qt = ms[5];
        std::printf("  %dx project (%lld KB), parse: nlohmann %8.3f ms, QJsonDocument %8.3f ms\n", factor,
                    static_cast<long long>(bytes.size() / 1024), nlohmann, qt);
        for (const auto &[what, named, unnamed] : {std::tuple{"later load in the window", ms[0], ms[1]},
                                                   std::tuple{"the model's reading", ms[2], ms[3]}}) {
            // A large project is mostly its FeliCa command list, which the naming must not copy.
            const double cost = named / unnamed;
            char verdict[32] = "";
            if (factor == 100)
                std::snprintf(verdict, sizeof verdict, " (limit 1.10x) %s", cost <= 1.10 ? "ok" : "OVER");
            std::printf("    %-26s named %9.3f ms (%5.2fx nlohmann, %5.2fx QJsonDocument), without %9.3f ms "
                        "(%5.2fx, %5.2fx): %5.3fx%s\n",
                        what, named, named / nlohmann, named / qt, unnamed, unnamed / nlohmann, unnamed / qt,
                        cost, verdict);
        }
    }
    kvo::model::KvoJsonReader::setComparesSections(true);
}

} // namespace

int main(int argc, char *argv[])
{
    const kvo::bench::ProjectWindowApp app(argv[0]);

    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    try {
        if (arguments.contains("--without-naming"))
            kvo::model::KvoJsonReader::setComparesSections(false);
        if (arguments.size() >= 2 && arguments.at(0) == "--session")
            return session(arguments.at(1));
        if (arguments.size() >= 2 && arguments.at(0) == "--model-session")
            return modelSession(arguments.at(1));

        int runs = MIN_RUNS;
        const qsizetype runsAt = arguments.indexOf("--runs");
        if (runsAt >= 0 && runsAt + 1 < arguments.size())
            runs = std::max(MIN_RUNS, arguments.at(runsAt + 1).toInt());
        const bool quietOnly = arguments.contains("--quiet-only");

        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("cannot make a temporary folder");
        const QString first = dir.filePath(QStringLiteral("default.vltmox"));
        const QString second = dir.filePath(QStringLiteral("second.vltmox"));
        {
            // save -> load -> save: the second file must be the first, byte for byte.
            const auto window = makeWindow();
            window->setCurrentFile(first);
            window->save();
            window->loadFile(first);
            window->setCurrentFile(second);
            window->save();
        }
        const QByteArray firstBytes = contentOf(first);
        const bool identical = !firstBytes.isEmpty() && firstBytes == contentOf(second);
        std::printf("save -> load -> save of the default project: %s (%lld bytes)\n",
                    identical ? "byte-identical" : "DIFFERENT", static_cast<long long>(firstBytes.size()));
        for (const int factor : {10, 100})
            writeContent(dir.filePath(QStringLiteral("project-%1x.vltmox").arg(factor)),
                         lengthened(firstBytes, factor));

        if (arguments.contains("--naming")) {
            measureNaming(runs, dir.path());
            return identical ? 0 : 1;
        }
        measureAll(argv[0], runs, false, dir.path());
        if (!quietOnly)
            measureAll(argv[0], runs, true, dir.path());
        return identical ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

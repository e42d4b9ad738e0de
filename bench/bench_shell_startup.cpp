// Process start to main window shown, against a minimal Qt Widgets program started the same way,
// with the resident memory and the warnings of a clean first start. Each sample is a new process
// of this program, run as a child ("--child tool" or "--child minimal") with empty settings; the
// child reports when its window is first exposed. Run it on a display (under Xvfb:
// xvfb-run -a bench_shell_startup).

#include "BenchHarness.h"

#include "app/MainWindow.h"
#include "app/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <string>
#include <memory>
#include <vector>

namespace {

constexpr int RUNS = 10;

QStringList warnings;

void countWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        warnings.append(qFormatLogMessage(type, context, message));
}

// Reports once the window is on the screen, then ends the child.
class ExposeWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed() && !m_done) {
            m_done = true;
            std::printf("shown rss=%ld warnings=%lld\n", kvo::bench::residentKb(),
                        static_cast<long long>(warnings.size()));
            for (const QString &warning : std::as_const(warnings))
                std::printf("warning: %s\n", qPrintable(warning));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return false;
    }

private:
    bool m_done = false;
};

int runChild(int argc, char *argv[], const QString &kind)
{
    qInstallMessageHandler(&countWarnings);
    if (kind == QLatin1String("tool")) {
        QApplication::setOrganizationName(QStringLiteral("kvo-bench"));
        QApplication app(argc, argv);
        app.setProperty("TARSOLA_POLLER_NAMEPROP", QStringLiteral("KVO716K"));
        // The window parses the command line: it must not see the child's own arguments.
        kvo::ui::MainWindow *window = kvo::ui::startMainWindow();
        ExposeWatch watch;
        window->windowHandle()->installEventFilter(&watch);
        const int code = app.exec();
        delete kvo::ui::MainWindow::m_instance;
        return code;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 800);
    window.show();
    ExposeWatch watch;
    window.windowHandle()->installEventFilter(&watch);
    return app.exec();
}

struct Sample
{
    long rssKb = -1;
    QStringList warnings;
};

// One child: the time from its start until it reports its window shown; the child's end is not
// counted.
double startToShown(const QProcessEnvironment &env, const char *kind, Sample &sample)
{
    QProcess child;
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(kind)});
    QByteArray output;
    while (!output.contains('\n') && child.waitForReadyRead(30000))
        output += child.readAllStandardOutput();
    const double elapsedMs = clock.nsecsElapsed() / 1e6;
    if (!child.waitForFinished(30000))
        child.kill();
    output += child.readAllStandardOutput();
    const QRegularExpression shown(QStringLiteral("shown rss=(\\d+) warnings=(\\d+)"));
    const QRegularExpressionMatch match = shown.match(QString::fromLatin1(output));
    if (!match.hasMatch()) {
        std::fprintf(stderr, "%s: no window shown\n%s", kind, output.constData());
        return elapsedMs;
    }
    sample.rssKb = match.captured(1).toLong();
    sample.warnings.clear();
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("warning: "))
            sample.warnings.append(QString::fromUtf8(line.mid(9)));
    }
    return elapsedMs;
}

// Median and 95th percentile of RUNS samples after one warm-up, printed as the harness does.
kvo::bench::Figures measureStart(const std::string &name, const QProcessEnvironment &env, const char *kind,
                                 Sample &sample)
{
    startToShown(env, kind, sample); // warm-up: the first start fills the system's caches
    std::vector<double> samples;
    for (int i = 0; i < RUNS; ++i)
        samples.push_back(startToShown(env, kind, sample));
    std::sort(samples.begin(), samples.end());
    const kvo::bench::Figures figures{samples[samples.size() / 2],
                                      samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
    std::printf("%-48s runs %5d  median %9.3f ms  p95 %9.3f ms\n", name.c_str(), RUNS, figures.medianMs,
                figures.p95Ms);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--child") {
        int childArgc = 1; // the shell parses the command line: the child mode is no option of it
        return runChild(childArgc, argv, QString::fromLatin1(argv[2]));
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config"))); // a first start
    env.remove(QStringLiteral("KVO_VBOARD_REGISTRY"));

    Sample minimal;
    Sample tool;
    const kvo::bench::Figures minimalFigures =
        measureStart("minimal Qt Widgets program: start to shown", env, "minimal", minimal);
    const kvo::bench::Figures toolFigures = measureStart("configuration tool: start to window shown", env, "tool", tool);

    std::printf("ratio tool / minimal (median) %.2f\n", toolFigures.medianMs / minimalFigures.medianMs);
    std::printf("resident memory after start: tool %ld kB, minimal %ld kB\n", tool.rssKb, minimal.rssKb);
    std::printf("warnings at a clean start: %lld\n", static_cast<long long>(tool.warnings.size()));
    for (const QString &warning : std::as_const(tool.warnings))
        std::printf("  %s\n", qPrintable(warning));
    return 0;
}

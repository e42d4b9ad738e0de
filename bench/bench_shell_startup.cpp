// Process start to main window mapped, for the tool and for a minimal Qt Widgets program built with
// the same flags, started in pairs (the order alternating from pair to pair), each start with empty
// settings: once the tool without arguments, once with the line's default project written out as a
// project file named on its command line, as a double-click passes it. The time runs from the
// start of the child until the X server reports the map of its first top-level window; the
// resident memory is read when the window is mapped and again a second later. Run it on a display
// without a window manager:
//     xvfb-run -a -s "-screen 0 1280x1024x24" bench_shell_startup [pairs [tool]]
// where tool is another build of the tool to compare, by default the one built beside it.
// Without a D-Bus session bus (DBUS_SESSION_BUS_ADDRESS unset, as under a bare xvfb-run), Qt's
// accessibility bridge makes the tool try to launch one before its window maps, which a desktop
// session never does; "dbus-run-session --" in front measures the start as on a desktop.

#include "BenchHarness.h"

#include "model/AppModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace {

constexpr int DEFAULT_PAIRS = 21;
constexpr int APPEAR_MS = 30000;
constexpr int SETTLE_MS = 1000; // after the map: what the start leaves resident once it is done

struct Start
{
    double ms = 0;
    long rssKb = -1;        // at the map
    long settledRssKb = -1; // SETTLE_MS after it
    QStringList warnings;
};

long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Watches the root window for the maps of top-level windows, which a display without a window
// manager reports as they happen.
class MapWatch
{
public:
    MapWatch()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (atom)
            m_pidAtom = atom->atom;
        std::free(atom);
        xcb_flush(m_connection);
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection) && m_pidAtom != XCB_NONE; }

    // Drops the events of earlier starts.
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // Waits until a top-level window of the process is mapped; false when none is within the time
    // or the process ended.
    bool waitForMap(qint64 pid, const QProcess &process, const QElapsedTimer &clock)
    {
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (clock.elapsed() < APPEAR_MS && process.state() != QProcess::NotRunning) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool found = (event->response_type & 0x7f) == XCB_MAP_NOTIFY && isOf(pid, event);
                std::free(event);
                if (found)
                    return true;
            }
            ::poll(&fd, 1, 50);
        }
        return false;
    }

private:
    bool isOf(qint64 pid, xcb_generic_event_t *event)
    {
        const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
        if (map->override_redirect) // tool tips and menus
            return false;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, map->window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        const bool of = reply && xcb_get_property_value_length(reply) == 4 &&
                        *static_cast<const uint32_t *>(xcb_get_property_value(reply)) == uint32_t(pid);
        std::free(reply);
        return of;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
};

std::optional<Start> startOnce(MapWatch &watch, const QString &program, const QStringList &arguments = {})
{
    QTemporaryDir home; // empty settings: a first start
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // The temporary folder is the user's alone, as a runtime folder must be.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type}: %{message}"));
    env.remove(QStringLiteral("KVO_VBOARD_REGISTRY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    watch.drain();
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    if (!child.waitForStarted(APPEAR_MS)) {
        std::fprintf(stderr, "%s does not start\n", qPrintable(program));
        return std::nullopt;
    }
    const bool mapped = watch.waitForMap(child.processId(), child, clock);
    Start start;
    start.ms = clock.nsecsElapsed() / 1e6;
    if (mapped) {
        start.rssKb = residentKb(child.processId());
        QThread::msleep(SETTLE_MS);
        start.settledRssKb = residentKb(child.processId());
    }
    child.terminate();
    if (!child.waitForFinished(APPEAR_MS))
        child.kill();
    child.waitForFinished();
    for (const QByteArray &line : child.readAll().split('\n')) {
        if (line.startsWith("warning: ") || line.startsWith("critical: "))
            start.warnings.append(QString::fromUtf8(line));
    }
    if (!mapped) {
        std::fprintf(stderr, "%s: no window mapped within %d ms\n", qPrintable(program), APPEAR_MS);
        return std::nullopt;
    }
    return start;
}

void printLine(const char *name, const std::vector<double> &values, const char *unit)
{
    kvo::bench::printSpread(name, 34, values, unit);
}

// The pairs of one way to start the tool, each with a start of the minimal program; prints their
// figures. False when a start failed or none was measured.
bool measurePairs(MapWatch &watch, const QString &title, int pairs, const QString &tool,
                  const QString &minimal, const QStringList &toolArguments)
{
    std::vector<double> toolMs, minimalMs, ratios, toolRss, minimalRss, toolSettled, minimalSettled;
    QStringList warnings;
    int failures = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        // Alternating the order spreads any drift of the machine's load over both.
        const bool toolFirst = pair % 2 == 0;
        std::optional<Start> first =
            toolFirst ? startOnce(watch, tool, toolArguments) : startOnce(watch, minimal);
        std::optional<Start> second =
            toolFirst ? startOnce(watch, minimal) : startOnce(watch, tool, toolArguments);
        std::optional<Start> &ofTool = toolFirst ? first : second;
        std::optional<Start> &ofMinimal = toolFirst ? second : first;
        if (!ofTool || !ofMinimal) {
            ++failures;
            continue;
        }
        toolMs.push_back(ofTool->ms);
        minimalMs.push_back(ofMinimal->ms);
        ratios.push_back(ofTool->ms / ofMinimal->ms);
        toolRss.push_back(ofTool->rssKb / 1024.0);
        minimalRss.push_back(ofMinimal->rssKb / 1024.0);
        toolSettled.push_back(ofTool->settledRssKb / 1024.0);
        minimalSettled.push_back(ofMinimal->settledRssKb / 1024.0);
        warnings = ofTool->warnings;
    }
    std::printf("%s: pairs %d, failed %d\n", qPrintable(title), pairs, failures);
    if (ratios.empty())
        return false;
    printLine("tool: start to map", toolMs, "ms");
    printLine("minimal program: start to map", minimalMs, "ms");
    printLine("ratio tool / minimal, per pair", ratios, "x ");
    printLine("tool: resident at map", toolRss, "MB");
    printLine("tool: resident 1 s after map", toolSettled, "MB");
    printLine("minimal: resident at map", minimalRss, "MB");
    printLine("minimal: resident 1 s after map", minimalSettled, "MB");
    std::printf("warnings at the last clean start: %lld\n", static_cast<long long>(warnings.size()));
    for (const QString &warning : std::as_const(warnings))
        std::printf("  %s\n", qPrintable(warning));
    return failures == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_PAIRS;
    const QString tool = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(KVO_TOOL_PATH);
    const QString minimal = QStringLiteral(KVO_MINIMAL_PATH);

    MapWatch watch;
    if (!watch.ok()) {
        std::fprintf(stderr, "No X display: run under xvfb-run -a\n");
        return 1;
    }
    // The line's default project as the tool saves it.
    QTemporaryDir folder;
    const QString project = folder.filePath(QStringLiteral("default.vltmox"));
    kvo::model::AppModel model;
    if (!model.loadDefaultConfiguration() || !model.saveConfiguration(project)) {
        std::fprintf(stderr, "The default project cannot be written to %s\n", qPrintable(project));
        return 1;
    }

    // One pair first, not counted: the first starts fill the system's caches.
    std::ignore = startOnce(watch, minimal);
    std::ignore = startOnce(watch, tool, {project});

    std::printf("session bus %s\n",
                qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") ? "present" : "absent");
    const bool plain =
        measurePairs(watch, QStringLiteral("start without a project file"), pairs, tool, minimal, {});
    std::printf("\n");
    const bool withFile = measurePairs(watch, QStringLiteral("start with the default project file"), pairs,
                                       tool, minimal, {project});
    return plain && withFile ? 0 : 1;
}

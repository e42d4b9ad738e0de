#pragma once

#include "support/BoardTranscript.h"
#include "support/FindChild.h"
#include "support/RunTimeout.h"
#include "support/ViewFixture.h"

#include "apps/HipMeasurement.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "ui/views/DebugWidget.h"
#include "ui/views/DiscoveryWidget.h"
#include "ui/views/EmvcoWidget.h"
#include "ui/views/FeliCaWidget.h"
#include "ui/views/GpioWidget.h"
#include "ui/views/HCEApplicationWidget.h"
#include "ui/views/NDEFWidget.h"
#include "ui/views/QMeasurementWidget.h"
#include "ui/views/RssiMeasurementWidget.h"
#include "ui/views/SigDetMeasurementWidget.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMetaType>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// The ten views that run board applications, as rows of the end-to-end tables: how to make each,
// how the user starts and stops it, what the board sees of its run, and when the view shows it;
// and the bench a row runs on.
struct ViewRun
{
    using Board = kvo::vboard::VirtualBoard;
    using View = kvo::ui::KvoWidget;

    std::function<View *(QWidget *parent)> make;
    const char *startButton = nullptr;
    // Null for the view without a Stop of its own, which the window stops through stopApp(). The
    // debug view's one button switches the output on and off.
    const char *stopButton = nullptr;
    std::function<bool(const Board &)> boardRunning;
    // The run has sent what it sends at its start: an event the board sends now reaches the run.
    std::function<bool(const Board &)> settled;
    // Sends the run an event that ends it with a failure: one of its application's events with a
    // length it refuses, where the application has events. Null for the view whose run has no
    // event loop and ends by itself.
    std::function<void(Board &)> corruptEvent;
    // The command that ends the board's part of the run.
    uint8_t stopCommand = 0;
    // The first command after the board check: the RF configuration's query, or the GPIO pins.
    uint8_t configCommand = 0xB0;
    // What the project needs before the view can start, if anything.
    std::function<void(kvo::model::KvoConfig &)> prepare = {};
    // The view clears the status bar with each log line the board sends, so "started" shows only
    // until the first one.
    bool logClearsStatus = false;

    QPushButton *button(View *view, const char *name) const
    {
        return name ? child<QPushButton>(view, name) : nullptr;
    }
    void start(View *view) const { QTest::mouseClick(button(view, startButton), Qt::LeftButton); }
    void stop(View *view) const
    {
        if (stopButton)
            QTest::mouseClick(button(view, stopButton), Qt::LeftButton);
        else
            view->stopApp();
    }
    // The view shows its run as started: its Stop can be pressed. The signal-detector view shows
    // no more than that its one measurement is under way.
    bool shownStarted(View *view) const
    {
        if (!stopButton)
            return view->isRunning();
        if (stopButton == startButton) // the debug view's panel comes back once the output is on
            return view->isRunning() && button(view, stopButton)->isEnabled();
        return button(view, stopButton)->isEnabled();
    }
    // The view is back to what it shows between runs, and holds nothing of the run.
    bool idle(View *view) const
    {
        const bool controls =
            stopButton == startButton ? !button(view, startButton)->isChecked()
            : stopButton ? button(view, startButton)->isEnabled() && !button(view, stopButton)->isEnabled()
                         : view->isEnabled();
        return controls && !view->isRunning() && !view->application() &&
               kvo::model::AppModel::instance()->measurementRunning() == nullptr;
    }
};
Q_DECLARE_METATYPE(ViewRun)

namespace viewruns {

inline constexpr uint8_t READER_APPLICATION = 0x9C;
inline constexpr uint8_t SWITCHING_POINT = 0x84;
inline constexpr uint8_t Q_FACTOR = 0x9B;
inline constexpr uint8_t RF_TEST_WAVE = 0x91;
inline constexpr uint8_t SIGDET_MEASUREMENT = 0x86;
inline constexpr uint8_t GPIO_CONFIG = 0x87;
// An event frame in place of a command's reply: the command goes on waiting for its reply.
inline const std::vector<uint8_t> STRAY_EVENT{0xE0, 0xF0, 0x00};

template <typename View> ViewRun::View *makeView(QWidget *parent)
{
    return new View(parent);
}

inline bool readerApplicationRuns(const ViewRun::Board &board)
{
    return board.runningApplication() != 0;
}

// Measurements the board runs outside its reader applications: the last such command's start flag.
inline std::function<bool(const ViewRun::Board &)> measurementRuns(uint8_t command)
{
    return [command](const ViewRun::Board &board) {
        const auto frames = hostFrames(board, command);
        return !frames.empty() && frames.back().size() > 3 && frames.back()[3] != 0;
    };
}

// The start command the worker waits for before it reports the run started.
inline std::function<bool(const ViewRun::Board &)> sentOnce(uint8_t command)
{
    return [command](const ViewRun::Board &board) { return !hostFrames(board, command).empty(); };
}

inline std::function<void(ViewRun::Board &)> inject(uint8_t event, std::vector<uint8_t> payload)
{
    return [event, payload](ViewRun::Board &board) { board.injectEvent(event, payload); };
}

inline ViewRun gpioRun()
{
    // The pins' record goes out at the start and once more in the first pass.
    ViewRun run{makeView<kvo::ui::GpioWidget>,
                "startButton",
                "stopButton",
                readerApplicationRuns,
                [](const ViewRun::Board &board) { return hostFrames(board, GPIO_CONFIG).size() >= 2; },
                inject(0xE9, {0, 1, 0, 0, 0, 0, 0}),
                READER_APPLICATION};
    run.configCommand = GPIO_CONFIG;
    return run;
}

// A reader application's view with the usual buttons; its corrupt event is one of the application's
// events with a length it refuses.
inline ViewRun readerRun(std::function<ViewRun::View *(QWidget *)> make, uint8_t event,
                         std::vector<uint8_t> payload)
{
    return ViewRun{std::move(make),
                   "startButton",
                   "stopButton",
                   readerApplicationRuns,
                   sentOnce(READER_APPLICATION),
                   inject(event, std::move(payload)),
                   READER_APPLICATION};
}

using Rows = std::vector<std::pair<const char *, ViewRun>>;

// The eight views with a Start and a Stop button of their own.
inline Rows stopButtonViews()
{
    // The card emulation starts only with a listen phase in the loop.
    ViewRun hce = readerRun(makeView<kvo::ui::HCEApplicationWidget>, 0xE3, {1, 3});
    hce.prepare = [](kvo::model::KvoConfig &project) {
        project.appConfigPolling()->listening = true;
        project.appConfigPolling()->listenTypeA = true;
    };
    ViewRun emvco = readerRun(makeView<kvo::ui::EmvcoWidget>, 0xE7, {1, 2, 3, 0, 1, 0, 4}); // one byte short
    emvco.logClearsStatus = true;
    return {
        {"GPIO", gpioRun()},
        // HCE notification of two bytes where one is due.
        {"Discovery", readerRun(makeView<kvo::ui::DiscoveryWidget>, 0xE3, {1, 2})},
        {"EMVCo", emvco},
        // Log line shorter than its stamp.
        {"FeliCa", readerRun(makeView<kvo::ui::FeliCaWidget>, 0xF0, {0, 1})},
        // Write status without its 16-bit code.
        {"NDEF", readerRun(makeView<kvo::ui::NDEFWidget>, 0xEF, {2, 0})},
        {"HCE", hce},
        // Sweep data without a single sample.
        {"Q-factor", ViewRun{makeView<kvo::ui::QMeasurementWidget>, "btnQMeasurementStart",
                             "btnQMeasurementStop", measurementRuns(Q_FACTOR), sentOnce(Q_FACTOR),
                             inject(0xEB, {0, 1, 2, 3, 4, 5, 6, 7}), Q_FACTOR}},
        // RSSI sample one byte short.
        {"RSSI", ViewRun{makeView<kvo::ui::RssiMeasurementWidget>, "btnStartDdpcEval", "btnStopDdpcEval",
                         measurementRuns(SWITCHING_POINT), sentOnce(SWITCHING_POINT),
                         inject(0xED, {0x01, 0x2C, 0x00, 0xC8, 0x03, 0xE8}), SWITCHING_POINT}},
    };
}

// All ten: those above, the debug view, whose one button switches the RF output on and off, and
// the signal-detector view, whose run is one measurement and which the window stops.
inline Rows allViews()
{
    Rows rows = stopButtonViews();
    // The RF debug application has no events of its own: an overcurrent report ends its run.
    rows.emplace_back("Debug",
                      ViewRun{makeView<kvo::ui::DebugWidget>, "btnCW", "btnCW", measurementRuns(RF_TEST_WAVE),
                              sentOnce(RF_TEST_WAVE),
                              [](ViewRun::Board &board) { board.injectSystemStatus(2); }, RF_TEST_WAVE});
    rows.emplace_back("Signal detector", ViewRun{makeView<kvo::ui::SigDetMeasurementWidget>, "typeA106Button",
                                                 nullptr, sentOnce(SIGDET_MEASUREMENT),
                                                 sentOnce(SIGDET_MEASUREMENT), nullptr, SIGDET_MEASUREMENT});
    return rows;
}

inline ViewRun rowNamed(std::string_view name)
{
    for (const auto &[rowName, run] : allViews()) {
        if (name == rowName)
            return run;
    }
    return {};
}

// One row per view, in a table whose only column is "run".
inline void addRows(const Rows &rows)
{
    QTest::addColumn<ViewRun>("run");
    for (const auto &[name, run] : rows)
        QTest::newRow(name) << run;
}

} // namespace viewruns

// One row's view alone in a window, bound to a fresh default project, with a fresh virtual board
// plugged and stored as the board's port. A test class derives from it and calls setUpBench from
// initTestCase, plugBoard from init and tearDownBench from cleanup.
class ViewRunBench
{
protected:
    [[nodiscard]] bool setUpBench()
    {
        m_fixture.setWindowSize({900, 640});
        return m_fixture.setUp();
    }
    // Fresh for each row: a row's preparation stays its own, and no earlier launch left a port
    // pair for the view's start to find.
    [[nodiscard]] bool plugBoard() { return m_fixture.reloadProject() && m_fixture.replug(); }
    void tearDownBench() { m_fixture.tearDown(); }

    void open(const ViewRun &run)
    {
        m_run = run;
        if (run.prepare)
            run.prepare(project());
        QMainWindow &window = m_fixture.newWindow();
        m_view = run.make(&window);
        window.setCentralWidget(m_view);
        m_view->setConfig(&project());
        window.show();
    }
    [[nodiscard]] bool startAndWaitRunning()
    {
        m_run.start(m_view);
        return QTest::qWaitFor([this] { return m_run.shownStarted(m_view); }, RUN_TIMEOUT_MS);
    }
    [[nodiscard]] bool waitIdle(int timeoutMs = RUN_TIMEOUT_MS)
    {
        return QTest::qWaitFor([this] { return m_run.idle(m_view); }, timeoutMs);
    }
    // Waits, without handling any event here, until the run's worker has ended: what it reported
    // is queued and not yet seen.
    [[nodiscard]] bool waitWorkerEnded()
    {
        const kvo::apps::HipMeasurement *app = m_view->application();
        QElapsedTimer timer;
        timer.start();
        while (app && !app->isFinished() && timer.elapsed() < RUN_TIMEOUT_MS)
            QThread::msleep(5);
        return app && app->isFinished();
    }

    ViewRun::Board &board() { return m_fixture.board(); }
    kvo::model::KvoConfig &project() { return m_fixture.project(); }
    QString status() const { return m_fixture.status(); }
    // Every status-bar text since the view was made, in order.
    const QStringList &statusTexts() const { return m_fixture.statusTexts(); }

    ViewFixture m_fixture;
    kvo::ui::KvoWidget *m_view = nullptr; // owned by the fixture's window
    ViewRun m_run;
};

#pragma once

#include "model/IKvoCommandExecutor.h"
#include "model/KvoCommand.h"
#include "ui/console/ConsoleBuffer.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class QScrollBar;
class QStatusBar;

namespace kvo::apps {
class HipMeasurement;
}

namespace kvo::model {
class KvoConfig;
}

namespace kvo::ui {

class ConsoleView;

// The base of the module views that take the whole configuration or run board applications:
// the run of a board application, the firmware question, the command bridge from application
// workers and a console buffer. GUI thread, except where a function says otherwise.
//
// The base owns a run: it keeps the application, connects its start, end, abort and firmware
// question, starts it, stops it, holds the run's wait cursor and deletes the application once
// control is back in the event loop. A view supplies what differs: which application it makes
// (makeApplication, then launch), what its controls do when the run starts and ends
// (onRunStarted, onRunEnded) and what its own Stop does before the base's (stopApp).
class KvoWidget : public QWidget, public kvo::model::commands::IKvoCommandExecutor
{
    Q_OBJECT
public:
    // name is the view's display name. The status bar is the main window's: the one named
    // "statusBar" below parent or, failing that, below one of parent's ancestors.
    KvoWidget(QWidget *parent, const QString &name);
    // Removes the temporary DAT file this view wrote; commands still queued end with a broken promise.
    ~KvoWidget() override;

    // The main window's status bar; null when the view has none, or it is gone.
    QStatusBar *statusBar() const;
    const QString &name() const { return m_name; }

    // Keeps config and, when it is not null, hands it to onSetConfig (also when it is the same
    // configuration again).
    void setConfig(kvo::model::KvoConfig *config);
    // Null before the first setConfig and once that configuration has been destroyed.
    kvo::model::KvoConfig *config() const;

    // The DAT file named on the command line, which applications send instead of exporting the
    // current configuration; empty when none was named. Set once at start-up, before any view.
    static QString forcedExternalDatFile();
    static void setForcedExternalDatFile(const QString &file);

public: // the run of a board application
    // Before an application is created: commits a value still being typed, finds the configured
    // port, writes the DAT file (unless one is forced), stores both in the Cache and shows the
    // wait cursor. False when the start is abandoned; the user has been told why, and nothing was
    // stored or shown.
    [[nodiscard]] bool prepareAppLaunch();
    // True when a run starts, false once it has finished: status message, the wait cursor and the
    // running view in AppModel. False also processes the pending events once.
    void showMeasurementsRunning(bool running);
    // From launch() until the end of that run has been handled (stopping included).
    [[nodiscard]] bool isRunning() const { return m_run != Run::Idle; }
    // The application of the current run; null between runs.
    [[nodiscard]] kvo::apps::HipMeasurement *application() const { return m_app.get(); }

public: // overridden by the views that have them
    // Shows or hides the rows of the high bit rates.
    virtual void setHbrVisibility(bool visible);
    // Any thread. Queues the command for onCommand on the GUI thread and returns its future at once.
    std::future<unsigned short> execute(std::unique_ptr<kvo::model::commands::KvoCommand> command) override;

public: // console buffer: UTF-8 lines joined by line feeds
    // The buffer itself; only while holding consoleLocker(), which the helpers below take
    // themselves, so none of them may be called while holding it.
    std::string &consoleText() { return m_console.text(); }
    QMutex &consoleLocker() { return m_console.mutex(); }
    // Any thread. Replaces the buffer, or appends text as a new line.
    void setConsoleText(const std::string &text, bool append);
    // Any thread. Appends message as a new line, then drops the oldest lines until at most
    // maxRows line feeds are left.
    void appendToConsoleMessage(const QString &message, unsigned int maxRows);
    // maxRows for a console's line limit from a project file, kept to what a console can hold.
    [[nodiscard]] static unsigned int consoleRowLimit(int maxLines);
    // Any thread. Shows the buffer in console, which takes only what changed since its last
    // look. With a scroll bar, it keeps its value, or moves to the end when scrollToEnd is set.
    void updateTextOutput(QScrollBar *scrollBar, ConsoleView *console, bool scrollToEnd);

public slots:
    // Stops the running application, once per run: shows the wait cursor, processes the pending
    // events once so that it shows, then waits in the application's abort() (at most its time-out).
    // Whatever those events bring (the run's end, a second Stop) is taken into account. Views
    // that override it change their own controls first and then call this.
    virtual void stopApp();
    // The firmware question of the application frame, connected directly: asks the user and sets
    // doUpgrade to true exactly when they agree.
    void checkUserFWUpgrade(bool &doUpgrade);
    // Handles the queued commands in order of arrival; posted by execute.
    void processCommand();
    // The run has started (the application's measurementStarted): onRunStarted(), unless the run
    // is being stopped already.
    void appStarted();
    // The run has ended, normally or not (the application's measurementFinished): the application
    // is released, showMeasurementsRunning(false), then onRunEnded().
    void appDone();

protected slots:
    // Connected to the application's aborted(): the wait cursor goes, then the text is shown.
    void appAborted(const QString &msg);

protected: // the view's part of a run
    // The application of a new run, made with args; null when it cannot be made, after the reason
    // has been shown and the launch's wait cursor has gone.
    template <typename App, typename... Args> std::unique_ptr<App> makeApplication(Args &&...args)
    {
        try {
            return std::make_unique<App>(std::forward<Args>(args)...);
        } catch (const std::exception &e) {
            refuseApplication(e);
            return nullptr;
        }
    }
    // Runs app, which replaces the application of any earlier run: connects its start, end and
    // abort (queued, also when abort() reports from the GUI thread) and its firmware question
    // (direct), records the view as the running one and starts the thread.
    void launch(std::unique_ptr<kvo::apps::HipMeasurement> app);
    // The current run's application as the view made it; null between runs.
    template <typename App> [[nodiscard]] App *application() const { return static_cast<App *>(m_app.get()); }
    // A start given up after prepareAppLaunch() succeeded: the launch's wait cursor goes.
    void abandonLaunch() { setWaitCursor(false); }
    // Calls measure, which holds this thread until the measurement's end (not a run of the view's,
    // and not the running one), with measurement's abort text and firmware question answered
    // here; then the launch's wait cursor goes. False when the view went away meanwhile, its
    // window closed from one of those boxes: the caller then touches nothing of it.
    [[nodiscard]] bool measureHere(kvo::apps::HipMeasurement &measurement,
                                   const std::function<void()> &measure);
    // What the view's controls do when its run has started. The base shows "%1 started" for
    // 2000 ms and takes the wait cursor away; views that override call it or do both themselves.
    virtual void onRunStarted();
    // What the view's controls do once its run has ended; the base has done its part.
    virtual void onRunEnded();
    // The view's one wait cursor: one push while it is on, its pop when it goes off.
    void setWaitCursor(bool on);

protected:
    // Binds the view's controls to a new current configuration; never called with null.
    virtual void onSetConfig(kvo::model::KvoConfig *config);
    // Handles one command and sets its result. The base only logs that it was not handled, so
    // its future reports a broken promise.
    virtual void onCommand(const kvo::model::commands::KvoCommand *command);

    // Writes the configuration as the DAT file in this process's private temporary folder and
    // returns that folder; empty, after telling the user why, on failure.
    QString exportDatFileFromConfig();

    // The first lines of a run's console: the time, and the port and DAT file prepareAppLaunch()
    // stored in the Cache.
    [[nodiscard]] static QString consoleHeader();

private:
    enum class Run { Idle, Starting, Running, Stopping };

    std::unique_ptr<kvo::model::commands::KvoCommand> takeCommand();
    void refuseApplication(const std::exception &reason);
    // Disconnects the run's application and deletes it once control is back in the event loop and
    // its thread has ended; a worker abort() gave up on is not waited for here.
    void releaseApplication();
    // Stops the run now, for the destructor: nothing of it reaches this view any more.
    void endRunNow();

    QPointer<QStatusBar> m_statusBar; // the main window's; may go before the view
    QString m_name;
    ConsoleBuffer m_console;
    QPointer<kvo::model::KvoConfig> m_config;                                 // not owned
    std::mutex m_commandMutex;                                                // guards m_commands
    std::deque<std::unique_ptr<kvo::model::commands::KvoCommand>> m_commands; // oldest first
    bool m_handlingCommands = false; // processCommand is draining the queue
    QString m_temporaryDatFile;      // the DAT file this view wrote last; empty when none

    std::unique_ptr<kvo::apps::HipMeasurement> m_app; // the current run's
    Run m_run = Run::Idle;
    quint64 m_runId = 0;       // counts the launches; reports of an earlier run are dropped
    bool m_waitCursor = false; // this view's override cursor is pushed
    // Applications of ended runs until their deletion, which waits for their workers to end:
    // one that abort() gave up on lives on until then.
    QList<QPointer<kvo::apps::HipMeasurement>> m_retired;
};

} // namespace kvo::ui

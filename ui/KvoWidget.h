#pragma once

#include "model/IKvoCommandExecutor.h"
#include "model/KvoCommand.h"

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>

class QScrollBar;
class QStatusBar;
class QTextEdit;

namespace kvo::model {
class KvoConfig;
}

namespace kvo::ui {

// The base of the module views that take the whole configuration or run board applications:
// launch preparation, the firmware question, the command bridge from application workers and a
// console buffer. GUI thread, except where a function says otherwise.
class KvoWidget : public QWidget, public kvo::model::commands::IKvoCommandExecutor
{
    Q_OBJECT
public:
    // name is the view's display name. The status bar is the main window's: the one named
    // "statusBar" below parent or, failing that, below one of parent's ancestors.
    KvoWidget(QWidget *parent, const QString &name);
    // Removes the temporary DAT file this view wrote; commands still queued end with a broken promise.
    ~KvoWidget() override;

    QStatusBar *statusBar() { return m_statusBar; }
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
    // Before an application is created: finds the configured port, writes the DAT file (unless
    // one is forced), stores both in the Cache and pushes a wait cursor. False when the start is
    // abandoned; the user has been told why, and nothing was stored or pushed.
    [[nodiscard]] bool prepareAppLaunch();
    // True just before the application's thread starts, false once it has finished: status
    // message, cursors and the running view in AppModel.
    void showMeasurementsRunning(bool running);

public: // overridden by the views that have them
    // Shows or hides the rows of the high bit rates.
    virtual void setHbrVisibility(bool visible);
    // Any thread. Queues the command for onCommand on the GUI thread and returns its future at once.
    std::future<unsigned short> execute(std::unique_ptr<kvo::model::commands::KvoCommand> command) override;

public: // console buffer: UTF-8 lines joined by line feeds
    // The buffer itself; only while holding consoleLocker(), which the helpers below take
    // themselves, so none of them may be called while holding it.
    std::string &consoleText()
    {
        m_consoleLineFeedsKnown = false; // the caller may change it
        return m_consoleText;
    }
    QMutex &consoleLocker() { return m_consoleMutex; }
    // Any thread. Replaces the buffer, or appends text as a new line.
    void setConsoleText(const std::string &text, bool append);
    // Any thread. Appends message as a new line, then drops the oldest lines until at most
    // maxRows line feeds are left.
    void appendToConsoleMessage(const QString &message, unsigned int maxRows);
    // maxRows for a console's line limit from a project file, kept to what a console can hold.
    [[nodiscard]] static unsigned int consoleRowLimit(int maxLines);
    // Shows the buffer in textEdit. With a scroll bar, it keeps its value, or moves to the end
    // when scrollToEnd is set.
    void updateTextOutput(QScrollBar *scrollBar, QTextEdit *textEdit, bool scrollToEnd);

public slots:
    // Stops the view's running application.
    virtual void stopApp();
    // The firmware question of the application frame, connected directly: asks the user and sets
    // doUpgrade to true exactly when they agree.
    void checkUserFWUpgrade(bool &doUpgrade);
    // Handles the queued commands in order of arrival; posted by execute.
    void processCommand();

protected slots:
    // Connected to the application's aborted(): shows why the run ended.
    void appAborted(const QString &msg);

protected:
    // Binds the view's controls to a new current configuration; never called with null.
    virtual void onSetConfig(kvo::model::KvoConfig *config);
    // Handles one command and sets its result. The base only logs that it was not handled, so
    // its future reports a broken promise.
    virtual void onCommand(const kvo::model::commands::KvoCommand *command);

    // Writes the configuration as the DAT file in this process's private temporary folder and
    // returns that folder; empty, after telling the user why, on failure.
    QString exportDatFileFromConfig();

    // Pops every override cursor: the wait cursors of a start, a stop or a pending command.
    static void restoreAllOverrideCursors();
    // The first lines of a run's console: the time, and the port and DAT file prepareAppLaunch()
    // stored in the Cache.
    [[nodiscard]] static QString consoleHeader();

private:
    std::unique_ptr<kvo::model::commands::KvoCommand> takeCommand();

    QStatusBar *m_statusBar = nullptr; // not owned
    QString m_name;
    std::string m_consoleText; // guarded by m_consoleMutex, as are the two below
    // The line feeds in m_consoleText, so an append does not count the whole buffer again.
    std::size_t m_consoleLineFeeds = 0;
    bool m_consoleLineFeedsKnown = true;
    QPointer<kvo::model::KvoConfig> m_config; // not owned
    QMutex m_consoleMutex;
    std::mutex m_commandMutex; // guards m_commands
    std::deque<std::unique_ptr<kvo::model::commands::KvoCommand>> m_commands; // oldest first
    bool m_handlingCommands = false; // processCommand is draining the queue
    QString m_temporaryDatFile; // the DAT file this view wrote last; empty when none
};

} // namespace kvo::ui

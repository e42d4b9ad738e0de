#pragma once

#include <QCoreApplication>
#include <QString>

class QDockWidget;
class QListView;
class QStatusBar;
class QTime;
class QWidget;

namespace kvo::ui {

class LogModel;

// The window's host-interface log: the board-link lines, listed in the log dock while the dock is
// shown and, with the command line's "enable-hip-log", written to the debug output; and what its
// copy and clear buttons do. GUI thread only.
class HostLog
{
    Q_DECLARE_TR_FUNCTIONS(kvo::ui::MainWindow)
public:
    // The log's model goes into the dock's list; the status bar tells what the buttons did.
    HostLog(QDockWidget &dock, QListView &list, QStatusBar &statusBar, bool debugOutput);

    // A line of the board link; one that is not listed (a burst pushed it past what the list
    // keeps) only goes to the debug output.
    void add(const QTime &time, const QString &source, const QString &data, unsigned long long count,
             bool listed);
    void copyToClipboard();
    // After the user's yes; parent is the question's.
    void clear(QWidget *parent);
    // How many lines the list keeps.
    [[nodiscard]] int capacity() const;

private:
    QDockWidget &m_dock;
    QStatusBar &m_statusBar;
    LogModel *m_model; // owned by the list
    bool m_debugOutput;
};

} // namespace kvo::ui

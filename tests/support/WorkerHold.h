#pragma once

#include "support/ThreadHold.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>
#include <QThread>

// Keeps a board application's worker where it writes a given line to the log, as a busy machine
// can keep a thread anywhere, until the test releases it: a stop then outlasts abort()'s limit, or
// the board goes away at that very point of a run. Only the first thread other than the GUI
// thread that writes the line while the hold lives is held, and at most a minute, so no test
// hangs in it. One hold at a time; it turns on the debug lines of the program's own categories.
class WorkerHold
{
public:
    explicit WorkerHold(const QString &line)
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kvo.*.debug=true"));
        State &s = state();
        s.hold.arm([&s, &line] { s.line = line; });
    }
    ~WorkerHold()
    {
        state().hold.end();
        QLoggingCategory::setFilterRules(QString());
    }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

    // True once a worker is held, false when none was within timeoutMs.
    [[nodiscard]] bool waitHeld(int timeoutMs) { return state().hold.waitHeld(timeoutMs); }
    [[nodiscard]] bool holding() const { return state().hold.holding(); }
    // Lets the held worker go on; a later writer of the line is not held.
    void release() { state().hold.release(); }

private:
    // Lives as long as the program: a worker may write to the log after its hold has gone.
    struct State
    {
        ThreadHold hold;
        QString line; // guarded by the hold
        QtMessageHandler previous = nullptr;
    };

    static State &state()
    {
        static State s;
        static const bool installed = (s.previous = qInstallMessageHandler(&WorkerHold::handle), true);
        Q_UNUSED(installed);
        return s;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        State &s = state();
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            s.hold.holdHere([&s, &message] { return message.contains(s.line); });
        if (s.previous)
            s.previous(type, context, message);
    }
};

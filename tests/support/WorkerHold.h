#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <QWaitCondition>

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
        const QMutexLocker lock(&s.mutex);
        s.line = line;
        s.armed = true;
        s.holding = false;
        s.released = false;
    }
    ~WorkerHold()
    {
        State &s = state();
        {
            QMutexLocker lock(&s.mutex);
            s.armed = false;
            s.released = true;
            s.changed.wakeAll();
            while (s.holding) // the worker leaves before the hold is gone
                s.changed.wait(&s.mutex);
        }
        QLoggingCategory::setFilterRules(QString());
    }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

    // True once a worker is held, false when none was within timeoutMs.
    [[nodiscard]] bool waitHeld(int timeoutMs)
    {
        State &s = state();
        const QDeadlineTimer deadline(timeoutMs);
        QMutexLocker lock(&s.mutex);
        while (!s.holding) {
            if (!s.changed.wait(&s.mutex, deadline))
                return false;
        }
        return true;
    }
    [[nodiscard]] bool holding() const
    {
        State &s = state();
        const QMutexLocker lock(&s.mutex);
        return s.holding;
    }
    // Lets the held worker go on; a later writer of the line is not held.
    void release()
    {
        State &s = state();
        const QMutexLocker lock(&s.mutex);
        s.released = true;
        s.changed.wakeAll();
    }

private:
    // Lives as long as the program: a worker may write to the log after its hold has gone.
    struct State
    {
        QMutex mutex; // guards the rest
        QWaitCondition changed;
        QString line;
        bool armed = false; // a hold lives and has not held a worker yet
        bool holding = false;
        bool released = false;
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
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            QMutexLocker lock(&s.mutex);
            if (s.armed && message.contains(s.line)) {
                s.armed = false;
                s.holding = true;
                s.changed.wakeAll();
                const QDeadlineTimer limit(60000);
                while (!s.released && !limit.hasExpired())
                    s.changed.wait(&s.mutex, limit);
                s.holding = false;
                s.changed.wakeAll();
            }
        }
        if (s.previous)
            s.previous(type, context, message);
    }
};

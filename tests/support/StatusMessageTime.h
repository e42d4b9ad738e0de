#pragma once

#include "support/RunTimeout.h"

#include <QEvent>
#include <QObject>
#include <QSignalSpy>
#include <QStatusBar>
#include <QString>
#include <QTimer>

// Waits until the status bar's message goes and tells how it went: an empty text when it stayed
// for timeMs and then went, else what happened instead. QStatusBar times a message with a timer
// of its own, a child QTimer, so the message's time is read from that timer and its going is
// tied to that timer's event: no clock is raced, which a busy machine stretches and a coarse
// timer undercuts by up to 5 %.
[[nodiscard]] inline QString messageGoesAfter(QStatusBar *bar, int timeMs)
{
    // Sees the timer's event before the timer does: the status bar deletes its timer from the
    // timeout, so a later receiver of the signal hears nothing.
    class TimerEvents : public QObject
    {
    public:
        bool eventFilter(QObject *, QEvent *event) override
        {
            fired = fired || event->type() == QEvent::Timer;
            return false;
        }
        bool fired = false;
    };

    const QString message = bar->currentMessage();
    if (message.isEmpty())
        return QStringLiteral("no message is shown");
    QList<QTimer *> running;
    for (QTimer *child : bar->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
        if (child->isActive())
            running.append(child);
    }
    if (running.size() != 1)
        return QStringLiteral("\"%1\" has %2 timers running").arg(message).arg(running.size());
    QTimer *timer = running.first();
    if (timer->interval() != timeMs)
        return QStringLiteral("\"%1\" stays %2 ms").arg(message).arg(timer->interval());
    TimerEvents events;
    timer->installEventFilter(&events);
    QSignalSpy changed(bar, &QStatusBar::messageChanged);
    if (!changed.wait(RUN_TIMEOUT_MS))
        return QStringLiteral("\"%1\" stays").arg(message);
    const QString next = changed.first().first().toString();
    if (!events.fired)
        return QStringLiteral("\"%1\" went before its time, for \"%2\"").arg(message, next);
    if (!next.isEmpty())
        return QStringLiteral("\"%1\" was followed by \"%2\"").arg(message, next);
    return {};
}

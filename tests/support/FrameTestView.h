#pragma once

#include "apps/HipMeasurement.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <functional>

// Stands in for a view while there is no view base: it connects a board application as a view
// does (the run's signals queued to the GUI thread, the firmware question directly), answers the
// question and records how each run went, in order: "started", "aborted", "finished".
class FrameTestView : public QObject
{
public:
    void attach(kvo::apps::HipMeasurement &app)
    {
        connect(&app, &kvo::apps::HipMeasurement::measurementStarted, this,
                [this] { log.append(QStringLiteral("started")); });
        connect(&app, &kvo::apps::HipMeasurement::aborted, this, [this](const QString &text) {
            log.append(QStringLiteral("aborted"));
            abortTexts.append(text);
        });
        connect(&app, &kvo::apps::HipMeasurement::measurementFinished, this,
                [this] { log.append(QStringLiteral("finished")); });
        connect(
            &app, &kvo::apps::HipUpgradable::checkUserFWUpgrade, this,
            [this](bool &doUpgrade) {
                ++questions;
                if (whileAsking)
                    whileAsking();
                doUpgrade = upgradeAnswer;
            },
            Qt::DirectConnection);
    }

    [[nodiscard]] int count(const QString &entry) const { return int(log.count(entry)); }
    // Starts the attached app; true once it runs, false when its run ended first or timeoutMs passed.
    [[nodiscard]] bool startAndWaitRunning(kvo::apps::HipMeasurement &app, int timeoutMs)
    {
        app.start();
        return waitStarted(timeoutMs);
    }
    // Waits for the end of the attached app's run and for everything it sent here.
    [[nodiscard]] bool waitEnded(kvo::apps::HipMeasurement &app, int timeoutMs)
    {
        if (!QTest::qWaitFor([this] { return finished(); }, timeoutMs) || !app.wait(timeoutMs))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }
    [[nodiscard]] bool finished() const { return log.contains(QStringLiteral("finished")); }

    // After the application's start(): true once its run has started, false when it ended first
    // or the time ran out.
    [[nodiscard]] bool waitStarted(int timeoutMs)
    {
        return QTest::qWaitFor([this] { return log.contains(QStringLiteral("started")) || finished(); },
                               timeoutMs) &&
               !finished();
    }

    bool upgradeAnswer = false;        // the user's answer to the firmware question
    std::function<void()> whileAsking; // runs while the question is shown, as a dialog's loop would
    int questions = 0;
    QStringList log;
    QStringList abortTexts;
};

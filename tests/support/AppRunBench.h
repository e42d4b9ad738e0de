#pragma once

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "apps/HipMeasurement.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/SystemConfig.h"
#include "model/BoardIdent.h"

#include "support/FrameTestView.h"
#include "support/PluggedBoard.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

// A board application's run against a virtual board plugged in this process, set up as the view
// base would before a start: a DAT file and the port pair in the cache, with the system and
// polling records. The view stand-in records how the run went.
class AppRunBench
{
public:
    // Generous: reading the firmware image alone takes seconds in a sanitized build on a busy machine.
    static constexpr int RUN_TIMEOUT_MS = 30000;

    // GUI thread, once per test program: the board identity lives on the GUI thread.
    static void initOnce() { kvo::model::BoardIdent::instance(); }

    // A fresh board and cache; false when either cannot be made.
    [[nodiscard]] bool setUp()
    {
        if (!m_dir.isValid())
            return false;
        const QString datPath = m_dir.filePath(QStringLiteral("NSC_RF_CONFIG.dat"));
        QFile dat(datPath);
        if (!dat.open(QIODevice::WriteOnly) || dat.write(QByteArray(64, char(0x29))) != 64)
            return false;
        dat.close();
        m_plugged = std::make_unique<PluggedBoard>();
        if (!m_plugged->plug())
            return false;
        kvo::apps::Cache &cache = *kvo::apps::Cache::instance();
        cache.clear();
        cache.set(std::pair<QString, QString>(m_plugged->portName(), QString()));
        cache.set(kvo::hip::RfConfiguration{datPath});
        cache.set(kvo::hip::SystemConfig{1, 3300, 0, 5000000});
        // Polling A and B, as the default project does: the board finds the tags of those only.
        kvo::hip::PollingConfiguration polling;
        polling.pollEnabled = polling.pollTypeA = polling.pollTypeB = 1;
        cache.set(polling);
        view = std::make_unique<FrameTestView>();
        return true;
    }

    kvo::vboard::VirtualBoard &board() { return m_plugged->board(); }

    // Starts app with the view attached and waits until it runs; false when it ended instead.
    [[nodiscard]] bool startAndWaitRunning(kvo::apps::HipMeasurement &app)
    {
        view->attach(app);
        app.start();
        return QTest::qWaitFor([this] { return view->log.contains(QStringLiteral("started")) || view->finished(); },
                               RUN_TIMEOUT_MS) &&
               !view->finished();
    }

    // Waits for the run's end and for everything it sent the view.
    [[nodiscard]] bool waitEnded(kvo::apps::HipMeasurement &app)
    {
        if (!QTest::qWaitFor([this] { return view->finished(); }, RUN_TIMEOUT_MS) || !app.wait(RUN_TIMEOUT_MS))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

    static QString abortText(kvo::apps::HipAbortStatus status,
                             kvo::hip::StatusCode code = kvo::hip::StatusCode::gui(kvo::hip::SUCCESS))
    {
        return QString::fromUtf8(kvo::apps::HipAbortException(status, code, QString()).what());
    }

    std::unique_ptr<FrameTestView> view;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PluggedBoard> m_plugged;
};

#pragma once

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/StatusCode.h"
#include "hip/SystemConfig.h"
#include "model/BoardIdent.h"

#include "support/BoardTranscript.h"
#include "support/FrameTestView.h"
#include "support/PluggedBoard.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A virtual board plugged for each case, and the cache filled as the view base fills it before a
// start: what the tests of one board application share.
class BoardAppFixture
{
public:
    // Generous: reading the firmware image alone takes seconds in a sanitized build on a busy machine.
    static constexpr int RUN_TIMEOUT_MS = 30000;
    static constexpr uint8_t START_STOP = 0x9C;

    [[nodiscard]] bool setUpOnce()
    {
        isolateSettings();
        kvo::model::BoardIdent::instance(); // made on the GUI thread, as the main window does
        if (!m_dir.isValid())
            return false;
        m_datPath = m_dir.filePath(QStringLiteral("NSC_RF_CONFIG.dat"));
        QFile dat(m_datPath);
        if (!dat.open(QIODevice::WriteOnly))
            return false;
        QByteArray content(64, '\0');
        content[0] = char(0x29);
        return dat.write(content) == content.size();
    }

    [[nodiscard]] bool plug(const kvo::vboard::BoardOptions &options = {})
    {
        m_plugged = std::make_unique<PluggedBoard>();
        if (!m_plugged->plug(options))
            return false;
        kvo::apps::Cache &cache = *kvo::apps::Cache::instance();
        cache.clear();
        cache.set(std::pair<QString, QString>(m_plugged->portName(), QString()));
        cache.set(kvo::hip::RfConfiguration{m_datPath});
        cache.set(kvo::hip::SystemConfig{1, 3300, 0, 5000000});
        cache.set(kvo::hip::PollingConfiguration{});
        return true;
    }

    void unplug() { m_plugged.reset(); }

    kvo::vboard::VirtualBoard &board() { return m_plugged->board(); }

    [[nodiscard]] static bool waitStarted(FrameTestView &view)
    {
        return QTest::qWaitFor([&view] { return view.log.contains(QStringLiteral("started")) || view.finished(); },
                               RUN_TIMEOUT_MS) &&
               !view.finished();
    }

    // Waits for the run's end and for everything it sent the view.
    [[nodiscard]] static bool waitEnded(FrameTestView &view, QThread &app)
    {
        if (!QTest::qWaitFor([&view] { return view.finished(); }, RUN_TIMEOUT_MS) || !app.wait(RUN_TIMEOUT_MS))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

    static QString text(kvo::apps::HipAbortStatus status,
                        kvo::hip::StatusCode code = kvo::hip::StatusCode::gui(kvo::hip::SUCCESS),
                        const QString &detail = {})
    {
        return QString::fromUtf8(kvo::apps::HipAbortException(status, code, detail).what());
    }

    // Whether the board was told to stop its application (0x9C with application 0).
    bool stopSent()
    {
        for (const std::vector<uint8_t> &frame : hostFrames(board(), START_STOP)) {
            if (frame.size() > 3 && frame[3] == 0)
                return true;
        }
        return false;
    }

private:
    QTemporaryDir m_dir;
    QString m_datPath;
    std::unique_ptr<PluggedBoard> m_plugged;
};

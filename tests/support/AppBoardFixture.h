#pragma once

#include "apps/Cache.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/SystemConfig.h"
#include "model/BoardIdent.h"

#include "support/FrameTestView.h"
#include "support/PluggedBoard.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <utility>

// What a board application finds when its view starts it: a plugged virtual board, and the cache
// holding the port pair, the RF record of a small DAT file, and a system and a polling record.
class AppBoardFixture
{
public:
    // Generous: reading the firmware image alone takes seconds in a sanitized build on a busy machine.
    static constexpr int RUN_TIMEOUT_MS = 30000;

    // Once per test program, on the GUI thread. False when the DAT file cannot be written.
    [[nodiscard]] bool setUp()
    {
        isolateSettings();
        kvo::model::BoardIdent::instance(); // made on the GUI thread, as the main window does
        if (!m_dir.isValid())
            return false;
        QFile dat(datPath());
        if (!dat.open(QIODevice::WriteOnly))
            return false;
        QByteArray content(200, '\x11');
        content[0] = char(0x29); // the format version byte
        return dat.write(content) == content.size();
    }

    // Before each test: a fresh board and the cache as the view leaves it.
    [[nodiscard]] bool plug()
    {
        m_plugged = std::make_unique<PluggedBoard>();
        if (!m_plugged->plug())
            return false;
        kvo::apps::Cache &cache = *kvo::apps::Cache::instance();
        cache.clear();
        cache.set(std::pair<QString, QString>(m_plugged->portName(), QString()));
        cache.set(kvo::hip::RfConfiguration{datPath()});
        cache.set(kvo::hip::SystemConfig{1, 3300, 0, 5000000});
        cache.set(kvo::hip::PollingConfiguration{});
        return true;
    }
    void unplug() { m_plugged.reset(); }

    kvo::vboard::VirtualBoard &board() { return m_plugged->board(); }
    QString datPath() const { return m_dir.filePath(QStringLiteral("NSC_RF_CONFIG.dat")); }

    // Waits until the view has seen the run's end and the thread is gone, then delivers whatever
    // else the run sent the view.
    [[nodiscard]] static bool waitEnded(const FrameTestView &view, QThread &app)
    {
        if (!QTest::qWaitFor([&view] { return view.finished(); }, RUN_TIMEOUT_MS) ||
            !app.wait(RUN_TIMEOUT_MS))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PluggedBoard> m_plugged;
};

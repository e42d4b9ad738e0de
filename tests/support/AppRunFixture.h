#pragma once

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "hip/RfConfiguration.h"
#include "hip/StatusCode.h"
#include "hip/SystemConfig.h"
#include "model/BoardIdent.h"

#include "support/BoardTranscript.h"
#include "support/FrameTestView.h"
#include "support/PluggedBoard.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

// What a board application's test or benchmark needs around one run: a virtual board, the DAT
// file and records a view stores in the Cache before a start, and the view stand-in that records
// how each run went. GUI thread.
template <typename App> class AppRunFixture
{
public:
    // Generous: reading the firmware image alone takes seconds in a sanitized build on a busy machine.
    static constexpr int RUN_TIMEOUT_MS = 30000;

    // Plugs the board and fills the Cache; false, with the reason in error, when that fails.
    [[nodiscard]] bool setUp(const kvo::vboard::BoardOptions &options = {}, QString *error = nullptr)
    {
        kvo::model::BoardIdent::instance(); // made on the GUI thread, as the main window does
        std::string plugError;
        m_plugged = std::make_unique<PluggedBoard>();
        if (!m_dir.isValid() || !m_plugged->plug(options, &plugError)) {
            if (error)
                *error = QString::fromStdString(plugError);
            return false;
        }
        QFile dat(datPath());
        QByteArray content(300, '\0');
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 5);
        if (!dat.open(QIODevice::WriteOnly) || dat.write(content) != content.size())
            return false;
        kvo::apps::Cache &cache = *kvo::apps::Cache::instance();
        cache.clear();
        cache.set(std::pair<QString, QString>(m_plugged->portName(), QString()));
        cache.set(kvo::hip::RfConfiguration{datPath()});
        cache.set(kvo::hip::SystemConfig{1, 3300, 0, 5000000});
        return true;
    }
    // The application first: its worker calls into the board.
    void tearDown()
    {
        m_app.reset();
        m_view.reset();
        m_plugged.reset();
    }

    kvo::vboard::VirtualBoard &board() { return m_plugged->board(); }
    QString datPath() const { return m_dir.filePath(QStringLiteral("NSC_RF_CONFIG.dat")); }

    // A new application and view, the view attached; the previous ones go.
    template <typename... Args> App &make(Args &&...args)
    {
        m_app.reset();
        m_view = std::make_unique<FrameTestView>();
        m_app = std::make_unique<App>(std::forward<Args>(args)...);
        m_view->attach(*m_app);
        return *m_app;
    }
    App &app() { return *m_app; }
    FrameTestView &view() { return *m_view; }

    [[nodiscard]] bool startAndWaitRunning()
    {
        m_app->start();
        return QTest::qWaitFor([this] { return m_view->log.contains(QStringLiteral("started")) || m_view->finished(); },
                               RUN_TIMEOUT_MS) &&
               !m_view->finished();
    }
    // Waits for the run's end and for everything it sent the view.
    [[nodiscard]] bool waitEnded()
    {
        if (!QTest::qWaitFor([this] { return m_view->finished(); }, RUN_TIMEOUT_MS) || !m_app->wait(RUN_TIMEOUT_MS))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PluggedBoard> m_plugged;
    std::unique_ptr<FrameTestView> m_view;
    std::unique_ptr<App> m_app;
};

// The text of aborted() for that reason.
inline QString abortText(kvo::apps::HipAbortStatus status,
                         kvo::hip::StatusCode code = kvo::hip::StatusCode::gui(kvo::hip::SUCCESS),
                         const QString &detail = {})
{
    return QString::fromUtf8(kvo::apps::HipAbortException(status, code, detail).what());
}

// What a board status byte 0x22 (reader board, application) with the code says.
inline kvo::hip::StatusCode readerBoardStatus(uint16_t code)
{
    return kvo::hip::StatusCode{code, kvo::hip::StatusCodeComponent::APPL, kvo::hip::StatusCodeSystem::READER_EB};
}

// The host's commands with the RF upload's frames folded into one B0.
inline QList<uint8_t> foldedCommands(const kvo::vboard::VirtualBoard &board)
{
    QList<uint8_t> folded;
    for (const uint8_t id : hostCommands(board)) {
        if (!(id == 0xB0 && !folded.isEmpty() && folded.last() == 0xB0))
            folded.append(id);
    }
    return folded;
}

#pragma once

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "apps/HipMeasurement.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/StatusCode.h"
#include "hip/SystemConfig.h"
#include "model/BoardIdent.h"

#include "support/BoardTranscript.h"
#include "support/FrameTestView.h"
#include "support/PluggedBoard.h"
#include "support/RunTimeout.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a board application's test or benchmark needs around its runs: a virtual board plugged in
// this process, the Cache filled as the view base fills it before a start (the port pair, the RF
// record of a small DAT file, a system and a polling record), and the view stand-in that records
// how each run went. GUI thread.
class AppRunFixture
{
public:
    static constexpr uint8_t START_STOP = 0x9C;
    // Large enough that the RF upload takes several frames.
    static constexpr qsizetype DAT_BYTES = 300;

    AppRunFixture() = default;
    ~AppRunFixture() { tearDown(); }
    AppRunFixture(const AppRunFixture &) = delete;
    AppRunFixture &operator=(const AppRunFixture &) = delete;

    // A fresh board with these options, a fresh view stand-in and a fresh Cache with this polling
    // record (none: nullopt) and a DAT file of datBytes; false, with the reason in error(), when
    // the board or the file cannot be made.
    [[nodiscard]] bool
    setUp(const kvo::vboard::BoardOptions &options = {},
          const std::optional<kvo::hip::PollingConfiguration> &polling = kvo::hip::PollingConfiguration{},
          qsizetype datBytes = DAT_BYTES)
    {
        tearDown();
        kvo::model::BoardIdent::instance(); // made on the GUI thread, as the main window does
        if (!writeDat(datBytes))
            return false;
        std::string plugError;
        m_plugged = std::make_unique<PluggedBoard>();
        if (!m_plugged->plug(options, &plugError)) {
            m_error = QString::fromStdString(plugError);
            return false;
        }
        kvo::apps::Cache &cache = *kvo::apps::Cache::instance();
        cache.clear();
        cache.set(std::pair<QString, QString>(m_plugged->portName(), QString()));
        cache.set(kvo::hip::RfConfiguration{datPath()});
        cache.set(kvo::hip::SystemConfig{1, 3300, 0, 5000000});
        if (polling)
            cache.set(*polling);
        m_view = std::make_unique<FrameTestView>();
        return true;
    }
    // The application first: its worker calls into the board.
    void tearDown()
    {
        m_attached = nullptr;
        m_app.reset();
        m_view.reset();
        m_plugged.reset();
    }

    // Polling types A and B, as the default project has it: the board finds the tags of those only.
    static kvo::hip::PollingConfiguration pollingAB()
    {
        kvo::hip::PollingConfiguration polling;
        polling.pollEnabled = polling.pollTypeA = polling.pollTypeB = 1;
        return polling;
    }

    QString error() const { return m_error; }
    kvo::vboard::VirtualBoard &board() { return m_plugged->board(); }
    QString portName() const { return m_plugged->portName(); }
    QString datPath() const { return m_dir.filePath(QStringLiteral("NSC_RF_CONFIG.dat")); }

    // A new application kept here, attached to a new view stand-in; the previous ones go first.
    template <typename App, typename... Args> App &make(Args &&...args)
    {
        m_attached = nullptr;
        m_app.reset();
        auto app = std::make_unique<App>(std::forward<Args>(args)...);
        App &made = *app;
        m_app = std::move(app);
        attach(made);
        return made;
    }
    // An application the test keeps, attached to a new view stand-in.
    FrameTestView &attach(kvo::apps::HipMeasurement &app)
    {
        m_view = std::make_unique<FrameTestView>();
        m_view->attach(app);
        m_attached = &app;
        return *m_view;
    }
    FrameTestView &view() { return *m_view; }

    // Starts the attached application; true once it runs, false when its run ended first.
    [[nodiscard]] bool startAndWaitRunning()
    {
        return m_view->startAndWaitRunning(*m_attached, RUN_TIMEOUT_MS);
    }
    // Attaches app and starts it.
    [[nodiscard]] bool startAndWaitRunning(kvo::apps::HipMeasurement &app)
    {
        attach(app);
        return startAndWaitRunning();
    }
    // Waits for the end of the attached application's run and for everything it sent the view.
    [[nodiscard]] bool waitEnded() { return m_view->waitEnded(*m_attached, RUN_TIMEOUT_MS); }

    bool stopSent() { return applicationStopSent(board()); }

private:
    [[nodiscard]] bool writeDat(qsizetype size)
    {
        QFile dat(datPath());
        QByteArray content(size, '\0');
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7);
        content[0] = char(0x29); // the format version byte
        if (m_dir.isValid() && dat.open(QIODevice::WriteOnly) && dat.write(content) == content.size())
            return true;
        m_error = QStringLiteral("cannot write %1").arg(datPath());
        return false;
    }

    QTemporaryDir m_dir;
    QString m_error;
    std::unique_ptr<PluggedBoard> m_plugged;
    std::unique_ptr<FrameTestView> m_view;
    std::unique_ptr<kvo::apps::HipMeasurement> m_app; // when made here
    kvo::apps::HipMeasurement *m_attached = nullptr;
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
    return kvo::hip::StatusCode{code, kvo::hip::StatusCodeComponent::APPL,
                                kvo::hip::StatusCodeSystem::READER_EB};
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

#pragma once

#include "apps/HipApplication.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace kvo::model {
class FeliCaSettingsParam;
}

namespace kvo::apps {

// The board's FeliCa device test: writes the chosen test's configuration, starts the board's test
// and passes its log lines on. The board runs the test by itself; the view stops the run when a
// line says the test has ended.
class Felica : public HipApplication
{
    Q_OBJECT
public:
    // settings is the configuration's own object, read once on the worker when the run begins: it
    // must outlive the run, and nothing may change it meanwhile. Throws HipCmdException when the
    // cache holds no port pair.
    explicit Felica(const kvo::model::FeliCaSettingsParam &settings);
    ~Felica() override;

    // The generic test's command list as it goes to the board: one entry per line, empty lines kept.
    [[nodiscard]] static QList<QString> genericCommandList(const QString &commands);
    // Why the generic commands cannot go to the board in one command (a character that is not a
    // hexadecimal digit, a command too long, a list too long); empty when they can.
    [[nodiscard]] static QString genericCommandsProblem(const QString &commands);

    static constexpr uint8_t EVT_LOG = 0xF0;

signals: // emitted on the worker
    void logReceived(const QString &text);

protected: // worker thread
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    void stopMeasurement() override;

private:
    HipAbortStatus processLogEvent(const std::vector<uint8_t> &payload);
    void writeTestConfiguration();

    const kvo::model::FeliCaSettingsParam &m_settings; // not owned
};

} // namespace kvo::apps

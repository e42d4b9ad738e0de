#pragma once

#include "apps/EmvCoStatus.h"
#include "apps/HipApplication.h"
#include "apps/PendingRequest.h"
#include "hip/EmvCoConfiguration.h"

#include <QMutex>
#include <QString>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace kvo::model {
class EmvCoSettingsParam;
}

namespace kvo::apps {

// The board's EMVCo loopback and device-test commands. The view hands it each new choice of
// commands (runCommandAction), also while it runs; the board reports log lines and the state of
// the transaction steps.
class EMVCoLoopback : public HipApplication
{
    Q_OBJECT
public:
    // Throws HipCmdException when the cache holds no port pair.
    EMVCoLoopback();
    ~EMVCoLoopback() override;

    // GUI thread: the settings' current choice goes to the board at the start, or in the worker's
    // next pass while it runs. Only the latest of several calls goes out.
    void runCommandAction(const kvo::model::EmvCoSettingsParam *settings);

    // The record for the settings: the loop switch is the one of the chosen wake-up, else 0.
    [[nodiscard]] static kvo::hip::EmvCoConfiguration
    configurationOf(const kvo::model::EmvCoSettingsParam &settings);

    static constexpr uint8_t EVT_LOG = 0xF0;
    static constexpr uint8_t EVT_EMVCO_STATUS = 0xE7;

signals: // emitted on the worker
    void statusReceived(const kvo::apps::EmvCoStatus &status);
    // time: the board's stamp on the host's clock (the start plus the board's microseconds).
    void logReceived(const std::chrono::system_clock::time_point &time, const QString &text);

protected: // worker thread
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    void stopMeasurement() override;
    bool handleUpdateRequests(bool &ackPending) override;

private: // worker thread
    HipAbortStatus processLogEvent(const std::vector<uint8_t> &payload);
    HipAbortStatus processStatusEvent(const std::vector<uint8_t> &payload);

    // Set by the GUI thread under the file's action lock, taken by the worker.
    PendingRequest<kvo::hip::EmvCoConfiguration, QMutex> m_request;
    kvo::hip::EmvCoConfiguration m_config;             // worker: the record last chosen for the board
    std::chrono::system_clock::time_point m_startTime; // the base of the board's log stamps
};

} // namespace kvo::apps

#pragma once

#include "apps/HipApplication.h"
#include "apps/PendingRequest.h"
#include "model/RfTestWaveform.h"

#include <cstdint>
#include <mutex>

namespace kvo::model::commands {
class IKvoCommandExecutor;
}

namespace kvo::apps {

// Keeps the board's RF test output on with the setting its view hands over; the stop switches
// the output back to the idle setting. There is no start command: the first pass of the event
// loop sends the pending setting.
class MoxDebug : public HipApplication
{
    Q_OBJECT
public:
    // One RF test output setting as the board takes it.
    struct RfOutput
    {
        kvo::model::RfTestWaveform waveform = kvo::model::RfTestWaveform::CW;
        uint16_t vddTx = 5000;   // mV
        uint8_t amplitude = 177; // wave amplitude register code, 0..177
    };

    // executor: the view that owns this application.
    explicit MoxDebug(kvo::model::commands::IKvoCommandExecutor &executor);
    ~MoxDebug() override;

public: // GUI thread
    // The setting the worker sends in its next pass; one not yet sent is replaced. Wakes the worker.
    void setRfOutput(kvo::model::RfTestWaveform waveform, uint16_t vddTx, uint8_t amplitude);

    // The setting that switches the output off: waveform byte 0, 5400 mV, level 100.
    static constexpr uint16_t IDLE_VDD_TX = 5400;
    static constexpr uint8_t IDLE_LEVEL = 100;

protected: // worker
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    void stopMeasurement() override;
    bool handleUpdateRequests(bool &ackPending) override;

private:
    kvo::model::commands::IKvoCommandExecutor &m_executor; // posts nothing; kept for the view's bridge
    // Pending from the start, so the first pass switches the output on.
    PendingRequest<RfOutput, std::mutex> m_output;
};

} // namespace kvo::apps

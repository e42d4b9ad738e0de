#pragma once

#include "apps/HipApplication.h"
#include "apps/PendingRequest.h"

#include <QList>

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace kvo::model {
class GpioSetting;
}

namespace kvo::apps {

// The board's GPIO application: writes the eight pins' direction, level and flags, runs the
// board's GPIO application and reports the pin levels the board sends. While it runs, every
// record the view hands over goes to the board in the worker's next pass.
class GpioApp : public HipApplication
{
    Q_OBJECT
public:
    static constexpr uint8_t GPIO_STATUS_EVENT = 0xE9;
    static constexpr std::size_t PIN_COUNT = 8;

    // Throws HipCmdException when the cache holds no port pair.
    GpioApp();
    ~GpioApp() override;

    // The record of the pins in the order given: per pin 1 for an output (else 0), the output
    // level (1 high) and GpioSetting::getFlagByte(). GUI thread (it reads the settings).
    [[nodiscard]] static std::vector<uint8_t> gpioRecord(const QList<kvo::model::GpioSetting *> &gpios);

public: // GUI thread
    // Replaces the pending record by the one of gpios and wakes the worker, which sends it.
    void triggerUpdateGpios(const QList<kvo::model::GpioSetting *> &gpios);

signals: // worker
    // One per GPIO status event: PIN_COUNT levels in pin order, true for high.
    void gpioStatusUpdated(const std::vector<bool> &levels);

protected: // worker
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    void stopMeasurement() override;
    bool handleUpdateRequests(bool &ackPending) override;

private:
    HipAbortStatus processGpioUpdate(const std::vector<uint8_t> &payload);

    // Pending from the start: the record written at the start goes out once more in the first
    // pass of the event loop. Guarded by the file's update lock.
    PendingRequest<std::vector<uint8_t>, std::mutex> m_gpioConfig;
};

} // namespace kvo::apps

#pragma once

#include "apps/HCEEvents.h"
#include "apps/HipApplication.h"
#include "model/CardDetail.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kvo::apps {

// The board's discovery loop in the reader-applications mode: sends the RF, system and polling
// configuration, starts the loop and reports the cards of each detect event, the LPCD wake-up
// counts and the card emulation's states.
class Discovery : public HipApplication
{
    Q_OBJECT
public:
    // Throws HipCmdException when the cache holds no port pair.
    Discovery();
    ~Discovery() override;

    static constexpr uint8_t EVT_DISCOVERY_STATUS = 0xE0;
    static constexpr uint8_t EVT_HCE_NTF = 0xE3;
    static constexpr uint8_t EVT_LPCD_NTF = 0xEA;
    static constexpr std::size_t MAX_ENTRIES = 17; // what a detect event may announce
    static constexpr std::size_t ENTRY_SIZE = 15;
    static constexpr std::size_t MAX_ID_BYTES = 10;

signals: // worker thread
    // One per well-formed detect event; cards may be empty.
    void cardsDetected(const std::vector<kvo::model::CardDetail> &cards, bool newCycle);
    // LPCD wake-ups the board counted before an activation, up to 255.
    void lpcdCountUpdated(uint8_t count);
    void hceStatusReceived(kvo::apps::HCEEvents status);

protected: // worker thread
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    void stopMeasurement() override;

private: // worker thread: event handlers
    HipAbortStatus processDetectEvent(const std::vector<uint8_t> &payload);
    HipAbortStatus processLpcdNtfEvent(const std::vector<uint8_t> &payload);
    HipAbortStatus processHceEvent(const std::vector<uint8_t> &payload);
};

} // namespace kvo::apps

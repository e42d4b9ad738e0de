#pragma once

#include "apps/HCEEvents.h"
#include "apps/HipApplication.h"
#include "apps/PendingRequest.h"

#include <QMutex>
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvo::apps {

// Host card emulation: the board emulates a Type 4 Tag serving an NDEF message that the view
// hands over, and reports how far an external reader got with it.
class HCE : public HipApplication
{
    Q_OBJECT
public:
    // Throws HipCmdException when the cache holds no port pair.
    HCE();
    ~HCE() override;

    // The longest message one board command carries.
    static constexpr std::size_t MAX_MESSAGE_SIZE = 254;

    // GUI thread: the message for the emulated tag, written in the worker's next pass (or first,
    // before the emulation starts). It does not wake the worker: the pass comes with the board's
    // next data or at the end of the wait. A message longer than MAX_MESSAGE_SIZE is refused
    // with a warning and false; the pending one stays.
    [[nodiscard]] bool setNdefMessage(const std::vector<uint8_t> &message);

signals:
    void statusReceived(kvo::apps::HCEEvents status); // worker: one per HCE notification

protected: // worker thread
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    void stopMeasurement() override;
    bool handleUpdateRequests(bool &ackPending) override;

private:
    HipAbortStatus processStatusEvent(const std::vector<uint8_t> &payload);

    // The message for the board, under the file's ndefUpdateMutex (GUI thread and worker).
    // Pending from the start, so a run's first write sends it even when the view set none.
    PendingRequest<std::vector<uint8_t>, QMutex> m_ndefMessage;
};

} // namespace kvo::apps

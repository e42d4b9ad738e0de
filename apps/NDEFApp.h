#pragma once

#include "apps/HipApplication.h"
#include "apps/PendingRequest.h"
#include "model/CardDetail.h"
#include "model/IKvoCommandExecutor.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kvo::apps {

// Reads and writes the NDEF messages of tags in front of the board. What the board reports goes
// to the view as commands of its command bridge (model/NdefCommands.h), never waited for.
class NDEFApp : public HipApplication
{
    Q_OBJECT
public:
    // executor: the view's command bridge; it must outlive the run. Throws HipCmdException when
    // the cache holds no port pair.
    explicit NDEFApp(kvo::model::commands::IKvoCommandExecutor &executor);
    ~NDEFApp() override;

    // The longest message one board command carries.
    static constexpr std::size_t MAX_MESSAGE_SIZE = 254;
    // The longest message read that is taken: what a tag's 16-bit NDEF length can announce.
    static constexpr std::size_t MAX_READ_SIZE = 0xFFFE;
    // A notification of more bytes than this (id included) announces another part of the message.
    static constexpr std::size_t LAST_PART_SIZE = 252;

    // GUI thread: arms a write of message to the next tag presented; the worker hands it to the
    // board at once. A message longer than MAX_MESSAGE_SIZE is refused with a warning and false,
    // and nothing is armed or sent.
    [[nodiscard]] bool writeTag(const std::vector<uint8_t> &message);
    // GUI thread: disarms the write (the board receives an empty message).
    void cancelWriteTag();

protected: // worker thread
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    void stopMeasurement() override;
    bool handleUpdateRequests(bool &ackPending) override;

private: // worker thread
    HipAbortStatus processNdefEvent(const std::vector<uint8_t> &data);
    HipAbortStatus readStarted(const std::vector<uint8_t> &data);
    void readContinued(const std::vector<uint8_t> &data);
    void dropOpenRead(const char *why);
    void post(std::unique_ptr<kvo::model::commands::KvoCommand> command);

    kvo::model::commands::IKvoCommandExecutor &m_executor; // not owned
    // The message of the last write or cancel request, under the file's updateMtx.
    PendingRequest<std::vector<uint8_t>, std::mutex> m_pendingMessage;
    // The read whose message is still arriving: its card (null when none is open) and the bytes so far.
    std::unique_ptr<kvo::model::CardDetail> m_pendingCard;
    std::vector<uint8_t> m_readBuffer;
};

} // namespace kvo::apps

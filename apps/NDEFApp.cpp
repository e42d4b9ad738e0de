/*
 * Turns the board's NDEF notifications into view commands, and passes write requests from the GUI
 * thread to the board. The constructor binds event 0xEF to processNdefEvent, which dispatches on
 * the first byte. A card entry starts a read in readStarted, and readContinued appends further
 * parts until a short part closes the message. Write status, removal and multiple-card reports are
 * posted at once. A message spanning several notifications is held in m_pendingCard and
 * m_readBuffer between events, and writes travel through m_pendingMessage to handleUpdateRequests.
 */
#include "apps/NDEFApp.h"

#include "apps/logging.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "model/NdefCommands.h"

#include <QByteArray>

#include <algorithm>
#include <tuple>

namespace kvo::apps {

namespace {

constexpr uint8_t EVT_NDEF_NTF = 0xEF;

enum Notification : uint8_t {
    Read = 0,         // card entry and the first part of the message
    ReadMore = 1,     // the next part
    Written = 2,      // status of a write, 16 bits
    Removed = 3,      // the tag left the field
    MultipleCards = 4 // more than one card in the field
};

// Notification 0: id, protocol, technology, bit rate PICC to PCD, bit rate PCD to PICC, UID
// length, ten UID bytes, then the message.
constexpr std::size_t READ_HEADER_SIZE = 16;
constexpr std::size_t UID_LENGTH_OFFSET = 5;
constexpr std::size_t UID_OFFSET = 6;
constexpr std::size_t MAX_UID = 10;
constexpr std::size_t WRITTEN_SIZE = 3;

// Shared by every NDEF application object: guards the pending write between the GUI thread and
// the worker.
std::mutex updateMtx;

} // namespace

using namespace kvo::model::commands::ndef;

NDEFApp::NDEFApp(kvo::model::commands::IKvoCommandExecutor &executor)
    : HipApplication(
          kvo::hip::Mode::Reader,
          {{EVT_NDEF_NTF, [this](const std::vector<uint8_t> &data) { return processNdefEvent(data); }}})
    , m_executor(executor)
    , m_pendingMessage(updateMtx)
{}

NDEFApp::~NDEFApp()
{
    // Stops the worker and waits for it before the members its handlers touch (pending message,
    // open read) are destroyed.
    abort();
    wait();
}

bool NDEFApp::writeTag(const std::vector<uint8_t> &message)
{
    if (message.size() > MAX_MESSAGE_SIZE) {
        qCWarning(lcApps).noquote() << "NDEF message of" << message.size()
                                    << "bytes not written: one board command carries at most"
                                    << MAX_MESSAGE_SIZE;
        return false;
    }
    m_pendingMessage.set(message);
    // Wakes the worker so handleUpdateRequests takes the message now instead of at some later
    // event.
    dataAvailable();
    return true;
}

void NDEFApp::cancelWriteTag()
{
    // An empty message is still a pending request: the worker sends it like any other, which
    // replaces the armed message on the board.
    m_pendingMessage.set({});
    dataAvailable();
}

void NDEFApp::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult, bool)
{
    runOnMainConnection(mainResult.second,
                        RequiredConfiguration::Rf | RequiredConfiguration::System |
                            RequiredConfiguration::Polling,
                        [](kvo::hip::HipComm &comm) {
                            // The same command with false, in stopMeasurement, turns the board's
                            // NDEF application off again.
                            checkStartCommand(kvo::hip::ndefApp(comm, true), "Could not start NDEF App:");
                        });
}

void NDEFApp::stopMeasurement()
{
    stopOnMainConnection([](kvo::hip::HipComm &comm) { return kvo::hip::ndefApp(comm, false); },
                         StopCondition::BoardIdentified);
}

bool NDEFApp::handleUpdateRequests(bool &ackPending)
{
    const auto message = m_pendingMessage.take();
    if (!message)
        return true;
    // Set as soon as a request is taken, also when sending it then fails.
    ackPending = true;
    if (kvo::hip::writeNDEF(*m_mainComm, *message).fail()) {
        qCDebug(lcApps) << "Error scheduling NDEF message for writing";
        return false;
    }
    return true;
}

HipAbortStatus NDEFApp::processNdefEvent(const std::vector<uint8_t> &data)
{
    if (data.empty()) {
        qCWarning(lcApps) << "Corrupt NDEF_NTF event received" << data.size();
        return HipAbortStatus::CommunicationError;
    }
    // data is known to be non-empty here; byte 0 is the notification id and decides how the rest
    // is read.
    switch (data[0]) {
    case Read:
        return readStarted(data);
    case ReadMore:
        readContinued(data);
        return HipAbortStatus::NoAbort;
    case Written:
        if (data.size() < WRITTEN_SIZE) {
            qCWarning(lcApps) << "ERROR: Insufficient bytes received for write status:" << data.size();
            return HipAbortStatus::CommunicationError;
        }
        // Bytes 1 and 2 are the status, high byte first: 02 01 05 posts 0x0105.
        post(std::make_unique<TagWritten>(static_cast<uint16_t>(data[1] << 8 | data[2])));
        return HipAbortStatus::NoAbort;
    case Removed:
        post(std::make_unique<TagRemoved>());
        return HipAbortStatus::NoAbort;
    case MultipleCards:
        post(std::make_unique<MultipleCardsFound>());
        return HipAbortStatus::NoAbort;
    default:
        qCWarning(lcApps) << "ERROR: Invalid notification ID received";
        return HipAbortStatus::CommunicationError;
    }
}

HipAbortStatus NDEFApp::readStarted(const std::vector<uint8_t> &data)
{
    if (data.size() < READ_HEADER_SIZE) {
        qCWarning(lcApps) << "ERROR: Insufficient bytes received for read NDEF card:" << data.size();
        return HipAbortStatus::CommunicationError;
    }
    // A new read ends one still open: its rest will not come.
    dropOpenRead("incomplete NDEF read dropped: a new tag was read");

    auto card = std::make_unique<kvo::model::CardDetail>();
    card->protocol = kvo::model::NfcProtocolType(data[1]);
    card->technology = kvo::model::NfcBaseType(data[2]);
    card->bitratePiccToPcd = kvo::model::NfcBitrate(data[3]);
    card->bitratePcdToPicc = kvo::model::NfcBitrate(data[4]);
    // Clamped to the ten UID bytes of the header, so an announced length above ten never reads
    // into the message. For example, a length of 4 with bytes 04 A1 B2 C3 gives "04A1B2C3".
    const std::size_t uidLength = std::min<std::size_t>(data[UID_LENGTH_OFFSET], MAX_UID);
    const auto uid = data.begin() + UID_OFFSET;
    card->deviceId = QByteArray(reinterpret_cast<const char *>(&*uid), qsizetype(uidLength))
                         .toHex()
                         .toUpper()
                         .toStdString();

    std::vector<uint8_t> part(data.begin() + READ_HEADER_SIZE, data.end());
    // The whole notification, id included, is compared. A 200-byte notification carries 184
    // message bytes and closes the read. A 253-byte one leaves 237 bytes waiting for ReadMore
    // parts.
    if (data.size() <= LAST_PART_SIZE) {
        post(std::make_unique<NDEFRead>(std::move(card), std::move(part)));
    } else {
        m_pendingCard = std::move(card);
        m_readBuffer = std::move(part);
    }
    return HipAbortStatus::NoAbort;
}

void NDEFApp::readContinued(const std::vector<uint8_t> &data)
{
    if (!m_pendingCard) {
        qCWarning(lcApps) << "NDEF message part without a start dropped," << data.size() << "bytes";
        return;
    }
    // processNdefEvent guarantees at least one byte, so size − 1 is the part without its id and
    // cannot wrap. The total is capped at what a tag's NDEF length can announce.
    if (m_readBuffer.size() + (data.size() - 1) > MAX_READ_SIZE) {
        dropOpenRead("NDEF message refused: larger than a tag can hold");
        return;
    }
    m_readBuffer.insert(m_readBuffer.end(), data.begin() + 1, data.end());
    if (data.size() <= LAST_PART_SIZE) {
        post(std::make_unique<NDEFRead>(std::move(m_pendingCard), std::move(m_readBuffer)));
        // clear gives the moved-from buffer a defined empty state for the next read. With the card
        // null, later ReadMore parts are dropped until a new Read.
        m_pendingCard.reset();
        m_readBuffer.clear();
    }
}

void NDEFApp::dropOpenRead(const char *why)
{
    // A no-op when no read is open, so readStarted can call it for every card entry.
    if (!m_pendingCard)
        return;
    qCWarning(lcApps).noquote() << why << QStringLiteral("(%1 bytes so far)").arg(m_readBuffer.size());
    m_pendingCard.reset();
    m_readBuffer.clear();
}

void NDEFApp::post(std::unique_ptr<kvo::model::commands::KvoCommand> command)
{
    // The view answers later on its own thread; the worker never waits for it.
    std::ignore = m_executor.execute(std::move(command));
}

} // namespace kvo::apps

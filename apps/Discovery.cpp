/*
 * Runs the board's discovery loop. customRunner sends the RF, system and polling configuration on
 * the main connection and then starts discovery; stopMeasurement stops it. The three handlers
 * registered in the constructor each check the payload size with eventFits, decode the bytes and
 * emit one signal; a payload that is too short returns CommunicationError. A detect event holds a
 * flag byte, an entry count and then fixed 15-byte card entries starting at offset 2.
 */
#include "apps/Discovery.h"

#include "apps/logging.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"

#include <QMetaType>

#include <algorithm>

namespace kvo::apps {

namespace {

// The bit of the first payload byte that is passed on as newCycle.
constexpr uint8_t NEW_CYCLE = 0x80;

// Offsets in one card entry.
constexpr std::size_t ENTRY_PROTOCOL = 0;
constexpr std::size_t ENTRY_TECHNOLOGY = 1;
constexpr std::size_t ENTRY_PICC_TO_PCD = 2;
constexpr std::size_t ENTRY_PCD_TO_PICC = 3;
constexpr std::size_t ENTRY_ID_LENGTH = 4;
// ID bytes start at 5 and take at most MAX_ID_BYTES (10), so 5 + 10 fills the 15-byte entry
// exactly.
constexpr std::size_t ENTRY_ID = 5;

// Two uppercase digits per byte, high nibble first: {0x04, 0xA1} gives "04A1".
std::string hexText(const uint8_t *bytes, std::size_t count)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(DIGITS[bytes[i] >> 4]);
        text.push_back(DIGITS[bytes[i] & 0x0F]);
    }
    return text;
}

// The enum fields take the raw bytes unchecked. The ID length is clamped to 10, so a length byte
// of 0xFF still reads only the 10 ID bytes inside the entry.
kvo::model::CardDetail cardOfEntry(const uint8_t *entry)
{
    kvo::model::CardDetail card;
    card.protocol = kvo::model::NfcProtocolType(entry[ENTRY_PROTOCOL]);
    card.technology = kvo::model::NfcBaseType(entry[ENTRY_TECHNOLOGY]);
    card.bitratePiccToPcd = kvo::model::NfcBitrate(entry[ENTRY_PICC_TO_PCD]);
    card.bitratePcdToPicc = kvo::model::NfcBitrate(entry[ENTRY_PCD_TO_PICC]);
    card.deviceId =
        hexText(entry + ENTRY_ID, std::min<std::size_t>(entry[ENTRY_ID_LENGTH], Discovery::MAX_ID_BYTES));
    return card;
}

} // namespace

Discovery::Discovery()
    : HipApplication(
          kvo::hip::Mode::Reader,
          {{EVT_DISCOVERY_STATUS, [this](const std::vector<uint8_t> &p) { return processDetectEvent(p); }},
           {EVT_LPCD_NTF, [this](const std::vector<uint8_t> &p) { return processLpcdNtfEvent(p); }},
           {EVT_HCE_NTF, [this](const std::vector<uint8_t> &p) { return processHceEvent(p); }}})
{
    // Registered so that these types can travel through queued connections from the worker thread
    // to receivers on other threads.
    qRegisterMetaType<kvo::model::CardDetail>();
    qRegisterMetaType<std::vector<kvo::model::CardDetail>>();
    qRegisterMetaType<kvo::apps::HCEEvents>();
}

Discovery::~Discovery()
{
    // The worker runs this object's overrides; it ends before they go.
    abort();
    wait();
}

void Discovery::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                             bool /*secondReady*/)
{
    // secondReady is unused; discovery runs on the main connection alone.
    runOnMainConnection(mainResult.second,
                        RequiredConfiguration::Rf | RequiredConfiguration::System |
                            RequiredConfiguration::Polling,
                        [](kvo::hip::HipComm &comm) { checkStartCommand(kvo::hip::discovery(comm, true)); });
}

void Discovery::stopMeasurement()
{
    stopOnMainConnection([](kvo::hip::HipComm &comm) { return kvo::hip::discovery(comm, false); });
}

HipAbortStatus Discovery::processDetectEvent(const std::vector<uint8_t> &payload)
{
    // At least the flag and count bytes are needed, with no upper bound; the entries are
    // bounds-checked one by one below.
    if (!eventFits(payload, 2, payload.max_size(), "Corrupt EVT_DISCOVERY_STATUS event received"))
        return HipAbortStatus::CommunicationError;
    const bool newCycle = (payload[0] & NEW_CYCLE) != 0;
    const std::size_t entries = payload[1];
    // An oversized count drops only this event; the run goes on.
    if (entries > MAX_ENTRIES) {
        qCWarning(lcApps) << "Invalid number of entries";
        return HipAbortStatus::NoAbort;
    }
    std::vector<kvo::model::CardDetail> cards;
    cards.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        // Entry 0 starts at 2 and entry 16 at 2 + 16 × 15 = 242, so that entry needs a 257-byte
        // payload.
        const std::size_t offset = 2 + i * ENTRY_SIZE;
        if (offset + ENTRY_SIZE > payload.size()) {
            // A frame holds at most 16 whole entries while 17 may be announced. Bytes the board
            // never sent would show a device that does not exist, so a cut entry is dropped.
            const std::size_t missing = std::min(ENTRY_SIZE, offset + ENTRY_SIZE - payload.size());
            for (std::size_t m = 0; m < missing; ++m)
                qCWarning(lcApps) << "Unexpected end of buffer";
            // Any later entry lies further out and is dropped the same way.
            continue;
        }
        cards.push_back(cardOfEntry(payload.data() + offset));
    }
    // Emitted even when every entry was dropped or the count was zero.
    emit cardsDetected(cards, newCycle);
    return HipAbortStatus::NoAbort;
}

HipAbortStatus Discovery::processLpcdNtfEvent(const std::vector<uint8_t> &payload)
{
    // Exactly one byte, the wake-up count.
    if (!eventFits(payload, 1, 1, "Corrupt EVT_LPCD_NTF event received"))
        return HipAbortStatus::CommunicationError;
    emit lpcdCountUpdated(payload[0]);
    return HipAbortStatus::NoAbort;
}

HipAbortStatus Discovery::processHceEvent(const std::vector<uint8_t> &payload)
{
    if (!eventFits(payload, 1, 1, "Corrupt EVT_HCE_NTF event received"))
        return HipAbortStatus::CommunicationError;
    // The byte becomes an HCEEvents value without a range check.
    emit hceStatusReceived(HCEEvents(payload[0]));
    return HipAbortStatus::NoAbort;
}

} // namespace kvo::apps

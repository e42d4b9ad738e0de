#pragma once

#include "vboard/BoardOptions.h"
#include "vboard/MalformedEvents.h"
#include "vboard/TranscriptEntry.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvo::vboard {

class BoardLink;

// An evaluation board at the far end of a pseudo-terminal. It runs its I/O on a thread of its own,
// so a test can drive the host's transport on its own thread against it. Every member may be
// called from any thread.
class VirtualBoard
{
public:
    explicit VirtualBoard(BoardOptions options = {});
    ~VirtualBoard(); // unplugs
    VirtualBoard(const VirtualBoard &) = delete;
    VirtualBoard &operator=(const VirtualBoard &) = delete;

public: // the link
    // A new pty pair, the symlink at portPath() and the registry entry. A power-up: the mode goes
    // back to the start mode, and a board without valid firmware comes up in its boot loader.
    [[nodiscard]] bool plug(std::string *error = nullptr);
    // Closes the master (the host sees a read or resource error) and removes symlink and entry.
    void unplug();
    bool isPlugged() const;
    // Waits until the board is plugged (true) or the time-out has passed (false); for the port's
    // return after a restart.
    [[nodiscard]] bool waitUntilPlugged(std::chrono::milliseconds timeout) const;
    std::string portPath() const;
    std::string entryPath() const; // empty without a registry
    // Whether the board's thread has seen a host open the port and not yet seen it close it.
    bool hasHost() const;
    // The bytes of the frames for the host that the board has not yet written or dropped.
    std::size_t unsentBytes() const;
    // How often the board has restarted on its own (a reset, the end of a flash, an answer the host
    // never read) since it was made: a host that looks late can miss the port's absence, not this.
    int restarts() const;

public:                                                  // state
    void setFirmwareVersion(const std::string &version); // throws std::invalid_argument on a bad text
    std::string firmwareVersion() const;                 // of the installed firmware
    void setIdent(const std::string &ident);
    void setBoardInfo(const BoardInfo &info);
    BoardInfo boardInfo() const;
    bool inBootLoader() const;
    uint8_t mode() const;
    uint8_t runningApplication() const; // application id of the last start command, 0 when stopped
    // The parameters of the last configuration record of a command (0x87, 0x89, 0x93, 0x99, 0x9D,
    // 0x9E, 0x9F) or of the last RF test output (0x91), without the leading 0x00; nothing when none
    // was accepted since power-up.
    std::optional<std::vector<uint8_t>> lastRecord(uint8_t commandId) const;
    std::vector<uint8_t> rfConfig() const; // the stored RF configuration, empty when none
    uint16_t rfConfigCrc() const;          // 0xFFFF when none

public:                                       // faults, each for the next matching reply only
    void dropNextReply();                     // no reply at all
    void cutNextReply(std::size_t keepBytes); // send only the first bytes of the next reply
    void delayNextReply(std::chrono::milliseconds delay);
    // Holds the board's I/O thread for `duration`, as a busy machine that does not schedule it
    // would; the caller is blocked as long.
    void stall(std::chrono::milliseconds duration);
    // A given body (without the length byte) instead of the normal reply; the command is not
    // carried out.
    void answerNextWith(uint8_t commandId, std::vector<uint8_t> replyBody);
    // A full reply with the given status byte and code instead of the normal reply.
    void answerNextWithStatus(uint8_t commandId, uint8_t statusByte, uint16_t code);
    void failBlock(int blockIndex);           // boot-loader block write k answered with a failure
    void loseBlock(int blockIndex);           // block write k not answered and not stored
    void corruptBlock(int blockIndex);        // block write k stored with one bit flipped, answered as good
    void sendRaw(std::vector<uint8_t> bytes); // push bytes to the host now
    // An event frame now; the payload holds at most 254 bytes (std::invalid_argument), which makes
    // a frame of 256 body bytes whose length byte reads 0.
    void injectEvent(uint8_t eventCode, std::vector<uint8_t> payload);
    // An event that breaks its application's layout (MalformedEvents.h); std::invalid_argument for
    // a code no application sends.
    void injectMalformedEvent(uint8_t eventCode, malformed::Kind kind);
    void injectSystemStatus(uint8_t status); // event 0xEE

public: // what lies in front of the antenna, seen by the running application at once
    // False, with the reason, for an identifier of no or more than 10 bytes or one already there.
    // A tag the board wrote an NDEF message to holds that message when it comes back, whatever
    // `tag` says.
    [[nodiscard]] bool presentTag(const VirtualTag &tag, std::string *error = nullptr);
    [[nodiscard]] bool removeTag(const std::vector<uint8_t> &uid); // false when no such tag
    void removeAllTags();
    std::vector<VirtualTag> tags() const; // in the order presented, as they are now (written ones too)
    // `technology` (0 A, 1 B, 2 F; std::invalid_argument beyond) is what it polls; nothing keeps it.
    void setExternalReader(bool on, std::optional<uint8_t> technology = std::nullopt);
    void setGpioInputs(const std::array<bool, 8> &levels);

public: // the applications' behaviour: a change holds from an application's next start, but for
        // the external reader, the RSSI field and the GPIO inputs, which a running application
        // sees at once
    EngineSettings engineSettings() const;
    void setEngineSettings(const EngineSettings &settings); // std::invalid_argument for a bad value
    void setFelicaOutcome(FelicaOutcome outcome);

public: // transcript
    using TranscriptEntry = vboard::TranscriptEntry;
    std::vector<TranscriptEntry> transcript() const;
    void clearTranscript();

private:
    std::unique_ptr<BoardLink> m_link;
};

} // namespace kvo::vboard

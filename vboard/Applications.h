#pragma once

#include "vboard/AppEngine.h"
#include "vboard/CoreReply.h"
#include "vboard/EngineSettings.h"

#include <map>
#include <memory>

namespace kvo::vboard {

// The board's applications and what lies in front of its antenna. Starts and stops the
// applications that send events on their commands (0x9C reader applications, 0x9B Q-factor
// sweep, 0x84 switching-point evaluation), tells the running ones what changes around them and
// collects their events. Not thread-safe: the board's lock guards it.
class Applications
{
public:
    using Clock = AppEngine::Clock;
    using Records = std::map<uint8_t, std::vector<uint8_t>>; // command id -> last record

    // Event sources: one reader application at a time, and each measurement.
    enum Source : int {
        ReaderApplication = 0,
        QFactorSweep = 1,
        SwitchingPoint = 2,
    };

    // `records` is the board's store of configuration records, which must outlive this.
    Applications(const EngineSettings &settings, std::vector<VirtualTag> tags, const Records &records);
    ~Applications();
    Applications(const Applications &) = delete;
    Applications &operator=(const Applications &) = delete;

    static bool isStartStop(uint8_t commandId);
    // A start or stop command; `params` are the bytes after the command's 0x00.
    CoreReply handle(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now);
    // After the board took a configuration record.
    void recordWritten(uint8_t commandId, const std::vector<uint8_t> &params, Clock::time_point now);
    // A mode switch: every application stops. Returns the sources stopped.
    std::vector<int> stopAll();
    // Power-down: the applications stop and an armed NDEF write is lost; the tags stay.
    void powerDown();
    uint8_t runningApplication() const { return m_readerApplication; }

    // What lies in front of the antenna. A tag is named by its identifier; one the board wrote to
    // comes back holding what was written.
    [[nodiscard]] bool presentTag(const VirtualTag &tag, Clock::time_point now, std::string *error);
    [[nodiscard]] bool removeTag(const std::vector<uint8_t> &uid, Clock::time_point now);
    void removeAllTags(Clock::time_point now);
    const std::vector<VirtualTag> &tags() const { return m_field.tags; }

    const EngineSettings &settings() const { return m_settings; }
    // Reaches the running applications at once where it changes their world (the external
    // reader, the RSSI field, the GPIO inputs); the rest holds from their next start.
    void setSettings(const EngineSettings &settings, Clock::time_point now);

    std::optional<Clock::time_point> nextDue() const;
    void emitDue(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out);

private:
    CoreReply readerApplication(const std::vector<uint8_t> &params, Clock::time_point now);
    CoreReply qFactorSweep(const std::vector<uint8_t> &params, Clock::time_point now);
    CoreReply switchingPoint(const std::vector<uint8_t> &params, Clock::time_point now);
    std::unique_ptr<AppEngine> startReaderApplication(uint8_t app, Clock::time_point now);
    const std::vector<uint8_t> &record(uint8_t commandId) const;
    template <typename Call> void tellRunning(Call &&call);

    EngineSettings m_settings;
    Field m_field;
    const Records &m_records;
    uint8_t m_readerApplication = 0;
    std::map<int, std::unique_ptr<AppEngine>> m_running; // source -> engine
};

} // namespace kvo::vboard

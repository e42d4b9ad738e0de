#pragma once

#include "vboard/Applications.h"
#include "vboard/BoardOptions.h"
#include "vboard/BootLoader.h"
#include "vboard/CoreReply.h"
#include "vboard/FirmwareVersion.h"
#include "vboard/RfConfigStore.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvo::vboard {

// The board as a state machine: command frames in, reply and event frames out. Knows nothing of
// ports and keeps no clock: the link drives it, passes the time in and carries out the restarts
// it asks for. Not thread-safe: the link guards it.
class BoardCore
{
public:
    using Clock = Applications::Clock;

    explicit BoardCore(const BoardOptions &options);

    CoreReply handle(const std::vector<uint8_t> &commandFrame, Clock::time_point now);
    // After a power cycle: volatile state is lost; without valid firmware the boot loader runs.
    void powerUp();
    // After the restart a reply asked for.
    void restart(CoreReply::After after);

    void setFirmwareVersion(const FirmwareVersion &version);
    FirmwareVersion firmwareVersion() const { return m_firmwareVersion; }
    void setIdent(const std::string &ident) { m_ident = ident; }
    void setBoardInfo(const BoardInfo &info) { m_info = info; }
    const BoardInfo &boardInfo() const { return m_info; }
    bool inBootLoader() const { return m_inBootLoader; }
    uint8_t mode() const { return m_mode; }
    uint8_t runningApplication() const { return m_apps.runningApplication(); }
    Applications &applications() { return m_apps; }
    const Applications &applications() const { return m_apps; }
    std::optional<std::vector<uint8_t>> lastRecord(uint8_t commandId) const;
    std::optional<Clock::time_point> nextEventDue() const
    {
        return m_inBootLoader ? std::nullopt : m_apps.nextDue();
    }
    void emitDueEvents(Clock::time_point now, std::size_t room, std::vector<BoardEvent> &out)
    {
        m_apps.emitDue(now, room, out);
    }
    const RfConfigStore &rfStore() const { return m_rfStore; }

    void answerNextWith(uint8_t commandId, std::vector<uint8_t> replyBody);
    void failBlock(int blockIndex, BootLoader::BlockFault fault)
    {
        m_bootLoader.failBlock(blockIndex, fault);
    }

private:
    CoreReply firmwareCommand(uint8_t id, const std::vector<uint8_t> &params, Clock::time_point now);
    CoreReply bootLoaderCommand(uint8_t id, const std::vector<uint8_t> &params,
                                const std::vector<uint8_t> &frame);
    CoreReply identReply(uint8_t id, const std::vector<uint8_t> &params, const std::string &ident) const;
    CoreReply versionReply() const;
    CoreReply informationReply(const std::vector<uint8_t> &params) const;
    CoreReply modeSwitch(const std::vector<uint8_t> &params);
    CoreReply resetToBoot(const std::vector<uint8_t> &params);
    CoreReply configRecord(uint8_t id, const std::vector<uint8_t> &params, Clock::time_point now);
    CoreReply rfTestOutput(const std::vector<uint8_t> &params);
    std::optional<CoreReply> refusedInThisMode(uint8_t id, const std::vector<uint8_t> &params) const;
    void applySuccessStatus(uint8_t id, CoreReply &reply) const;

    // identity
    std::string m_ident;
    std::string m_bootLoaderIdent;
    FirmwareVersion m_firmwareVersion;
    FirmwareVersion m_bootLoaderVersion;
    bool m_development;
    DeviceKind m_deviceKind;
    BoardInfo m_info;
    uint8_t m_startMode;
    uint8_t m_successStatus;
    bool m_modeGating;

    // kept across power cycles: flash and the RF configuration store
    bool m_firmwareValid;
    BootLoader m_bootLoader;
    RfConfigStore m_rfStore;

    // lost at power-down
    bool m_inBootLoader = false;
    uint8_t m_mode = 0;
    std::map<uint8_t, std::vector<uint8_t>> m_records; // the applications read it
    Applications m_apps;

    std::map<uint8_t, std::vector<uint8_t>> m_answerNext; // command id -> reply body
};

} // namespace kvo::vboard

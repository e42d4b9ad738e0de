#pragma once

#include "vboard/EngineSettings.h"
#include "vboard/VirtualTag.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kvo::vboard {

// Which of the two layouts the board uses for its information reply.
enum class InfoLayout {
    Extended, // 179-byte body: board type, antenna and chip
    Short,    // 131-byte body of older boards: no board type, no antenna
};

// The kind of device the firmware (and its boot loader) reports in the version reply.
enum class DeviceKind {
    Reader,
    Listener,
};

// What the board tells about itself in its information reply. Texts longer than their field on the
// wire are cut to it.
struct BoardInfo
{
    InfoLayout layout = InfoLayout::Extended;
    // A stacked set-up: the MCU board's record leaves the chip open and the IC board names it.
    bool chipOnIcBoard = false;
    std::string boardTypeName = "KVO7XXKEB";
    std::string manufacturer = "Vorlant Electronics Corp.";
    std::string date = "20240301";
    std::string boardId = "EB000001";
    std::string boardName = "KVO7XXKEB";
    std::string appUrl = "vorlant.example/kvo7xxk";
    std::string boardVersion = "B";
    std::string antennaName = "50x50_T2_W075_G025";
    std::string siliconName = "KVO731K";
    std::string siliconDesignStep = "AA";
};

struct BoardOptions
{
    std::string name = "vboard0"; // names the registry entry "<name>.json" and the control socket
    std::string portPath;    // stable symlink to the current pty slave; empty = "<registryDir>/<name>.tty",
                             // or a private temporary folder when there is no registry
    std::string registryDir; // where the entry file goes; empty = no entry file
    bool wireModel = false;  // pace both directions at 115200 baud 8N1 (86.8 us a byte), frames whole
    std::chrono::milliseconds portAwayDelay{300}; // how long the port is gone after a restart

    // Identity.
    std::string ident = "KVO7XXKEB"; // answer to the identification request
    std::string bootLoaderIdent = "KVO TQ9 BOOT v3";
    std::string firmwareVersion = "1.5.0"; // "major.minor.patch", each 0 to 255
    std::string bootLoaderVersion = "3.0.0";
    bool developmentFirmware = false; // the version reply says "development firmware"
    DeviceKind deviceKind = DeviceKind::Reader;
    bool startInBootLoader = false; // no valid firmware: powers up in the boot loader
    uint8_t startMode = 0x00;       // mode byte after power-up (0x00 is idle)
    std::string serialNumber;       // USB serial number in the registry entry; empty = from the name
    std::string usbDescription = "KVO7XXKEB virtual evaluation board";
    BoardInfo info;

    // Behaviour.
    uint8_t successStatus = 0x00; // status byte of a successful full reply (0x20: reader board, system)
    bool modeGating = true;       // an application's start in another mode than its own is refused
    EngineSettings engines;
    std::vector<VirtualTag> tags; // in the field at the start

    std::size_t transcriptLimit = 10000; // oldest entries go first beyond this
};

// The serial number a board of that name announces unless told another: the number at the end of
// the name plus one, six digits ("vboard0" 000001, "vboard2" 000003), else one made from the name.
std::string serialNumberFor(const std::string &name);

// The board set-ups the tool knows, by name: board, chip and antenna joined with "+"
// ("KVO7XXKEB+KVO741K+50x50_T2_W075_G025"), compared without regard to case.
std::vector<std::string> setupNames();
// Makes `options` the named set-up (ident, board and type name, chip, design step "AA", antenna).
// False, with nothing changed, for an unknown name.
[[nodiscard]] bool applySetup(BoardOptions &options, const std::string &setupName);

} // namespace kvo::vboard

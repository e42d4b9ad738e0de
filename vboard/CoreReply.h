#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvo::vboard {

// What the board does with one command frame.
struct CoreReply
{
    enum class After {
        Nothing,
        RestartIntoBootLoader, // the port goes away and returns with the boot loader
        RestartFirmware,       // the port goes away and returns with the (new) firmware
    };
    std::vector<uint8_t> frame; // the reply with its length byte; empty = no reply
    std::string note;           // what the command was taken for, for the transcript
    After after = After::Nothing;
    // Applications the command stopped: their events not yet on the wire are dropped, so none
    // follows the reply.
    std::vector<int> stoppedSources = {};
};

} // namespace kvo::vboard

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Length checks and a readable form of the configuration records the board takes: system 0x89,
// polling 0x9D, EMVCo 0x9E, GPIO 0x87, host card emulation 0x93, NDEF write 0x9F, FeliCa 0x99.
namespace kvo::vboard::records {

struct Decoded
{
    bool accepted = false;
    std::string text;         // the record's fields, or why it was refused
    uint16_t refusalCode = 0; // the status code of a refusal
};

bool isRecordCommand(uint8_t commandId);
// `params` are the bytes after the command's 0x00.
Decoded decode(uint8_t commandId, const std::vector<uint8_t> &params);

} // namespace kvo::vboard::records

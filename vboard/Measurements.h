#pragma once

#include "vboard/CoreReply.h"

#include <cstdint>
#include <vector>

// The one-shot measurements that answer with results: DDPC thresholds 0x85, signal-detector
// threshold 0x86 and ESD calibration 0x8A. The values come from a simple model of the board, the
// same for the same parameters, so a test can tell them apart by what it asked for.
namespace kvo::vboard::measurements {

bool isMeasurement(uint8_t commandId);
// The DDPC switching threshold for a wave amplitude in percent: stronger fields switch later.
// The 0x85 reply and the RSSI events of 0x84 report the same.
uint16_t ddpcThreshold(uint8_t amplitude);
// `params` are the bytes after the command's 0x00.
CoreReply measure(uint8_t commandId, const std::vector<uint8_t> &params);

} // namespace kvo::vboard::measurements

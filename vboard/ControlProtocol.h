#pragma once

#include <chrono>
#include <string>

namespace kvo::vboard {

class VirtualBoard;

// The board's control requests, one JSON object per line in and out:
//   {"command": "unplug"}  ->  {"ok": true}     or  {"ok": false, "error": "..."}
// Commands: plug, unplug, status, setFirmwareVersion {version}, setIdent {ident}, setInfo {info},
// dropNextReply, cutNextReply {keep}, delayNextReply {ms}, answerNext {commandId, body (hex) |
// status, code}, failBlock {index}, sendRaw {hex}, injectEvent {code, payload (hex)}, transcript,
// clearTranscript. Byte strings are hexadecimal text.
class ControlProtocol
{
public:
    explicit ControlProtocol(VirtualBoard &board);

    // One request line to one reply line (without the line end). Never throws.
    std::string handle(const std::string &requestLine);

private:
    VirtualBoard &m_board;
    std::chrono::steady_clock::time_point m_epoch; // transcript times count from here
};

} // namespace kvo::vboard

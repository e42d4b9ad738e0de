#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kvo::vboard {

class VirtualBoard;

// The board's control requests, one JSON object per line in and out:
//   {"command": "unplug"}  ->  {"ok": true}     or  {"ok": false, "error": "..."}
// Byte strings are hexadecimal text. requests() lists every command with an example.
class ControlProtocol
{
public:
    explicit ControlProtocol(VirtualBoard &board);

    // One request line to one reply line (without the line end). Never throws.
    std::string handle(const std::string &requestLine);

    struct Request
    {
        const char *example; // a whole request line
        const char *meaning;
    };
    static const std::vector<Request> &requests();

private:
    VirtualBoard &m_board;
    std::chrono::steady_clock::time_point m_epoch; // transcript times count from here
};

} // namespace kvo::vboard

#pragma once

#include "vboard/ControlProtocol.h"

#include <map>
#include <string>
#include <thread>

namespace kvo::vboard {

class VirtualBoard;

// The board's control channel from outside the process: a Unix socket, one request line in and one
// reply line out (ControlProtocol). Only the user who runs the board may connect. Serves on a
// thread of its own.
class ControlServer
{
public:
    static constexpr std::size_t MAX_REQUEST = 1 << 20; // a longer line closes the connection

    ControlServer(VirtualBoard &board, std::string socketPath);
    ~ControlServer();
    ControlServer(const ControlServer &) = delete;
    ControlServer &operator=(const ControlServer &) = delete;

    // Binds the socket; a stale socket file of an ended board is replaced, a live one is not.
    [[nodiscard]] bool start(std::string *error);
    const std::string &socketPath() const { return m_path; }

private:
    void run();
    void serve(int client);

    ControlProtocol m_protocol;
    std::string m_path;
    int m_listen = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::map<int, std::string> m_clients; // descriptor -> bytes of the unfinished line
    std::thread m_thread;
};

} // namespace kvo::vboard

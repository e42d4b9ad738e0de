#pragma once

#include <string>

namespace kvo::vboard {

// Learns from the system whether the host has read from the board's port: each read of the pty's
// slave end is reported on a descriptor this object owns. The host's port is its own, opened for
// it alone, so the board cannot look at what it holds unread; a report of a read is what it can see.
class HostReadWatch
{
public:
    // Watches the slave the path leads to; isValid() is false when the system refuses.
    explicit HostReadWatch(const std::string &slavePath);
    ~HostReadWatch();
    HostReadWatch(const HostReadWatch &) = delete;
    HostReadWatch &operator=(const HostReadWatch &) = delete;

    bool isValid() const { return m_fd >= 0; }
    // Readable when a read was reported: for poll.
    int fd() const { return m_fd; }
    // Whether the host read since the last call; forgets the reads so far.
    bool takeReads();

private:
    int m_fd = -1;
};

} // namespace kvo::vboard

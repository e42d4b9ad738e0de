#pragma once

#include <string>

namespace kvo::vboard {

// The board's end of a pseudo-terminal pair, with a symlink at a stable path to the slave, so the
// host opens one name across unplug and replug. Raw 8-bit line; the master is non-blocking.
class PtyPort
{
public:
    explicit PtyPort(std::string linkPath);
    ~PtyPort();
    PtyPort(const PtyPort &) = delete;
    PtyPort &operator=(const PtyPort &) = delete;

    // A new pair and the symlink to its slave. The link path must be free or a symlink.
    [[nodiscard]] bool open(std::string *error);
    // Closes the master (the host's end then reads end-of-file) and removes the symlink.
    void close();
    int masterFd() const { return m_master; }
    const std::string &linkPath() const { return m_linkPath; }
    // True while no process has the slave open; then written bytes would wait for the next one.
    bool slaveClosed() const;
    // Drops what was written and not yet read by the host, so the next opener finds no stale bytes.
    void discardUnread();

private:
    std::string m_linkPath;
    int m_master = -1;
};

} // namespace kvo::vboard

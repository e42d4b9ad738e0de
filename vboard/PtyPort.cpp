/*
 * Creates a pseudo-terminal pair for the board, sets its line to raw 115200 baud, and publishes
 * the slave's name through a symlink at the fixed link path. open rebuilds everything by calling
 * close first, then swaps the new symlink in with a rename. close removes that symlink and closes
 * the master together. slaveClosed and discardUnread act only on an open master, and let the
 * caller hold back or drop output while no host has the port open.
 */
#include "vboard/PtyPort.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace kvo::vboard {

namespace {

// Reads errno at the moment of the call, so it must come straight after the failing call and
// before anything else that may change errno.
std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

bool fail(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

PtyPort::PtyPort(std::string linkPath)
    : m_linkPath(std::move(linkPath))
{}

PtyPort::~PtyPort()
{
    close();
}

bool PtyPort::open(std::string *error)
{
    close();
    struct stat existing
    {
    };
    // A regular file or directory at the link path is refused rather than replaced; an existing
    // symlink, even one to an earlier slave, is overwritten below.
    if (::lstat(m_linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode))
        return fail(error, m_linkPath + " exists and is not a symlink");

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return fail(error, systemError("posix_openpt"));
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        // The text is built before ::close, because ::close may change errno.
        const std::string text = systemError("pty set-up");
        ::close(master);
        return fail(error, text);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    // The line settings stay with the terminal while the master is open, so a host that only
    // opens the port already gets a raw 8-bit line.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        const std::string text = systemError(std::string("open ") + name);
        ::close(master);
        return fail(error, text);
    }
    termios settings{};
    ::tcgetattr(slave, &settings);
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B115200);
    ::cfsetospeed(&settings, B115200);
    ::tcsetattr(slave, TCSANOW, &settings);
    ::close(slave);

    // Replaced in one step, so the name never points nowhere while the board is plugged.
    const std::string temporary = m_linkPath + ".new";
    ::unlink(temporary.c_str());
    // symlink fails when its target path already exists, hence the unlink of the temporary just
    // above; rename then replaces any old link atomically.
    if (::symlink(name, temporary.c_str()) != 0 || ::rename(temporary.c_str(), m_linkPath.c_str()) != 0) {
        const std::string text = systemError("symlink " + m_linkPath);
        ::unlink(temporary.c_str());
        ::close(master);
        return fail(error, text);
    }
    m_master = master;
    return true;
}

void PtyPort::close()
{
    if (m_master < 0)
        return;
    struct stat existing
    {
    };
    // Only a symlink is removed, so anything else put at the path is left alone.
    if (::lstat(m_linkPath.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode))
        ::unlink(m_linkPath.c_str());
    ::close(m_master);
    m_master = -1;
}

bool PtyPort::slaveClosed() const
{
    if (m_master < 0)
        return true;
    pollfd probe{m_master, 0, 0};
    // POLLHUP is reported even though no events were asked for, and the zero timeout makes the
    // probe return at once.
    return ::poll(&probe, 1, 0) == 1 && (probe.revents & POLLHUP);
}

void PtyPort::discardUnread()
{
    if (m_master >= 0)
        ::tcflush(m_master, TCOFLUSH);
}

} // namespace kvo::vboard

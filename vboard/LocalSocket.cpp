/*
 * Small Unix-domain socket helpers: build an address from a path, open a connected stream socket,
 * and send a whole string across partial writes.
 */
#include "vboard/LocalSocket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvo::vboard::localsocket {

bool makeAddress(const std::string &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, so a path exactly as long as sun_path is
    // refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int connectTo(const sockaddr_un &address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // Saved because close may change errno, and callers read errno after the -1.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL makes a vanished peer an error return rather than a SIGPIPE.
        const ssize_t count = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        done += std::size_t(count);
    }
    return true;
}

} // namespace kvo::vboard::localsocket

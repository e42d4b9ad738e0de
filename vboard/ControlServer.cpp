/*
 * Serves ControlProtocol over a Unix stream socket on a thread of its own. start() replaces a
 * stale socket file, binds with owner-only permissions, listens, opens a non-blocking wake pipe
 * and starts run(). run() polls the pipe, the listener and every client, accepts only peers with
 * this process's effective uid, and passes readable clients to serve(). serve() buffers bytes per
 * descriptor and answers each complete line. The destructor wakes and joins the thread before
 * closing the descriptors that run() polls.
 */
#include "vboard/ControlServer.h"

#include "vboard/LocalSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace kvo::vboard {

namespace {

// Stores the text only when the caller passed a string, and always returns false, so callers can
// write return fail(...).
bool fail(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    return false;
}

// True when a board already answers on the socket.
bool socketInUse(const sockaddr_un &address)
{
    // A successful connect means a live server is listening; a failed one means the file is left
    // over from an ended board. The probe connection is closed at once.
    const int probe = localsocket::connectTo(address);
    if (probe >= 0)
        ::close(probe);
    return probe >= 0;
}

bool sameUser(int client)
{
    // SO_PEERCRED gives the connecting process's uid. A getsockopt failure counts as a different
    // user, so that client is closed.
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

} // namespace

ControlServer::ControlServer(VirtualBoard &board, std::string socketPath)
    : m_protocol(board)
    , m_path(std::move(socketPath))
{}

ControlServer::~ControlServer()
{
    // The thread exists only after a successful start. One byte on the pipe wakes poll so run()
    // returns, and the join has to come before any descriptor that run() polls is closed.
    if (m_thread.joinable()) {
        const char byte = 1;
        std::ignore = ::write(m_wakeWrite, &byte, 1);
        m_thread.join();
    }
    for (const auto &[client, pending] : m_clients)
        ::close(client);
    // The socket file is unlinked only when this object made the listener.
    if (m_listen >= 0) {
        ::close(m_listen);
        ::unlink(m_path.c_str());
    }
    if (m_wakeRead >= 0) {
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
    }
}

bool ControlServer::start(std::string *error)
{
    sockaddr_un address{};
    if (!localsocket::makeAddress(m_path, address))
        return fail(error, "The control socket path is too long: " + m_path);
    struct stat existing
    {
    };
    // lstat judges a symlink at the path as itself, which is not a socket, instead of following
    // it.
    if (::lstat(m_path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            return fail(error, m_path + " exists and is not a socket");
        if (socketInUse(address))
            return fail(error, "Another board already serves " + m_path);
        ::unlink(m_path.c_str());
    }
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return fail(error, std::string("socket: ") + std::strerror(errno));
    // Private from the start: the mode is set by the mask at bind, not after it.
    const mode_t previousMask = ::umask(0177);
    const int bound = ::bind(m_listen, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::umask(previousMask);
    if (bound != 0 || ::listen(m_listen, 8) != 0) {
        const std::string text = "Cannot serve " + m_path + ": " + std::strerror(errno);
        ::close(m_listen);
        m_listen = -1;
        return fail(error, text);
    }
    int fds[2];
    // If the pipe fails, m_listen stays open; the destructor closes it and removes the file.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(error, std::string("pipe: ") + std::strerror(errno));
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
    m_thread = std::thread([this] { run(); });
    return true;
}

void ControlServer::run()
{
    for (;;) {
        // The poll list is rebuilt on every pass because clients come and go. Slot 0 is the wake
        // pipe, slot 1 the listener, and clients start at slot 2.
        std::vector<pollfd> fds{{m_wakeRead, POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto &[client, pending] : m_clients)
            fds.push_back({client, POLLIN, 0});
        // The timeout is infinite. EINTR retries the poll, and any other poll error ends the
        // thread.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake pipe ends the loop, without reading the byte.
        if (fds[0].revents)
            return; // the server is being destroyed
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && sameUser(client))
                m_clients.emplace(client, std::string());
            else if (client >= 0)
                ::close(client);
        }
        // serve() may erase from m_clients, but this loop walks the fds copy, so an erase cannot
        // upset it.
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents)
                serve(fds[i].fd);
        }
    }
}

void ControlServer::serve(int client)
{
    char buffer[4096];
    // A recv of 0 (the peer closed) or an error closes the descriptor and forgets its buffer.
    const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
    std::string &pending = m_clients[client];
    if (count <= 0) {
        ::close(client);
        m_clients.erase(client);
        return;
    }
    pending.append(buffer, std::size_t(count));
    std::size_t end;
    // Several lines in one read are each answered in turn; a trailing partial line waits for the
    // next read.
    while ((end = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        std::ignore = localsocket::sendAll(client, m_protocol.handle(line) + '\n');
    }
    // Only the unfinished remainder counts against MAX_REQUEST. A partial line longer than that
    // gets one error reply and the connection is closed.
    if (pending.size() > MAX_REQUEST) {
        std::ignore = localsocket::sendAll(client, "{\"ok\":false,\"error\":\"Request too long\"}\n");
        ::close(client);
        m_clients.erase(client);
    }
}

} // namespace kvo::vboard

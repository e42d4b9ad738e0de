#include "app/PlatformUtilsLinux.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvo::ui {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the caller and the check's thread, which may outlive the caller's wait.
struct OnlineCheck
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;      // guarded by mutex
    bool reachable = false; // guarded by mutex
};

bool connectsBefore(const addrinfo &address, Clock::time_point deadline)
{
    const int fd =
        ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0)
        return false;
    bool connected = ::connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd writable{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        connected = left > 0 && ::poll(&writable, 1, static_cast<int>(left)) == 1 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::close(fd);
    return connected;
}

// Tries the host's addresses in turn until one accepts or the deadline has passed.
bool hostAccepts(const std::string &host, const std::string &port, Clock::time_point deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    for (const addrinfo *address = found; address && Clock::now() < deadline; address = address->ai_next) {
        if (connectsBefore(*address, deadline))
            return true;
    }
    return false;
}

} // namespace

PlatformUtilsLinux::PlatformUtilsLinux(const QString &host, uint16_t port, std::chrono::milliseconds timeout)
    : m_host(host)
    , m_port(port)
    , m_timeout(timeout)
{}

bool PlatformUtilsLinux::isOnline() const
{
    const Clock::time_point deadline = Clock::now() + m_timeout;
    const auto check = std::make_shared<OnlineCheck>();
    // The resolver has no time-out of ours: it runs on a thread of its own, which this call
    // leaves behind at the deadline and which ends when the resolver gives up.
    try {
        std::thread([check, host = m_host.toStdString(), port = std::to_string(m_port), deadline] {
            const bool answered = hostAccepts(host, port, deadline);
            const std::lock_guard lock(check->mutex);
            check->done = true;
            check->reachable = answered;
            check->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return false; // no thread to check with: treated as offline
    }
    std::unique_lock lock(check->mutex);
    check->finished.wait_until(lock, deadline, [&check] { return check->done; });
    return check->done && check->reachable;
}

} // namespace kvo::ui

#include "vboard/HostReadWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace kvo::vboard {

HostReadWatch::HostReadWatch(const std::string &slavePath)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && ::inotify_add_watch(m_fd, slavePath.c_str(), IN_ACCESS) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

HostReadWatch::~HostReadWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool HostReadWatch::takeReads()
{
    bool read = false;
    // Every report is one access of the one watched file, so only whether any came counts.
    alignas(inotify_event) char buffer[sizeof(inotify_event) * 32];
    while (m_fd >= 0 && ::read(m_fd, buffer, sizeof buffer) > 0)
        read = true;
    return read;
}

} // namespace kvo::vboard

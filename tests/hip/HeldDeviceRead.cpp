// The sanitizer runtime reads before any constructor of the program has run, so the state here
// needs no construction, and the functions reach the kernel by system call. No <unistd.h>: its
// declaration of read() may be an inline wrapper this definition would clash with.

#include "HeldDeviceRead.h"

#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <atomic>
#include <cstdarg>
#include <thread>

extern "C" long syscall(long number, ...) noexcept;

namespace {

constexpr auto LOOK_LIMIT = std::chrono::seconds(2);

std::atomic<int> heldFd{-1};
std::atomic<long long> holdMs{0};
std::atomic<bool> taken{false};

} // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    const auto result = static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, count));
    int expected = fd;
    if (result > 0 && fd >= 0 && heldFd.compare_exchange_strong(expected, -1)) {
        taken = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs.load()));
    }
    return result;
}

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    if (request == FIONREAD && fd >= 0 && fd == heldFd.load()) {
        const auto limit = std::chrono::steady_clock::now() + LOOK_LIMIT;
        while (!taken && heldFd.load() == fd && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return static_cast<int>(::syscall(SYS_ioctl, fd, request, argument));
}

HeldDeviceRead::HeldDeviceRead(int fd, std::chrono::milliseconds hold)
{
    holdMs = hold.count();
    taken = false;
    heldFd = fd;
}

HeldDeviceRead::~HeldDeviceRead()
{
    heldFd = -1;
}

bool HeldDeviceRead::bytesTaken() const
{
    return taken;
}

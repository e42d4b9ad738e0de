// The sanitizer runtime calls close() before any constructor of the program has run, so the state
// here needs no construction, and the functions reach the kernel by system call rather than by
// looking up the C library's own.

#include "support/DiskFault.h"

#include <QFile>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<bool> armed{false};
std::atomic<int> failed{0};
DiskFault::Call faultyCall = DiskFault::Call::Sync;
int faultError = 0;
char prefix[PATH_MAX] = {};

bool hits(DiskFault::Call call, int fd)
{
    if (!armed.load() || call != faultyCall)
        return false;
    // Only a file opened for writing has data to lose.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    return std::strncmp(path, prefix, std::strlen(prefix)) == 0;
}

int fail()
{
    ++failed;
    errno = faultError;
    return -1;
}

int sync(long number, int fd)
{
    if (hits(DiskFault::Call::Sync, fd))
        return fail();
    return int(::syscall(number, fd));
}

} // namespace

extern "C" int fdatasync(int fd)
{
    return sync(SYS_fdatasync, fd);
}

extern "C" int fsync(int fd)
{
    return sync(SYS_fsync, fd);
}

// As the kernel's: the descriptor is gone even when the close reports an error.
extern "C" int close(int fd)
{
    const bool hit = hits(DiskFault::Call::Close, fd);
    const int result = int(::syscall(SYS_close, fd));
    return hit ? fail() : result;
}

DiskFault::DiskFault(const QString &pathPrefix, Call call, int error)
{
    const QByteArray encoded = QFile::encodeName(pathPrefix);
    std::snprintf(prefix, sizeof prefix, "%s", encoded.constData());
    faultyCall = call;
    faultError = error;
    failed = 0;
    armed = true;
}

DiskFault::~DiskFault()
{
    armed = false;
}

int DiskFault::failures() const
{
    return failed.load();
}

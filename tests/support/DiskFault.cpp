// The sanitizer runtime calls close() before any constructor of the program has run, so the state
// here needs no construction, and the functions reach the kernel by system call rather than by
// looking up the C library's own.

#include "support/DiskFault.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<bool> armed{false};
std::atomic<int> failed{0};
DiskFault::Call faultyCall = DiskFault::Call::Sync;
int faultError = 0;
int spared = 0;
char prefix[PATH_MAX] = {};

// The files that matched, in the order they first did; guarded by filesLock.
struct File
{
    dev_t device;
    ino_t inode;
    bool failed;
};
constexpr int MAX_FILES = 64;
File files[MAX_FILES];
int fileCount = 0;
std::atomic_flag filesLock = ATOMIC_FLAG_INIT;

bool startsWithPrefix(const char *path)
{
    return std::strncmp(path, prefix, std::strlen(prefix)) == 0;
}

// Whether this call on this file is the one to fail: the first of a file not spared.
bool failsFirstTime(int fd)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return false;
    while (filesLock.test_and_set(std::memory_order_acquire)) {
    }
    int index = 0;
    while (index < fileCount && (files[index].device != status.st_dev || files[index].inode != status.st_ino))
        ++index;
    if (index == fileCount && fileCount < MAX_FILES)
        files[fileCount++] = {status.st_dev, status.st_ino, false};
    bool fails = false;
    if (index < fileCount && index >= spared && !files[index].failed)
        fails = files[index].failed = true;
    filesLock.clear(std::memory_order_release);
    return fails;
}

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
    return startsWithPrefix(path) && failsFirstTime(fd);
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

int openFile(const char *path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE && armed.load() && faultyCall == DiskFault::Call::OpenUnnamed) {
        char folder[PATH_MAX];
        std::snprintf(folder, sizeof folder, "%s/", path);
        if (startsWithPrefix(folder))
            return fail();
    }
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

mode_t modeArgument(int flags, va_list arguments)
{
    const bool takesMode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return takesMode ? mode_t(va_arg(arguments, unsigned int)) : 0;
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

extern "C" int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(path, flags, mode);
}

DiskFault::DiskFault(const QString &pathPrefix, Call call, int error, int sparedFiles)
{
    const QByteArray encoded = QFile::encodeName(pathPrefix);
    std::snprintf(prefix, sizeof prefix, "%s", encoded.constData());
    faultyCall = call;
    faultError = error;
    spared = sparedFiles;
    fileCount = 0;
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

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

// Files for tests: fixtures made on the fly, a disk that is full, folders that are read-only for
// root too, files that are no regular files, and a FIFO that lets a reader go.

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Empty when the file cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file that is no regular file at path, of kind "fifo", "socket" or "device". The device node
// has the numbers of the null device, so that nothing is harmed where a fault writes to it; only
// root may make one. False when it could not be made.
inline bool makeSpecialFile(const QString &path, const QString &kind)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == QLatin1String("device"))
        return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (kind != QLatin1String("socket") || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The socket's node stays after the socket is closed.
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// The type bits of what path names itself (a link is a link); 0 when nothing is there.
inline mode_t fileType(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// A file system that takes no more than a few bytes per file: writes past the limit fail as on
// a full disk, without any mount.
class FullDisk
{
public:
    FullDisk()
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = 64;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

// Root passes over file permissions; while this lives the calling thread obeys them, so a
// read-only folder is read-only here as well.
class ObeyFilePermissions
{
public:
    ObeyFilePermissions()
    {
        if (geteuid() != 0) {
            m_active = true;
            return;
        }
        if (syscall(SYS_capget, &m_header, m_data) != 0)
            return;
        m_effective = m_data[0].effective;
        m_data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = syscall(SYS_capset, &m_header, m_data) == 0;
        m_active = m_dropped;
    }
    ~ObeyFilePermissions()
    {
        if (m_dropped) {
            m_data[0].effective = m_effective;
            syscall(SYS_capset, &m_header, m_data);
        }
    }
    ObeyFilePermissions(const ObeyFilePermissions &) = delete;
    ObeyFilePermissions &operator=(const ObeyFilePermissions &) = delete;
    bool isActive() const { return m_active; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_data[2]{};
    uint32_t m_effective = 0;
    bool m_dropped = false;
    bool m_active = false;
};

// A FIFO. Opening it for reading waits for a writer, for good when none comes; so that a test of
// code that does so fails rather than hangs, a writer comes after a few seconds, closes again (the
// reader reads an empty file) and is recorded. Only code that opened the FIFO lets a writer in.
class Fifo
{
public:
    explicit Fifo(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        if (::mkfifo(m_path.constData(), 0600) == 0)
            m_thread = std::thread(&Fifo::letReadersGo, this);
    }
    ~Fifo()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    bool isMade() const { return m_thread.joinable(); }
    // Whether a reader had it open: one that was waiting, or one still reading.
    bool wasOpened() const { return m_opened; }

private:
    static constexpr std::chrono::seconds PATIENCE{5};
    static constexpr std::chrono::milliseconds RETRY{50};

    void letReadersGo()
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, PATIENCE, [this] { return m_done; }))
            return;
        while (!m_done) {
            // Without a reader this fails at once (ENXIO) and waits for nobody.
            const int writer = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                m_opened = true;
                ::close(writer);
            }
            m_wake.wait_for(lock, RETRY, [this] { return m_done; });
        }
    }

    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false; // guarded by m_mutex
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

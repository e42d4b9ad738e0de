#include "model/AtomicFileWriter.h"

#include "model/fileutils.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <thread>

namespace kvo::model {

namespace {

// New files get what the user's umask leaves of this.
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr int NAME_ATTEMPTS = 100;
// The kernel's own limit on the links one path may pass through.
constexpr int MAX_LINKS = 40;
// How long a save waits for another to let go of the fixed names of a folder (FixedNameLock).
constexpr std::chrono::milliseconds LOCK_PATIENCE{20};

// "<target>.XXXXXX", with six random letters and digits.
QByteArray temporaryName(const QByteArray &target)
{
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += LETTERS[QRandomGenerator::global()->bounded(int(sizeof LETTERS - 1))];
    return name;
}

// A random name beside target that take() could have: take() returns false with errno EEXIST
// where the name is in use. Empty, with errno set, where none could be had.
QByteArray takeRandomName(const QByteArray &target, const std::function<bool(const QByteArray &)> &take)
{
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const QByteArray name = temporaryName(target);
        if (take(name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// The one name an unnamed new file of target takes between its link and the rename. Always the
// same, so that a save killed in that instant leaves one file, which the next save replaces,
// rather than a new one each time.
QByteArray linkName(const QByteArray &target)
{
    return target + ".kvo-saving";
}

// The right to the fixed names (linkName) of the targets in one folder, held by one save at a time
// across all processes: an advisory lock on the folder, which the kernel drops when its holder
// dies. A holder keeps it for a link and a rename; a save does not wait longer than
// LOCK_PATIENCE for it, so that a holder that stopped (a debugger, a stopped job) or another
// program's lock on the folder never keeps the user waiting. Without the lock a save takes a
// random name, as where the folder cannot be opened or its file system has no such locks.
class FixedNameLock
{
public:
    explicit FixedNameLock(const QByteArray &folder)
        : m_fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + LOCK_PATIENCE;
        auto pause = std::chrono::microseconds(20);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            // flock() waits without a limit or not at all; a holder lets go within microseconds.
            std::this_thread::sleep_for(pause);
            pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(1));
        }
    }
    ~FixedNameLock()
    {
        if (m_fd >= 0) {
            // Let go before the close: a process forked meanwhile shares the descriptor.
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    FixedNameLock(const FixedNameLock &) = delete;
    FixedNameLock &operator=(const FixedNameLock &) = delete;

    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd;
};

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// The file that path names at the end of its symbolic links, also where the last link points at
// nothing yet: the save creates the file it points at. A relative link counts from its own folder.
bool resolveLinks(QByteArray path, QByteArray &resolved, int &error)
{
    for (int links = 0; links <= MAX_LINKS; ++links) {
        struct stat status = {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            resolved = path;
            return true;
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            error = errno;
            return false;
        }
        target.truncate(length);
        if (!target.startsWith('/') && path.contains('/'))
            target.prepend(folderOf(path) + '/');
        path = target;
    }
    error = ELOOP;
    return false;
}

QByteArray descriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// A file in folder that has no name until it is linked, so that a process killed while it writes
// leaves nothing behind. -1 with errno set when the file system cannot make one, or when there
// would be no way to link it (no /proc).
int openUnnamed(const QByteArray &folder, mode_t mode)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && ::access(descriptorPath(fd).constData(), F_OK) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// Errors with which a kernel or a file system says that it makes no unnamed files.
bool noUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &path)
    : m_path(path)
{}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

bool AtomicFileWriter::open()
{
    discard();
    m_error = 0;
    m_notRegular = false;
    m_folderRefused = false;
    int error = 0;
    if (!resolveLinks(QFile::encodeName(m_path), m_target, error))
        return fail(error);

    mode_t mode = NEW_FILE_MODE;
    struct stat existing = {};
    const bool replacing = ::stat(m_target.constData(), &existing) == 0;
    if (replacing) {
        if (S_ISDIR(existing.st_mode))
            return fail(EISDIR);
        // A FIFO, a socket or a device node stays what it is; the new file would take its place.
        if (!S_ISREG(existing.st_mode)) {
            m_notRegular = true;
            return fail(0); // no error of the system's
        }
        // The new file would replace one that the user may not change.
        if (::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0)
            return fail(errno);
        mode = existing.st_mode & 07777;
    }
    m_fd = openUnnamed(folderOf(m_target), mode);
    if (m_fd >= 0) {
        m_unnamed = true;
    } else if (!noUnnamedFiles(errno)) {
        m_folderRefused = errno == EACCES || errno == EPERM || errno == EROFS;
        return fail(errno);
    }
    if (m_fd < 0) {
        m_temporary = takeRandomName(m_target, [this, mode](const QByteArray &name) {
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            return m_fd >= 0;
        });
        if (m_fd < 0) {
            m_folderRefused = errno == EACCES || errno == EPERM || errno == EROFS;
            return fail(errno);
        }
    }
    // The umask applied at the creation; a replaced file keeps its own permissions whole.
    if (replacing && ::fchmod(m_fd, mode) != 0)
        return fail(errno);
    return true;
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (failed())
        return false; // the step that failed said why
    if (m_fd < 0 || m_finished)
        return fail(EBADF);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(m_fd, bytes.data() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 ? errno : EIO);
        done += written;
    }
    return true;
}

bool AtomicFileWriter::finish()
{
    if (failed())
        return false;
    if (m_finished)
        return true;
    if (m_fd < 0)
        return fail(EBADF);
    // A disk may report a write it lost only here, or only at the close (a network drive).
    if (::fdatasync(m_fd) != 0)
        return fail(errno);
    if (m_unnamed) {
        // The file must stay open until it is linked; closing a copy of its descriptor asks the
        // file system what the close would.
        const int copy = ::dup(m_fd);
        if (copy < 0)
            return fail(errno);
        if (::close(copy) != 0 && errno != EINTR)
            return fail(errno);
    } else {
        const int fd = m_fd;
        m_fd = -1;
        // An interrupted close has closed the file all the same, after its data reached the disk.
        if (::close(fd) != 0 && errno != EINTR)
            return fail(errno);
    }
    m_finished = true;
    return true;
}

bool AtomicFileWriter::commit()
{
    if (!finish())
        return false;
    if (!m_unnamed)
        return replaceTarget();
    // Where there is no file yet, the link itself is the save: nothing is left at any instant.
    if (linkAs(m_target)) {
        discard();
        return true;
    }
    if (errno != EEXIST)
        return fail(errno);
    // Otherwise the file is named only for the instant until the rename, by the fixed name while
    // the lock is held: the rename, and the removal after a failed one, then meet this save's
    // file and no other's.
    const FixedNameLock lock(folderOf(m_target));
    if (lock.isHeld() && linkAsFixedName())
        return replaceTarget();
    m_temporary = takeRandomName(m_target, [this](const QByteArray &name) { return linkAs(name); });
    if (m_temporary.isEmpty())
        return fail(errno);
    return replaceTarget();
}

bool AtomicFileWriter::linkAs(const QByteArray &name) const
{
    return ::linkat(AT_FDCWD, descriptorPath(m_fd).constData(), AT_FDCWD, name.constData(),
                    AT_SYMLINK_FOLLOW) == 0;
}

bool AtomicFileWriter::linkAsFixedName()
{
    const QByteArray name = linkName(m_target);
    if (!linkAs(name)) {
        // A file of that name is what a save killed after its link left; a name that cannot be
        // removed (a folder, another user's file in a shared folder) leaves this save a random one.
        if (errno != EEXIST || (::unlink(name.constData()) != 0 && errno != ENOENT) || !linkAs(name))
            return false;
    }
    m_temporary = name;
    return true;
}

bool AtomicFileWriter::replaceTarget()
{
    if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    // finish() has heard what the close had to say.
    discard();
    return true;
}

QString AtomicFileWriter::errorString() const
{
    if (m_notRegular)
        return OpenFailure{.notRegular = true}.text();
    return m_error == 0 ? QString() : qt_error_string(m_error);
}

bool AtomicFileWriter::fail(int error)
{
    m_error = error;
    discard();
    return false;
}

void AtomicFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
    m_unnamed = false;
    m_finished = false;
}

} // namespace kvo::model

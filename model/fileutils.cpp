/*
 * Opens user-named files read-only while refusing FIFOs, devices and folders, and reports why
 * through OpenFailure, whose text() turns the reason into a message.
 */
#include "model/fileutils.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kvo::model {

QString OpenFailure::text() const
{
    return notRegular ? QStringLiteral("it is not a regular file") : qt_error_string(error);
}

bool openRegularFile(const QString &path, QFile &file, OpenFailure &failure)
{
    failure = {};
    // The bundles lie in memory, where nothing waits.
    if (path.startsWith(QLatin1Char(':'))) {
        // A bundle path that QFile cannot open is reported as ENOENT, there being no system error
        // to pass on.
        if (file.open(QIODevice::ReadOnly))
            return true;
        failure.error = ENOENT;
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(name.constData(), &status) != 0) {
        failure.error = errno;
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        failure.notRegular = true;
        return false;
    }
    // O_NONBLOCK keeps this open from waiting should a FIFO have replaced the file since stat().
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        failure.error = errno;
        return false;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        failure.notRegular = true;
        ::close(fd);
        return false;
    }
    // A regular file reads the same without O_NONBLOCK.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // QFile gives no errno here, so EBADF is reported for the failure.
        failure.error = EBADF;
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace kvo::model

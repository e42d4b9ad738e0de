#include "apps/BoardPlug.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <array>
#include <cstdint>

namespace kvo::apps {

namespace {

#ifdef Q_OS_UNIX
// The file's identity and when it was made: a node made anew for a new plug-in may get the
// number of the one before (a pseudo-terminal does), but not its change time as well.
void appendNodeIdentity(QByteArray &identity, const struct stat &node)
{
    const std::array<int64_t, 5> fields{int64_t(node.st_dev), int64_t(node.st_ino), int64_t(node.st_rdev),
                                        int64_t(node.st_ctim.tv_sec), int64_t(node.st_ctim.tv_nsec)};
    identity.append(reinterpret_cast<const char *>(fields.data()), qsizetype(sizeof fields));
}
#endif

} // namespace

BoardPlug BoardPlug::of(const QString &port)
{
    BoardPlug plug{port, {}};
#ifdef Q_OS_UNIX
    // The name may be a link that is made again with the node, as the system's by-id names are.
    const QByteArray path = QFile::encodeName(devicePath(port));
    struct stat link = {};
    struct stat node = {};
    if (::lstat(path.constData(), &link) == 0 && ::stat(path.constData(), &node) == 0) {
        appendNodeIdentity(plug.node, link);
        appendNodeIdentity(plug.node, node);
    }
#endif
    return plug;
}

QString BoardPlug::devicePath(const QString &port)
{
    return port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
}

} // namespace kvo::apps

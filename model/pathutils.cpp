/*
 * Turns a user-given path into the cleaned absolute path of an existing file or folder; a missing
 * or empty path is logged under the model category and gives an empty result.
 */
#include "model/pathutils.h"

#include "model/logging.h"

#include <QDir>
#include <QFileInfo>

namespace kvo::model {

QString makePathAccessible(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        qCDebug(lcModel).noquote() << QStringLiteral("Could not retrieve short path for \"%1\"").arg(path);
        return {};
    }
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace kvo::model

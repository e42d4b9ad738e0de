#include "app/onlinehelp.h"

namespace kvo::ui {

QUrl manualUrl(const QString &version)
{
    const QString folder = version.isEmpty() ? QStringLiteral("latest") : QStringLiteral("v%1").arg(version);
    return QUrl(QStringLiteral("https://%1/reader-tools/KVO7xxK_MOX_Config_Tool/%2/user_manual/index.html")
                    .arg(MANUAL_HOST, folder));
}

} // namespace kvo::ui

/*
 * Builds the manual's URL from the tool version and opens it in the browser; when the platform
 * reports being offline or the browser does not open, a modal box shows the same URL as a link
 * instead.
 */
#include "app/onlinehelp.h"

#include "app/PlatformUtils.h"
#include "model/version.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace kvo::ui {

QUrl manualUrl(const QString &version)
{
    // An empty version picks the "latest" folder; version 2.1 gives "v2.1".
    const QString folder = version.isEmpty() ? QStringLiteral("latest") : QStringLiteral("v%1").arg(version);
    return QUrl(QStringLiteral("https://%1/reader-tools/KVO7xxK_MOX_Config_Tool/%2/user_manual/index.html")
                    .arg(MANUAL_HOST, folder));
}

void showManual(QWidget *parent, const PlatformUtils &platform)
{
    const QUrl manual = manualUrl(version::TARSOLA_VERSION);
    if (platform.isOnline() && QDesktopServices::openUrl(manual))
        return;
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Help"));
    box.setTextFormat(Qt::RichText);
    const QString link =
        QStringLiteral("<a href='%1'>Online manual</a>").arg(manual.toString(QUrl::FullyEncoded));
    box.setText(QCoreApplication::translate("kvo::ui::MainWindow",
                                            "%1 is currently not reachable, please check internet connection")
                    .arg(link));
    box.exec();
}

} // namespace kvo::ui

/*
 * Sets the organisation names, builds the application object, then sets its name, version and one
 * named property, opens the main window through startMainWindow() and runs the event loop until it
 * ends.
 */
#include "app/startup.h"
#include "model/version.h"

#include <QApplication>
#include <QtPlugin>

Q_IMPORT_PLUGIN(PngIconEnginePlugin)

int main(int argc, char *argv[])
{
    QApplication::setOrganizationName(version::TARSOLA_COMPANY_NAME);
    QApplication::setOrganizationDomain(version::TARSOLA_COMPANY_URL);
    QApplication app(argc, argv);
    app.setProperty("TARSOLA_POLLER_NAMEPROP", version::TARSOLA_READER_IOT_SILICON_NAME);
    QApplication::setApplicationName(version::TARSOLA_PRODUCT_NAME);
    QApplication::setApplicationVersion(version::TARSOLA_VERSION);
    kvo::ui::startMainWindow();
    return app.exec();
}

#include "app/startup.h"
#include "model/version.h"

#include <QApplication>
#include <QtPlugin>

#include <dlfcn.h>

#include <thread>

Q_IMPORT_PLUGIN(PngIconEnginePlugin)

namespace {

// Loading fontconfig's configuration (its XML files) is the longest single step before the window
// can measure its first text, and it needs nothing of Qt. So it runs on a thread of its own while
// the application connects to the display; the window, built after the join, finds it done. Qt
// links fontconfig itself, so the function is looked up, not linked; without it nothing runs.
std::thread warmUpFontconfig()
{
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return {};
    return std::thread(init);
}

} // namespace

int main(int argc, char *argv[])
{
    std::thread fontconfig = warmUpFontconfig();
    QApplication::setOrganizationName(version::TARSOLA_COMPANY_NAME);
    QApplication::setOrganizationDomain(version::TARSOLA_COMPANY_URL);
    QApplication app(argc, argv);
    app.setProperty("TARSOLA_POLLER_NAMEPROP", version::TARSOLA_READER_IOT_SILICON_NAME);
    QApplication::setApplicationName(version::TARSOLA_PRODUCT_NAME);
    QApplication::setApplicationVersion(version::TARSOLA_VERSION);
    if (fontconfig.joinable())
        fontconfig.join();
    kvo::ui::startMainWindow();
    return app.exec();
}

/*
 * Picks the Linux services, which check the manual's host and port with that class's default
 * time-out.
 */
#include "app/PlatformUtils.h"

#include "app/PlatformUtilsLinux.h"
#include "app/onlinehelp.h"

namespace kvo::ui {

std::unique_ptr<PlatformUtils> createPlatformUtils()
{
    return std::make_unique<PlatformUtilsLinux>(MANUAL_HOST, MANUAL_PORT,
                                                PlatformUtilsLinux::ONLINE_CHECK_TIMEOUT);
}

} // namespace kvo::ui

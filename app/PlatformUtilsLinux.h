#pragma once

#include "app/PlatformUtils.h"

#include <QString>

#include <chrono>
#include <cstdint>

namespace kvo::ui {

// The platform services on Linux. The online check opens a TCP connection to the host, as a
// browser would, and gives up at the time-out, however long the resolver or the host takes.
class PlatformUtilsLinux : public PlatformUtils
{
public:
    static constexpr std::chrono::milliseconds ONLINE_CHECK_TIMEOUT{2000};

    PlatformUtilsLinux(const QString &host, uint16_t port, std::chrono::milliseconds timeout);

    // True when a connection to the host was accepted within the time-out.
    [[nodiscard]] bool isOnline() const override;

private:
    QString m_host;
    uint16_t m_port;
    std::chrono::milliseconds m_timeout;
};

} // namespace kvo::ui

#pragma once

#include <memory>

namespace kvo::ui {

// What the shell asks of the desktop platform.
class PlatformUtils
{
public:
    virtual ~PlatformUtils() = default;

    // Whether the online manual's host can be reached. Blocks the caller for a bounded time.
    [[nodiscard]] virtual bool isOnline() const = 0;

protected:
    PlatformUtils() = default;
};

// The services of this platform; the caller owns them.
std::unique_ptr<PlatformUtils> createPlatformUtils();

} // namespace kvo::ui

// The virtual-board registry every board test of this process lists its boards in. Its variable
// is set once, before main and so before any thread: libraries that read the environment from
// threads of their own (the port scan's udev, font configuration) would read freed memory if a
// test set it while they run.

#include "support/BoardRegistry.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string makeRegistryDir()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvo-test-registry-XXXXXX";
    if (!::mkdtemp(pattern.data())) { // made for this user alone, as the host requires
        std::perror("kvo-test-registry");
        std::abort();
    }
    ::setenv(kvo::usb::REGISTRY_ENV, pattern.c_str(), 1);
    return pattern;
}

struct ProcessRegistry
{
    const std::string path = makeRegistryDir();
    ~ProcessRegistry()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const ProcessRegistry processRegistry;

} // namespace

QString BoardRegistry::processDir()
{
    return QString::fromStdString(processRegistry.path);
}

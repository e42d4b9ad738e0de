#include "support/DirListings.h"

#include "support/ListingHold.h"

#include <QFile>

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

std::mutex listingsMutex;
pthread_t owner{};                          // guarded by listingsMutex
std::vector<std::string> *listed = nullptr; // guarded by listingsMutex; null while no object lives

using OpenDir = DIR *(*)(const char *);

// The next definition: the C library's, or the sanitizer's, which then calls the library's.
OpenDir nextOpenDir()
{
    static const auto next = reinterpret_cast<OpenDir>(::dlsym(RTLD_NEXT, "opendir"));
    if (!next) {
        std::fputs("DirListings: no opendir() to call\n", stderr);
        std::abort();
    }
    return next;
}

} // namespace

extern "C" DIR *opendir(const char *name)
{
    if (name) {
        {
            const std::lock_guard lock(listingsMutex);
            if (listed && pthread_equal(pthread_self(), owner))
                listed->emplace_back(name);
        }
        ListingHold::listing(name); // after the lock: a held thread must not keep other listings waiting
    }
    return nextOpenDir()(name);
}

DirListings::DirListings()
{
    const std::lock_guard lock(listingsMutex);
    if (listed)
        std::abort(); // one object at a time
    listed = new std::vector<std::string>;
    owner = pthread_self();
}

DirListings::~DirListings()
{
    const std::lock_guard lock(listingsMutex);
    delete std::exchange(listed, nullptr);
}

int DirListings::count(const QString &prefix) const
{
    const std::string wanted = QFile::encodeName(prefix).toStdString();
    const std::lock_guard lock(listingsMutex);
    int found = 0;
    for (const std::string &path : *listed) {
        if (path.compare(0, wanted.size(), wanted) == 0)
            ++found;
    }
    return found;
}

void DirListings::clear()
{
    const std::lock_guard lock(listingsMutex);
    listed->clear();
}

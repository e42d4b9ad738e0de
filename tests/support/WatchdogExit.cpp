// Qt Test runs a watchdog thread in every test program ("QtTest Watchdog"). It is joined before
// main returns, but the thread frees its last block (its QThread's thread data, allocated in
// QThreadPrivate's constructor) only on its own way out, after the join has returned. On a busy
// machine LeakSanitizer, which looks at exit, can come before that and report the block as a
// direct leak inside Qt. So at exit, and before LeakSanitizer looks, this waits until the thread
// is gone. Nothing is suppressed: every leak of ours is still reported, and a watchdog that does
// not end within 10 s is left for LeakSanitizer to see.

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

bool watchdogRuns()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "QtTest Watchdog") {
            found = true;
            break;
        }
    }
    ::closedir(tasks);
    return found;
}

void awaitWatchdogEnd()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (watchdogRuns() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Registered while the program starts, after the sanitizer registered its own check at exit:
// handlers run in reverse order, so this one runs first.
[[maybe_unused]] const int registered = std::atexit(awaitWatchdogEnd);

} // namespace

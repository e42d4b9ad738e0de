// A QThread frees its last block (its thread data, allocated in QThreadPrivate's constructor) only
// on the OS thread's own way out, after wait() has returned. Qt Test's watchdog ("QtTest
// Watchdog"), which every test program runs, and the worker threads some tests start are joined
// before main returns, yet on a busy machine LeakSanitizer, which looks at exit, can come before
// they are gone and report that block as a direct leak inside Qt. So at exit, and before
// LeakSanitizer looks, this waits until the main thread is the only one left. Nothing is
// suppressed: every leak of ours is still reported, and a thread that does not end within 10 s is
// left for LeakSanitizer to see.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

bool otherThreadsRun()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return false;
    const std::string self = std::to_string(::getpid());
    bool found = false;
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.' && self != entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(tasks);
    return found;
}

void awaitOtherThreadsEnd()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (otherThreadsRun() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Registered while the program starts, after the sanitizer registered its own check at exit:
// handlers run in reverse order, so this one runs first.
[[maybe_unused]] const int registered = std::atexit(awaitOtherThreadsEnd);

} // namespace

#include "support/RenameHold.h"

#include <QFile>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr std::chrono::minutes HOLD_LIMIT{1};

struct State
{
    std::mutex mutex; // guards the rest
    std::condition_variable changed;
    std::string target;
    bool armed = false; // an object lives and has not held a thread yet
    bool holding = false;
    bool released = false;
};

// Lives as long as the program: a rename may come after the object has gone.
State &state()
{
    static State s;
    return s;
}

using Rename = int (*)(const char *, const char *);

// The next definition: the C library's, or the sanitizer's, which then calls the library's.
Rename nextRename()
{
    static const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    if (!next) {
        std::fputs("RenameHold: no rename() to call\n", stderr);
        std::abort();
    }
    return next;
}

} // namespace

extern "C" int rename(const char *from, const char *to)
{
    State &s = state();
    {
        std::unique_lock lock(s.mutex);
        if (s.armed && to && s.target == to) {
            s.armed = false;
            s.holding = true;
            s.changed.notify_all();
            s.changed.wait_for(lock, HOLD_LIMIT, [&s] { return s.released; });
            s.holding = false;
            s.changed.notify_all();
        }
    }
    return nextRename()(from, to);
}

RenameHold::RenameHold(const QString &target)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    if (s.armed || s.holding)
        std::abort(); // one object at a time
    s.target = QFile::encodeName(target).toStdString();
    s.armed = true;
    s.released = false;
}

RenameHold::~RenameHold()
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    s.armed = false;
    s.released = true;
    s.changed.notify_all();
    // The held thread leaves before the hold is gone.
    s.changed.wait(lock, [&s] { return !s.holding; });
}

bool RenameHold::waitHeld(int timeoutMs)
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&s] { return s.holding; });
}

void RenameHold::release()
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.released = true;
    s.changed.notify_all();
}

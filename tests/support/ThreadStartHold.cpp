#include "support/ThreadStartHold.h"

#include "support/ThreadHold.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Made on first use and never destroyed: threads start before main and after it.
struct State
{
    std::mutex mutex;
    bool armed = false; // guarded by mutex
    pthread_t maker{};  // guarded by mutex
    ThreadHold hold;
    std::atomic<pid_t> held{0};
};

State &state()
{
    static State *const s = new State;
    return *s;
}

using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

// The next definition: the sanitizer's, which then calls the library's, or the library's.
Create nextCreate()
{
    static const auto next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (!next) {
        std::fputs("ThreadStartHold: no pthread_create() to call\n", stderr);
        std::abort();
    }
    return next;
}

struct Start
{
    void *(*routine)(void *);
    void *argument;
};

void *heldStart(void *start)
{
    const Start wanted = *static_cast<Start *>(start);
    delete static_cast<Start *>(start);
    State &s = state();
    const pid_t self = ::gettid();
    s.hold.holdHere([&s, self] {
        s.held = self; // asked only while the hold is armed, so only by the thread it holds
        return true;
    });
    return wanted.routine(wanted.argument);
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *),
                              void *argument)
{
    State &s = state();
    bool wanted = false;
    {
        const std::lock_guard lock(s.mutex);
        wanted = s.armed && !pthread_equal(pthread_self(), s.maker);
    }
    if (!wanted)
        return nextCreate()(thread, attributes, routine, argument);
    auto *start = new Start{routine, argument};
    const int result = nextCreate()(thread, attributes, &heldStart, start);
    if (result != 0)
        delete start;
    return result;
}

ThreadStartHold::ThreadStartHold()
{
    State &s = state();
    s.held = 0;
    s.hold.arm([] {});
    const std::lock_guard lock(s.mutex);
    s.armed = true;
    s.maker = pthread_self();
}

ThreadStartHold::~ThreadStartHold()
{
    State &s = state();
    {
        const std::lock_guard lock(s.mutex);
        s.armed = false;
    }
    s.hold.end();
}

bool ThreadStartHold::waitHeld(int timeoutMs)
{
    return state().hold.waitHeld(timeoutMs);
}

bool ThreadStartHold::holding() const
{
    return state().hold.holding();
}

bool ThreadStartHold::threadWentOn() const
{
    // The id is set in the step that starts the hold, so a thread seen with it and not held has left.
    return state().held != 0 && !state().hold.holding();
}

pid_t ThreadStartHold::heldThread() const
{
    return state().held;
}

void ThreadStartHold::release()
{
    state().hold.release();
}

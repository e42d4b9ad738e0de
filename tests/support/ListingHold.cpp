#include "support/ListingHold.h"

#include <QFile>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr std::chrono::minutes HOLD_LIMIT{1};

// Made on first use and never destroyed: opendir() runs before main and after it.
struct State
{
    std::mutex mutex; // guards the rest
    std::condition_variable changed;
    bool live = false;  // a hold object exists
    bool armed = false; // it has not held a thread yet
    bool holding = false;
    bool released = false;
    pthread_t maker{};
    std::string prefix;
};

State &state()
{
    static State *const s = new State;
    return *s;
}

} // namespace

ListingHold::ListingHold(const QString &prefix)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    if (s.live)
        std::abort(); // one hold at a time
    s.live = true;
    s.armed = true;
    s.holding = false;
    s.released = false;
    s.maker = pthread_self();
    s.prefix = QFile::encodeName(prefix).toStdString();
}

ListingHold::~ListingHold()
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    s.armed = false;
    s.released = true;
    s.changed.notify_all();
    s.changed.wait(lock, [&s] { return !s.holding; }); // the thread leaves before the hold is gone
    s.live = false;
}

bool ListingHold::waitHeld(int timeoutMs)
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&s] { return s.holding; });
}

bool ListingHold::holding() const
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    return s.holding;
}

void ListingHold::release()
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.released = true;
    s.changed.notify_all();
}

void ListingHold::listing(const char *path)
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    if (!s.armed || pthread_equal(pthread_self(), s.maker) ||
        std::string(path).compare(0, s.prefix.size(), s.prefix) != 0)
        return;
    s.armed = false;
    s.holding = true;
    s.changed.notify_all();
    s.changed.wait_for(lock, HOLD_LIMIT, [&s] { return s.released; });
    s.holding = false;
    s.changed.notify_all();
}

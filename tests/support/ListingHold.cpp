#include "support/ListingHold.h"

#include "support/ThreadHold.h"

#include <QFile>

#include <pthread.h>

#include <string>

namespace {

// Made on first use and never destroyed: opendir() runs before main and after it.
struct State
{
    ThreadHold hold;
    pthread_t maker{};  // guarded by the hold
    std::string prefix; // guarded by the hold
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
    s.hold.arm([&s, &prefix] {
        s.maker = pthread_self();
        s.prefix = QFile::encodeName(prefix).toStdString();
    });
}

ListingHold::~ListingHold()
{
    state().hold.end();
}

bool ListingHold::holding() const
{
    return state().hold.holding();
}

void ListingHold::release()
{
    state().hold.release();
}

void ListingHold::listing(const char *path)
{
    State &s = state();
    s.hold.holdHere([&s, path] {
        return !pthread_equal(pthread_self(), s.maker) &&
               std::string(path).compare(0, s.prefix.size(), s.prefix) == 0;
    });
}

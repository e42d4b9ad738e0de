#include "support/RenameHold.h"

#include "support/ThreadHold.h"

#include <QFile>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Lives as long as the program: a rename may come after the object has gone.
struct State
{
    ThreadHold hold;
    std::string target; // guarded by the hold
};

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
    s.hold.holdHere([&s, to] { return to && s.target == to; });
    return nextRename()(from, to);
}

RenameHold::RenameHold(const QString &target)
{
    State &s = state();
    s.hold.arm([&s, &target] { s.target = QFile::encodeName(target).toStdString(); });
}

RenameHold::~RenameHold()
{
    state().hold.end();
}

bool RenameHold::waitHeld(int timeoutMs)
{
    return state().hold.waitHeld(timeoutMs);
}

void RenameHold::release()
{
    state().hold.release();
}

#pragma once

#include <sys/types.h>

// Keeps a new thread at its very start, before it runs any code of its own, until the test
// releases it, as a busy machine can leave a new thread waiting for its first turn. While an
// object lives, the first thread started by a thread other than the one that made the object is
// held, and at most a minute, so no test hangs in it; later threads pass. The program's own
// pthread_create() stands in for the C library's for the whole program; a test program gets it by
// linking kvo_test_thread_start_hold. One object at a time.
class ThreadStartHold
{
public:
    ThreadStartHold();
    // Lets a held thread go and waits until it has left.
    ~ThreadStartHold();
    ThreadStartHold(const ThreadStartHold &) = delete;
    ThreadStartHold &operator=(const ThreadStartHold &) = delete;

    // True once a thread is held, false when none was within timeoutMs.
    [[nodiscard]] bool waitHeld(int timeoutMs);
    [[nodiscard]] bool holding() const;
    // True once a thread was held and has gone on since; false too while none has come to the hold.
    [[nodiscard]] bool threadWentOn() const;
    // The system's id of the thread that was held (for /proc, getpriority()), 0 before one was.
    pid_t heldThread() const;
    // Lets the held thread run.
    void release();
};

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

// Keeps one thread at a point the test chooses until the test lets it go, as a busy machine can
// keep a thread anywhere. Once armed, the first thread that reaches holdHere() and is wanted there
// is held, and at most a minute, so no test hangs in it; later threads pass.
class ThreadHold
{
public:
    // Arms the hold; setUp() runs under its lock, for what wanted() will read. One hold at a time.
    template <typename SetUp> void arm(SetUp setUp)
    {
        const std::lock_guard lock(m_mutex);
        if (m_armed || m_holding)
            std::abort();
        setUp();
        m_armed = true;
        m_released = false;
    }

    // Holds the calling thread when the hold is armed and wanted() says so (asked under the lock).
    template <typename Wanted> void holdHere(Wanted wanted)
    {
        std::unique_lock lock(m_mutex);
        if (!m_armed || !wanted())
            return;
        m_armed = false;
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_released; });
        m_holding = false;
        m_changed.notify_all();
    }

    // True once a thread is held, false when none was within timeoutMs.
    [[nodiscard]] bool waitHeld(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_holding; });
    }
    [[nodiscard]] bool holding() const
    {
        const std::lock_guard lock(m_mutex);
        return m_holding;
    }
    // Lets a held thread go on.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Holds no more threads, lets a held one go and waits until it has left.
    void end()
    {
        std::unique_lock lock(m_mutex);
        m_armed = false;
        m_released = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_holding; });
    }

private:
    mutable std::mutex m_mutex; // guards the rest
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_holding = false;
    bool m_released = false;
};

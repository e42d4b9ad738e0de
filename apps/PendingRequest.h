#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace kvo::apps {

// A request that a view hands to its running application, such as new settings for the board.
// The GUI thread set()s it and wakes the worker (HipMeasurement::dataAvailable()); the worker's
// handleUpdateRequests() take()s a copy and sends it after the lock is released, so the GUI never
// waits for a board command. Only the latest request goes out. Mutex is the application's update
// lock (QMutex or std::mutex), which guards the value and its pending flag and outlives this.
//
//     bool GpioApp::handleUpdateRequests(bool &ackPending)
//     {
//         const auto request = m_request.take();
//         if (!request)
//             return true;
//         ackPending = true;
//         return kvo::hip::writeGpioConfig(*m_mainComm, *request).success();
//     }
template <typename T, typename Mutex> class PendingRequest
{
public:
    explicit PendingRequest(Mutex &mutex, T initial = T(), bool pending = false)
        : m_mutex(mutex)
        , m_value(std::move(initial))
        , m_pending(pending)
    {}

    // GUI thread: replaces a request the worker has not taken yet.
    void set(T value)
    {
        const std::lock_guard lock(m_mutex);
        m_value = std::move(value);
        m_pending = true;
    }

    // Worker: a copy of the pending request, which is then no longer pending; nothing when none is.
    [[nodiscard]] std::optional<T> take()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_pending)
            return std::nullopt;
        m_pending = false;
        return m_value;
    }

    // Worker: a copy of the request, pending or not, which stays as it is.
    [[nodiscard]] T peek() const
    {
        const std::lock_guard lock(m_mutex);
        return m_value;
    }

private:
    Mutex &m_mutex;
    T m_value;
    bool m_pending;
};

} // namespace kvo::apps

#pragma once

#include "apps/BoardPlug.h"
#include "hip/StatusCode.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>

#include <any>
#include <cstdint>
#include <optional>
#include <tuple>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace kvo::model {
class KvoConfig;
}

namespace kvo::apps {

// The process-wide store of what is still to go to the board: at most one value per type (the HIP
// configuration records and the port-name pair of the next run). The GUI thread fills it, the
// application workers read and empty it; every operation takes m_mutex and hands out copies, so no
// reference into the store ever crosses threads. It also knows which board the records went to
// last and what that board was sent, so that a board that may have lost them gets them again.
class Cache : public QObject
{
    Q_OBJECT
public:
    // Created without a parent on the first call and never deleted.
    static Cache *instance();

public: // any thread
    // Stores a copy, replacing the earlier value of T.
    template <typename T> void set(T value);
    // A copy of the value of T. Throws HipCmdException when there is none.
    template <typename T> [[nodiscard]] T get() const;
    // The value of T, which leaves the store. Throws HipCmdException when there is none.
    template <typename T> [[nodiscard]] T pop();
    template <typename T> void remove();
    template <typename T> [[nodiscard]] bool has() const;
    void clear();

    // The board the records go to from now on. When it is not certainly the plug-in they went to
    // last (another port, the board plugged in again, or one the system cannot tell apart), every
    // record sent to that one is due again, unless a newer value of its type waits already.
    void useBoard(const BoardPlug &board);
    // Hands a copy of the value of T to send (any callable taking const T& and returning a
    // StatusCode) and returns its status; nothing when there is no value of T. On success the value
    // is removed, unless a newer one was stored while send ran: a settings change made during a
    // send is sent next time. Either way the board now holds the value sent, which is kept for
    // useBoard(). send runs without the lock held and may throw.
    template <typename T, typename Send> std::optional<kvo::hip::StatusCode> sendPending(Send &&send);

public: // GUI thread
    // Converts the configuration's system, polling, poller-parameter and listener-OEM settings into
    // their records now and again on every settingsUpdated() of those settings. Attaching the same
    // configuration again changes nothing; attaching another one leaves the earlier one unwatched.
    void attachCacheUpdaters(kvo::model::KvoConfig *config);

private:
    Cache() = default;
    ~Cache() override;

    struct Entry
    {
        std::any value;
        uint64_t stamp = 0; // tells a value from any value of T stored later
    };

    void store(std::type_index type, std::any value);
    [[nodiscard]] const Entry &entryOf(const std::type_info &type) const; // throws; m_mutex held
    // The value of type with this stamp went to the board: it leaves the store unless a newer one
    // replaced it, and is kept as the board's.
    void sent(std::type_index type, uint64_t stamp, std::any value);
    [[noreturn]] static void throwMissing(const std::type_info &type);

    // The updater of the settings object that the KvoConfig accessor SettingsOf returns: converts
    // that object of m_config into its record. GUI thread.
    template <auto SettingsOf> void update();
    // Runs the updater once and ties it to the settings object of config, untying it from the one
    // of previous.
    template <auto SettingsOf> void watch(kvo::model::KvoConfig *previous, kvo::model::KvoConfig *config);

    mutable QMutex m_mutex; // guards m_entries, m_nextStamp, m_board and m_onBoard
    std::unordered_map<std::type_index, Entry> m_entries;
    uint64_t m_nextStamp = 1;
    std::optional<BoardPlug> m_board;                        // the board the records went to last
    std::unordered_map<std::type_index, std::any> m_onBoard; // what m_board was sent, by type

    QPointer<kvo::model::KvoConfig> m_config; // attached last; not owned; GUI thread
};

template <typename T> void Cache::set(T value)
{
    store(typeid(T), std::any(std::move(value)));
}

template <typename T> T Cache::get() const
{
    const QMutexLocker lock(&m_mutex);
    return std::any_cast<const T &>(entryOf(typeid(T)).value);
}

template <typename T> T Cache::pop()
{
    const QMutexLocker lock(&m_mutex);
    T value = std::any_cast<const T &>(entryOf(typeid(T)).value);
    m_entries.erase(typeid(T));
    return value;
}

template <typename T> void Cache::remove()
{
    const QMutexLocker lock(&m_mutex);
    m_entries.erase(typeid(T));
}

template <typename T> bool Cache::has() const
{
    const QMutexLocker lock(&m_mutex);
    return m_entries.count(typeid(T)) != 0;
}

template <typename T, typename Send> std::optional<kvo::hip::StatusCode> Cache::sendPending(Send &&send)
{
    std::optional<T> value;
    uint64_t stamp = 0;
    {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_entries.find(typeid(T));
        if (it == m_entries.end())
            return std::nullopt;
        value = std::any_cast<const T &>(it->second.value);
        stamp = it->second.stamp;
    }
    const kvo::hip::StatusCode status = std::forward<Send>(send)(std::as_const(*value));
    if (status.success())
        sent(typeid(T), stamp, std::any(std::move(*value)));
    return status;
}

} // namespace kvo::apps

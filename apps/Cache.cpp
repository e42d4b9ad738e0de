/*
 * Implements the process-wide store: the singleton built on first use, stamped storage, the record
 * of what the board was sent, and the settings updaters. Every store() gives its value a fresh
 * stamp from m_nextStamp, so sent() can tell whether the value it sent has since been replaced.
 * useBoard() moves what the last board held back into the store when the board is not certainly
 * the same. On the GUI thread, attachCacheUpdaters() converts each settings object once and ties
 * its settingsUpdated() to update<SettingsOf>(), which stores the converted record through set().
 */
#include "apps/Cache.h"

#include "apps/PollingConfigConverter.h"
#include "apps/logging.h"
#include "hip/HipCmdException.h"
#include "model/AppConfigListenerOemParams.h"
#include "model/AppConfigPollerParams.h"
#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/SystemConfig.h"

#include <QCoreApplication>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace kvo::apps {

namespace {

// "kvo::hip::SystemConfig" rather than the mangled name the type information holds.
QString typeName(const std::type_info &type)
{
    // __cxa_demangle returns a malloc'd buffer, so the unique_ptr frees it with std::free; on a
    // nonzero status or a null result the raw type name is used instead.
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

// The updaters run inside the emission, on the GUI thread that owns the settings; a second
// attachment must not add a second connection.
constexpr auto UPDATER_CONNECTION = Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection);

} // namespace

Cache *Cache::instance()
{
    // A function-local static is initialised exactly once, even when several threads call
    // instance() at the same time.
    static Cache *const cache = [] {
        auto *created = new Cache();
        // The updater connections' context belongs with the settings objects, whichever thread asks first.
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return cache;
}

Cache::~Cache() = default;

void Cache::clear()
{
    // The board is forgotten too, so the next useBoard() counts as a new board but has nothing to
    // queue again.
    const QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_board.reset();
    m_onBoard.clear();
}

void Cache::store(std::type_index type, std::any value)
{
    const QMutexLocker lock(&m_mutex);
    // operator[] creates the entry when the type has none yet.
    Entry &entry = m_entries[type];
    entry.value = std::move(value);
    // Stamps only grow: storing SystemConfig twice gives stamps 1 and 2, so a sent() carrying
    // stamp 1 leaves the value with stamp 2 in place.
    entry.stamp = m_nextStamp++;
}

// The caller holds m_mutex, and the returned reference is valid only while it does.
const Cache::Entry &Cache::entryOf(const std::type_info &type) const
{
    const auto it = m_entries.find(type);
    if (it == m_entries.end())
        throwMissing(type);
    return it->second;
}

void Cache::sent(std::type_index type, uint64_t stamp, std::any value)
{
    const QMutexLocker lock(&m_mutex);
    // Kept whether or not the entry is erased, because the board now holds this value.
    m_onBoard[type] = std::move(value);
    const auto it = m_entries.find(type);
    if (it != m_entries.end() && it->second.stamp == stamp)
        m_entries.erase(it);
}

void Cache::useBoard(const BoardPlug &board)
{
    const QMutexLocker lock(&m_mutex);
    // The same plug-in keeps what it was sent, so nothing is queued again.
    if (m_board && m_board->sameAs(board))
        return;
    m_board = board;
    // The board may have lost what it was sent: powered down, or another one.
    for (auto &[type, value] : m_onBoard) {
        // A newer waiting value of the type wins over the one the old board held; a re-queued
        // value gets a fresh stamp.
        if (m_entries.count(type) == 0)
            m_entries[type] = Entry{std::move(value), m_nextStamp++};
    }
    m_onBoard.clear();
}

void Cache::throwMissing(const std::type_info &type)
{
    throw kvo::hip::HipCmdException(tr("No object type \"%1\" is present in cache").arg(typeName(type)));
}

template <auto SettingsOf> void Cache::update()
{
    // m_config is a QPointer, so after the configuration is deleted this does nothing.
    if (m_config)
        set(convertConfig((m_config.data()->*SettingsOf)()));
}

template <auto SettingsOf> void Cache::watch(kvo::model::KvoConfig *previous, kvo::model::KvoConfig *config)
{
    // When the same configuration is attached again nothing is disconnected; UniqueConnection
    // keeps the connect below from adding a duplicate.
    if (previous && previous != config)
        disconnect((previous->*SettingsOf)(), nullptr, this, nullptr);
    update<SettingsOf>();
    auto *settings = (config->*SettingsOf)();
    connect(settings, &std::remove_pointer_t<decltype(settings)>::settingsUpdated, this,
            &Cache::update<SettingsOf>, UPDATER_CONNECTION);
}

void Cache::attachCacheUpdaters(kvo::model::KvoConfig *config)
{
    if (!config) {
        qCWarning(lcApps) << "No configuration to attach the cache to";
        return;
    }
    // Read before m_config is overwritten, so that watch() can untie the old settings objects.
    kvo::model::KvoConfig *const previous = m_config;
    m_config = config;
    watch<&kvo::model::KvoConfig::appConfigPolling>(previous, config);
    watch<&kvo::model::KvoConfig::appConfigPollerParams>(previous, config);
    watch<&kvo::model::KvoConfig::appConfigListenerOemParams>(previous, config);
    watch<&kvo::model::KvoConfig::systemConfig>(previous, config);
}

} // namespace kvo::apps

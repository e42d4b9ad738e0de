/*
 * Exercises the process-wide Cache through its typed entries, one value per type, with `set`,
 * `get`, `pop`, `has`, `remove` and `clear`. It also covers the updaters that
 * `attachCacheUpdaters` connects to a KvoConfig, which turn each settings group into its hip
 * record, and `useBoard`, which decides whether records already sent are due again for a plug-in.
 * Finally it covers `sendPending`, which hands the stored record to a sender and drops the entry
 * only on success. Every test reaches the same singleton, so `init` clears it first and tests
 * never rely on each other's entries. Tests with worker threads coordinate through semaphores
 * bounded by RUN_TIMEOUT_MS, so a hang fails instead of blocking the run.
 */
#include "apps/BoardPlug.h"
#include "apps/Cache.h"
#include "apps/PollingConfigConverter.h"
#include "hip/HipCmdException.h"
#include "hip/HipCommands.h"
#include "hip/ListenerOemParamsConfiguration.h"
#include "hip/PollerParamsConfiguration.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/SystemConfig.h"
#include "model/AppConfigListenerOemParams.h"
#include "model/AppConfigPollerParams.h"
#include "model/AppConfigPollingSetting.h"
#include "model/KvoConfig.h"
#include "model/SystemConfig.h"
#include "model/settingsutils.h"

#include "support/ByteText.h"
#include "support/PluggedBoard.h"
#include "support/RunTimeout.h"
#include "support/TestSettings.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

using kvo::apps::BoardPlug;
using kvo::apps::Cache;
using kvo::apps::convertConfig;
using kvo::hip::PollingConfiguration;
using kvo::hip::StatusCode;
using kvo::model::KvoConfig;
using kvo::model::setSetting;
using Ports = std::pair<QString, QString>;

using CacheCall = std::function<void(Cache &)>;
// These declarations let QTest data columns hold a call on the cache and a board plug-in, as the
// two data-driven tests below need.
Q_DECLARE_METATYPE(CacheCall)
Q_DECLARE_METATYPE(BoardPlug)

// The store between the GUI thread and the application workers: one value per type, handed out as
// copies; the updaters that keep the converted records current; and a record sent while the GUI
// replaces it, which must survive the send.
class tst_Cache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void missingValueThrowsWithTypeName_data();
    void missingValueThrowsWithTypeName();
    void emptyCacheAnswersQuietly();
    void setStoresACopy();
    void popTakesTheValue();
    void clearEmptiesEverything();

    void attachConvertsAtOnce();
    void changeReplacesOnlyItsRecord();
    void attachingTwiceConnectsOnce();
    void anotherConfigurationTakesOver();
    void sentRecordsDueAgainOnAnotherPlugIn_data();
    void sentRecordsDueAgainOnAnotherPlugIn();
    void plugInOfAVirtualBoard();

    void sendPendingRemovesOnlyOnSuccess();
    void recordReplacedDuringSendSurvives();
    void threadsShareTheCache();

private:
    // Every test goes through this one shared instance, so anything a test stores stays until the
    // next `init` clears it.
    Cache &cache() { return *Cache::instance(); }
};

namespace {

// True only when all four records that an attachment converts are present; one missing record
// makes the whole check false.
bool holdsConvertedRecords(Cache &cache)
{
    return cache.has<kvo::hip::SystemConfig>() && cache.has<PollingConfiguration>() &&
           cache.has<kvo::hip::PollerParamsConfiguration>() &&
           cache.has<kvo::hip::ListenerOemParamsConfiguration>();
}

} // namespace

void tst_Cache::initTestCase()
{
    isolateSettings();
}

void tst_Cache::init()
{
    // Clearing before each test means that an entry left by the previous test cannot satisfy a
    // `has` or `get` here.
    cache().clear();
}

void tst_Cache::missingValueThrowsWithTypeName_data()
{
    QTest::addColumn<CacheCall>("call");
    QTest::addColumn<QString>("typeName");

    // Each row wraps a failing call, so one body checks `get` and `pop` alike; the expected name
    // is the full C++ spelling, so the Ports alias shows as its std::pair type.
    QTest::newRow("get of a record") << CacheCall([](Cache &c) {
        // The returned value is thrown away; only the exception matters.
        std::ignore = c.get<kvo::hip::SystemConfig>();
    }) << "kvo::hip::SystemConfig";
    QTest::newRow("pop of a record") << CacheCall([](Cache &c) {
        std::ignore = c.pop<kvo::hip::RfConfiguration>();
    }) << "kvo::hip::RfConfiguration";
    QTest::newRow("get of the ports")
        << CacheCall([](Cache &c) { std::ignore = c.get<Ports>(); }) << "std::pair<QString, QString>";
}

void tst_Cache::missingValueThrowsWithTypeName()
{
    QFETCH(CacheCall, call);
    QFETCH(QString, typeName);
    // QFAIL is reached only if the call returned normally; the message must match exactly, with
    // the type name in double quotes.
    try {
        call(cache());
        QFAIL("no exception");
    } catch (const kvo::hip::HipCmdException &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("No object type \"%1\" is present in cache").arg(typeName));
    }
}

void tst_Cache::emptyCacheAnswersQuietly()
{
    QVERIFY(!cache().has<kvo::hip::SystemConfig>());
    // Removing a missing entry throws nothing and leaves the cache unchanged.
    cache().remove<kvo::hip::SystemConfig>();
    QVERIFY(!cache().has<kvo::hip::SystemConfig>());
    bool called = false;
    // With nothing stored, `sendPending` returns an empty optional and never calls the sender, so
    // no status is reported.
    QVERIFY(!cache().sendPending<kvo::hip::SystemConfig>([&](const kvo::hip::SystemConfig &) {
        called = true;
        return StatusCode{};
    }));
    QVERIFY(!called);
}

void tst_Cache::setStoresACopy()
{
    Ports ports{QStringLiteral("/dev/ttyA"), QString()};
    cache().set(ports);
    // Changing the local pair after `set` must not reach the stored value, which shows that `set`
    // keeps its own copy.
    ports.first = QStringLiteral("/dev/changed");
    QCOMPARE(cache().get<Ports>().first, QStringLiteral("/dev/ttyA"));

    // A second `set` of the same type replaces the first value rather than adding another entry.
    cache().set(Ports{QStringLiteral("/dev/ttyB"), QString()});
    QCOMPARE(cache().get<Ports>(), Ports(QStringLiteral("/dev/ttyB"), QString()));

    // Changing what `get` returned leaves the entry intact, so `get` also hands out a copy.
    Ports copy = cache().get<Ports>();
    copy.first.clear();
    QCOMPARE(cache().get<Ports>().first, QStringLiteral("/dev/ttyB"));
    QVERIFY(!cache().has<kvo::hip::RfConfiguration>()); // one entry per type
}

void tst_Cache::popTakesTheValue()
{
    cache().set(kvo::hip::RfConfiguration{QStringLiteral("/tmp/NSC_RF_CONFIG.dat")});
    // `pop` returns the stored value and removes the entry in the same call.
    QCOMPARE(cache().pop<kvo::hip::RfConfiguration>().datFilePath, QStringLiteral("/tmp/NSC_RF_CONFIG.dat"));
    QVERIFY(!cache().has<kvo::hip::RfConfiguration>());
}

void tst_Cache::clearEmptiesEverything()
{
    cache().set(kvo::hip::RfConfiguration{QStringLiteral("a.dat")});
    cache().set(Ports{QStringLiteral("p"), QString()});
    // `clear` drops entries of every type, not only the one stored last.
    cache().clear();
    QVERIFY(!cache().has<kvo::hip::RfConfiguration>());
    QVERIFY(!cache().has<Ports>());
}

void tst_Cache::attachConvertsAtOnce()
{
    KvoConfig config;
    config.systemConfig()->vddtxVoltage = 3300;
    config.appConfigPolling()->pollTypeB = true;
    // The values set before attaching appear in the records at once, with no settings change
    // needed to trigger a conversion.
    cache().attachCacheUpdaters(&config);

    QVERIFY(holdsConvertedRecords(cache()));
    QCOMPARE(cache().get<kvo::hip::SystemConfig>(), convertConfig(config.systemConfig()));
    QCOMPARE(cache().get<PollingConfiguration>(), convertConfig(config.appConfigPolling()));
    QCOMPARE(cache().get<kvo::hip::PollerParamsConfiguration>(),
             convertConfig(config.appConfigPollerParams()));
    QCOMPARE(cache().get<kvo::hip::ListenerOemParamsConfiguration>(),
             convertConfig(config.appConfigListenerOemParams()));
}

void tst_Cache::changeReplacesOnlyItsRecord()
{
    KvoConfig config;
    cache().attachCacheUpdaters(&config);
    cache().clear(); // as if every record had been sent

    auto *polling = config.appConfigPolling();
    // A change to the polling group reruns only the polling conversion, so the other three entries
    // stay absent after the clear.
    setSetting(polling, polling->bailOutIdx, 2);
    QVERIFY(cache().has<PollingConfiguration>());
    QCOMPARE(cache().get<PollingConfiguration>().bailOutIdx, 2);
    QVERIFY(!cache().has<kvo::hip::SystemConfig>());
    QVERIFY(!cache().has<kvo::hip::PollerParamsConfiguration>());
    QVERIFY(!cache().has<kvo::hip::ListenerOemParamsConfiguration>());

    auto *system = config.systemConfig();
    // The system updater converts the whole group again; with shutdownTempEnabled set, the
    // converted shutdownTemp reads 100.
    setSetting(system, system->shutdownTempEnabled, true);
    QCOMPARE(cache().get<kvo::hip::SystemConfig>().shutdownTemp, 100);
}

void tst_Cache::attachingTwiceConnectsOnce()
{
    KvoConfig config;
    auto *polling = config.appConfigPolling();
    cache().attachCacheUpdaters(&config);
    // Runs after the first attachment's updater and before any later one: only a second updater
    // connection could store the record again after this removal.
    connect(polling, &kvo::model::AppConfigPollingSetting::settingsUpdated, this,
            [this] { cache().remove<PollingConfiguration>(); });
    cache().attachCacheUpdaters(&config);
    QVERIFY(holdsConvertedRecords(cache()));

    // The change runs the attached updater first and then this test's handler, which removes the
    // record; a second updater connection would store it again and fail the check.
    setSetting(polling, polling->pollTypeV, true);
    QVERIFY(!cache().has<PollingConfiguration>());
    // Drops this test's handler from the polling settings before the test ends.
    disconnect(polling, nullptr, this, nullptr);
}

void tst_Cache::anotherConfigurationTakesOver()
{
    KvoConfig first;
    KvoConfig second;
    second.appConfigPolling()->pollIdleTime = 500;
    cache().attachCacheUpdaters(&first);
    // Attaching the second configuration converts it at once and overwrites the records of the
    // first, so pollIdleTime reads 500.
    cache().attachCacheUpdaters(&second);
    QCOMPARE(cache().get<PollingConfiguration>().pollIdleTime, 500u);

    cache().clear();
    setSetting(first.appConfigPolling(), first.appConfigPolling()->pollIdleTime, 42);
    QVERIFY2(!cache().has<PollingConfiguration>(),
             "a configuration no longer attached still fills the cache");
    // Only the configuration attached last still reaches the cache.
    setSetting(second.appConfigPolling(), second.appConfigPolling()->pollIdleTime, 43);
    QCOMPARE(cache().get<PollingConfiguration>().pollIdleTime, 43u);
}

void tst_Cache::sentRecordsDueAgainOnAnotherPlugIn_data()
{
    QTest::addColumn<BoardPlug>("sentTo");
    QTest::addColumn<BoardPlug>("next");
    QTest::addColumn<bool>("due");
    const BoardPlug acm0{QStringLiteral("/dev/ttyACM0"), QByteArrayLiteral("node 1")};
    // Rows: the same port and node mean the board still holds what it was sent; a new node on the
    // same port or another port means it may not; an empty node cannot be told apart, so records
    // are always due again.
    QTest::newRow("same plug-in") << acm0 << acm0 << false;
    QTest::newRow("plugged in again") << acm0 << BoardPlug{acm0.port, QByteArrayLiteral("node 2")} << true;
    QTest::newRow("another port") << acm0 << BoardPlug{QStringLiteral("/dev/ttyACM1"), acm0.node} << true;
    const BoardPlug com3{QStringLiteral("COM3"), {}};
    QTest::newRow("no node to tell by") << com3 << com3 << true;
}

// The records a board was sent go again to a board that may not hold them; a record changed
// since waits as it is, and is not replaced by the one sent.
void tst_Cache::sentRecordsDueAgainOnAnotherPlugIn()
{
    QFETCH(BoardPlug, sentTo);
    QFETCH(BoardPlug, next);
    QFETCH(bool, due);
    KvoConfig config;
    cache().attachCacheUpdaters(&config);
    // A default StatusCode counts as success, so each send below empties its entry.
    const auto accept = [](const auto &) { return StatusCode{}; };
    cache().useBoard(sentTo);
    QVERIFY(cache().sendPending<kvo::hip::SystemConfig>(accept));
    QVERIFY(cache().sendPending<PollingConfiguration>(accept));
    auto *polling = config.appConfigPolling();
    // The polling record changed after its send, so a new record waits in the cache before the
    // next plug-in.
    setSetting(polling, polling->pollIdleTime, 77);

    // A plug-in unlike the last one stores the sent system record again; the waiting polling
    // record keeps its new pollIdleTime of 77 and is not replaced by the copy that was sent.
    cache().useBoard(next);
    QCOMPARE(cache().has<kvo::hip::SystemConfig>(), due);
    if (due)
        QCOMPARE(cache().get<kvo::hip::SystemConfig>(), convertConfig(config.systemConfig()));
    QCOMPARE(cache().get<PollingConfiguration>().pollIdleTime, 77u);

    // Sent to that board in turn, a record is due again only where plug-ins cannot be told apart.
    std::ignore = cache().sendPending<kvo::hip::SystemConfig>(accept);
    cache().useBoard(next);
    // Using the same plug-in again restores the sent record only when the node is empty, because
    // without a node one plug-in looks like another.
    QCOMPARE(cache().has<kvo::hip::SystemConfig>(), next.node.isEmpty());
}

// The node behind a virtual board's port, whose link and pseudo-terminal are made anew at each
// plug-in: the pseudo-terminal may get the number of the one before.
void tst_Cache::plugInOfAVirtualBoard()
{
    PluggedBoard plugged;
    std::string error;
    // An empty option set is passed to `plug`; on failure the error text becomes the failure
    // message.
    QVERIFY2(plugged.plug({}, &error), error.c_str());
    // `BoardPlug::of` reads the node currently behind the port name, so two reads of the same
    // plug-in compare as the same.
    const BoardPlug first = BoardPlug::of(plugged.portName());
    QVERIFY(!first.node.isEmpty());
    QVERIFY(BoardPlug::of(plugged.portName()).sameAs(first));
    // Opening and closing the port is not a plug-in.
    plugged.openLink();
    plugged.closeLink();
    QVERIFY(BoardPlug::of(plugged.portName()).sameAs(first));

    plugged.board().unplug();
    // Once the board is unplugged, no node is behind the port.
    QVERIFY(BoardPlug::of(plugged.portName()).node.isEmpty());
    QVERIFY2(plugged.board().plug(&error), error.c_str());
    // Plugging in again under the same port name must still give a plug-in unlike the first one.
    QVERIFY(!BoardPlug::of(plugged.portName()).sameAs(first));
}

void tst_Cache::sendPendingRemovesOnlyOnSuccess()
{
    // This record's dcdcVoltage is 3300, the value the sender below refuses.
    cache().set(kvo::hip::SystemConfig{1, 3300, 0, 1000000});
    const auto refused =
        cache().sendPending<kvo::hip::SystemConfig>([](const kvo::hip::SystemConfig &record) {
            // The sender fails exactly the stored record, so the first run reports a failure.
            return record.dcdcVoltage == 3300 ? StatusCode::gui(kvo::hip::GENERAL_ERROR) : StatusCode{};
        });
    // `sendPending` returns the sender's own status.
    QVERIFY(refused && refused->fail());
    QVERIFY(cache().has<kvo::hip::SystemConfig>()); // stays for the next run

    const auto sent = cache().sendPending<kvo::hip::SystemConfig>(
        [](const kvo::hip::SystemConfig &) { return StatusCode{}; });
    QVERIFY(sent && sent->success());
    // A successful send removes the entry.
    QVERIFY(!cache().has<kvo::hip::SystemConfig>());
}

void tst_Cache::recordReplacedDuringSendSurvives()
{
    PluggedBoard plugged;
    std::string error;
    QVERIFY2(plugged.plug({}, &error), error.c_str());
    kvo::hip::HipComm &link = plugged.openLink();

    KvoConfig config;
    auto *system = config.systemConfig();
    setSetting(system, system->vddtxVoltage, uint16_t(3300));
    cache().attachCacheUpdaters(&config);
    // This is the record the worker will send; it is taken before the GUI thread changes the
    // setting.
    const kvo::hip::SystemConfig older = cache().get<kvo::hip::SystemConfig>();

    // The worker holds its send open until the GUI thread has changed the settings.
    QSemaphore written;
    QSemaphore replaced;
    std::optional<StatusCode> status;
    // The worker captures the link and the status by reference; the test reads the status only
    // after `wait` has returned.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        status = cache().sendPending<kvo::hip::SystemConfig>([&](const kvo::hip::SystemConfig &record) {
            const StatusCode result = kvo::hip::writeSystemConfig(link, record);
            // The write has reached the board; the worker now blocks inside the sender until the
            // GUI thread has stored the newer record.
            written.release();
            replaced.acquire();
            return result;
        });
    }));
    worker->start();
    QVERIFY(written.tryAcquire(1, RUN_TIMEOUT_MS));
    setSetting(system, system->vddtxVoltage, uint16_t(5400)); // on the GUI thread, through the updater
    replaced.release();
    QVERIFY(worker->wait(RUN_TIMEOUT_MS));

    QVERIFY(status && status->success());
    // The board's last record under 0x89 equals the older payload, so the send carried the value
    // from before the change.
    QCOMPARE(toHex(plugged.board().lastRecord(0x89).value_or(std::vector<uint8_t>())),
             toHex(older.payload()));
    // Although the send succeeded, the entry must stay, because it now holds the newer record and
    // not the one that was sent.
    QVERIFY2(cache().has<kvo::hip::SystemConfig>(), "the change made during the send was lost");
    QCOMPARE(cache().get<kvo::hip::SystemConfig>().dcdcVoltage, 5400);

    // The next run sends the newer record and empties the entry.
    const auto next = cache().sendPending<kvo::hip::SystemConfig>(
        [&](const kvo::hip::SystemConfig &record) { return kvo::hip::writeSystemConfig(link, record); });
    QVERIFY(next && next->success());
    QCOMPARE(toHex(plugged.board().lastRecord(0x89).value_or(std::vector<uint8_t>())),
             toHex(convertConfig(system).payload()));
    QVERIFY(!cache().has<kvo::hip::SystemConfig>());
}

void tst_Cache::threadsShareTheCache()
{
    // Two workers take, send and remove records while the GUI thread keeps storing new ones. They
    // start before the first store and go on until the last; halfway the GUI thread waits until an
    // even record has been sent, so that sends and stores overlap however the threads are scheduled.
    constexpr int ROUNDS = 10000;
    // Workers loop while this flag is true; stopping clears it and then joins both threads.
    std::atomic<bool> storing = true;
    // The count is shared by both workers; the post-increment returns zero only once, so
    // `firstSent` is released a single time.
    std::atomic<int> sent = 0;
    QSemaphore started;
    QSemaphore firstSent;
    const auto work = [&] {
        started.release();
        while (storing) {
            const auto status =
                cache().sendPending<PollingConfiguration>([](const PollingConfiguration &record) {
                    return record.pollIdleTime % 2 == 0 ? StatusCode{}
                                                        : StatusCode::gui(kvo::hip::GENERAL_ERROR);
                });
            // Only even pollIdleTime values are accepted, so roughly half of the stored records
            // leave the cache through a worker.
            if (status && status->success() && sent++ == 0)
                firstSent.release();
            // Only the GUI thread stores Ports and nothing removes them during the loop, so once
            // `has` is true the following `get` cannot throw.
            if (cache().has<Ports>())
                std::ignore = cache().get<Ports>().first.size();
        }
    };
    std::unique_ptr<QThread> first(QThread::create(work));
    std::unique_ptr<QThread> second(QThread::create(work));
    const auto stopWorkers = [&] {
        storing = false;
        first->wait();
        second->wait();
    };
    // The guard stops and joins the workers if a check returns early; after the explicit stop,
    // running it again only waits on finished threads.
    const auto stopOnFailure = qScopeGuard(stopWorkers);
    first->start();
    second->start();
    // Both workers are looping before the first store, so stores never run ahead of them.
    QVERIFY(started.tryAcquire(2, RUN_TIMEOUT_MS));
    for (int i = 0; i < ROUNDS; ++i) {
        PollingConfiguration record;
        record.pollIdleTime = uint32_t(i);
        cache().set(record);
        cache().set(Ports{QStringLiteral("/dev/tty%1").arg(i), QString()});
        // If no even record is sent within the timeout, storing stops early.
        if (i == ROUNDS / 2 && !firstSent.tryAcquire(1, RUN_TIMEOUT_MS))
            break;
    }
    stopWorkers();
    QVERIFY(sent > 0);
    // The last record stored was odd, so its sends failed and it is still there.
    QCOMPARE(cache().get<PollingConfiguration>().pollIdleTime, uint32_t(ROUNDS - 1));
}

// A QCoreApplication is enough, since nothing here uses widgets.
QTEST_GUILESS_MAIN(tst_Cache)
#include "tst_Cache.moc"

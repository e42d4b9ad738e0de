/*
 * Tests convertConfig, which turns model settings objects into the board records for polling,
 * system, poller and listener OEM parameters. The rows give the derivation rules in numbers: flags
 * forced off without an idle time or without listening, integer fields cut to their low byte, enum
 * modes mapped to codes, and percentages scaled to amplitude codes. The fields helpers flatten a
 * record into a name-to-value map and compareFields checks only the names a row lists, each as a
 * number, so a row states just the effect it is about. Each row's std::function edits a freshly
 * constructed settings object before conversion, so settings never carry over between rows.
 */
#include "apps/PollingConfigConverter.h"
#include "model/AppConfigListenerOemParams.h"
#include "model/AppConfigPollerParams.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/SystemConfig.h"

#include "support/ByteText.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace kvo::model;
using kvo::apps::convertConfig;

using PollingSetup = std::function<void(AppConfigPollingSetting &)>;
using PollerSetup = std::function<void(AppConfigPollerParams &)>;
// Lets the setup functions be QTest data columns.
Q_DECLARE_METATYPE(PollingSetup)
Q_DECLARE_METATYPE(PollerSetup)

// The model's settings as the board sees them: derived flags, switches forced off, one-byte cuts
// and amplitude codes. Each row changes a fresh settings object and names the record fields it
// expects; the fields it does not name are not looked at.
class tst_PollingConfigConverter : public QObject
{
    Q_OBJECT
private slots:
    void polling_data();
    void polling();
    void pollingRecordOfGenericDefaultProject();
    void system_data();
    void system();
    void pollerParams_data();
    void pollerParams();
    void listenerOemParams();
};

namespace {

// Flattens the polling record so that rows can refer to fields by name.
QVariantMap fields(const kvo::hip::PollingConfiguration &r)
{
    return {
        {"appId", r.appId},
        {"pollEnabled", r.pollEnabled},
        {"pollMode", r.pollMode},
        {"enableDdpc", r.enableDdpc},
        {"pollCycle", r.pollCycle},
        {"pollIdleTime", r.pollIdleTime},
        {"pollTypeADeviceLimit", r.pollTypeADeviceLimit},
        {"pollTypeVDeviceLimit", r.pollTypeVDeviceLimit},
        {"pollFreqF", r.pollFreqF},
        {"pollIsoDepHbrIdx", r.pollIsoDepHbrIdx},
        {"pollNfcDepHbrIdx", r.pollNfcDepHbrIdx},
        {"listenMode", r.listenMode},
        {"listenIsoDepIdx", r.listenIsoDepIdx},
        {"listenNfcDepIdx", r.listenNfcDepIdx},
        {"bailOutIdx", r.bailOutIdx},
        {"wakeUpTimer", r.wakeUpTimer},
        {"wakeUpLpfd", r.wakeUpLpfd},
        {"wakeUpHif", r.wakeUpHif},
        {"wakeUpByGpio", r.wakeUpByGpio},
        {"pollAcmBitRate", r.pollAcmBitRate},
    };
}

QVariantMap fields(const kvo::hip::PollerParamsConfiguration &r)
{
    return {
        {"idleTime", r.idleTime},
        {"sleepInterval", r.sleepInterval},
        {"pollingMode", r.pollingMode},
        {"pollerEnabled", r.pollerEnabled},
        {"pollTypeFlags", QVariantList{r.pollTypeFlag1, r.pollTypeFlag2, r.pollTypeFlag3}},
        {"levels", QVariantList{r.wptPowerLevelMin, r.wptPowerLevelMax, r.wptPowerLevelInitial,
                                r.wptPostPwrLevel, r.wptPostPwrThreshold}},
        {"temperatureShutdown", r.temperatureShutdown},
        {"vddtxVoltage", r.vddtxVoltage},
    };
}

// Compares the named fields only, as numbers, so that a row can say 1 for a uint8_t field.
void compareFields(const QVariantMap &actual, const QVariantMap &expected)
{
    // Walks only the expected names: fields a row does not list are never compared, while a
    // misspelt name fails the contains check.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
        const QVariant value = actual.value(it.key());
        // List values are converted item by item to long long before comparing with the row's
        // list.
        if (value.typeId() == QMetaType::QVariantList) {
            QVariantList numbers;
            for (const QVariant &item : value.toList())
                numbers.append(item.toLongLong());
            QCOMPARE(numbers, it.value().toList());
        } else {
            // Comparing as long long lets an int in the row match any integer type in the record;
            // the message shows the name, the actual value and the expected one.
            QVERIFY2(value.toLongLong() == it.value().toLongLong(),
                     qPrintable(QStringLiteral("%1: %2, expected %3")
                                    .arg(it.key(), value.toString(), it.value().toString())));
        }
    }
}

// The five WPT levels in record order, all set to one code.
QVariantList levels(qlonglong code)
{
    return {code, code, code, code, code};
}

} // namespace

void tst_PollingConfigConverter::polling_data()
{
    QTest::addColumn<PollingSetup>("setup");
    QTest::addColumn<QVariantMap>("expected");

    // Nothing is polled, so polling is off; listening on type A gives listen mode 1 and field
    // detection is kept, but the timer wake-up is cleared because the idle time is 0.
    QTest::newRow("listening A, no polling, no idle time") << PollingSetup([](AppConfigPollingSetting &s) {
        s.listening = s.listenTypeA = s.wakeUpLPFD = s.wakeUpTimer = true;
        s.pollIdleTime = 0;
    }) << QVariantMap{{"pollEnabled", 0}, {"listenMode", 1}, {"wakeUpLpfd", 1}, {"wakeUpTimer", 0}};
    // When polling and listening are both on, field detection also needs an idle time.
    QTest::newRow("polling and listening without idle time: no field detection")
        << PollingSetup([](AppConfigPollingSetting &s) {
               s.pollTypeA = s.listening = s.listenTypeA = s.wakeUpLPFD = true;
               s.pollIdleTime = 0;
           })
        << QVariantMap{{"pollEnabled", 1}, {"wakeUpLpfd", 0}};
    QTest::newRow("polling and listening with idle time: field detection as set")
        << PollingSetup([](AppConfigPollingSetting &s) {
               s.pollTypeA = s.listening = s.listenTypeA = s.wakeUpLPFD = s.wakeUpTimer = true;
               s.pollIdleTime = 300;
           })
        << QVariantMap{{"wakeUpLpfd", 1}, {"wakeUpTimer", 1}};
    // Field detection needs listening together with at least one listen type; either alone clears
    // it.
    QTest::newRow("listening without a listen type: no field detection")
        << PollingSetup([](AppConfigPollingSetting &s) {
               s.listening = s.wakeUpLPFD = true;
               s.pollIdleTime = 300;
           })
        << QVariantMap{{"listenMode", 1}, {"wakeUpLpfd", 0}};
    QTest::newRow("listen type without listening: no field detection")
        << PollingSetup([](AppConfigPollingSetting &s) {
               s.listenTypeF424 = s.wakeUpLPFD = true;
               s.pollIdleTime = 300;
           })
        << QVariantMap{{"listenMode", 0}, {"wakeUpLpfd", 0}};
    // RF notification while listening gives listen mode 3; without listening the mode stays 0.
    QTest::newRow("listening with RF notification")
        << PollingSetup([](AppConfigPollingSetting &s) { s.listening = s.listenRfNtf = true; })
        << QVariantMap{{"listenMode", 3}};
    QTest::newRow("RF notification without listening")
        << PollingSetup([](AppConfigPollingSetting &s) { s.listenRfNtf = true; })
        << QVariantMap{{"listenMode", 0}};
    // Timer, host interface and GPIO wake-ups are all cleared when the idle time is 0.
    QTest::newRow("wake-up sources need an idle time") << PollingSetup([](AppConfigPollingSetting &s) {
        s.wakeUpTimer = s.wakeUpHIF = s.wakeUpByGpio = true;
        s.pollIdleTime = 0;
    }) << QVariantMap{{"wakeUpTimer", 0}, {"wakeUpHif", 0}, {"wakeUpByGpio", 0}};
    // An idle time of 1 is enough; the timer stays 0 because it was not set.
    QTest::newRow("wake-up sources with an idle time") << PollingSetup([](AppConfigPollingSetting &s) {
        s.wakeUpHIF = s.wakeUpByGpio = true;
        s.pollIdleTime = 1;
    }) << QVariantMap{{"wakeUpTimer", 0}, {"wakeUpHif", 1}, {"wakeUpByGpio", 1}};
    // Any single poll type turns polling on, including V and F 424.
    QTest::newRow("type V alone enables polling")
        << PollingSetup([](AppConfigPollingSetting &s) { s.pollTypeV = true; })
        << QVariantMap{{"pollEnabled", 1}};
    QTest::newRow("type F 424 alone enables polling")
        << PollingSetup([](AppConfigPollingSetting &s) { s.pollTypeF424 = true; })
        << QVariantMap{{"pollEnabled", 1}};
    // Each index is cut to its low byte: 260 gives 4, 257 gives 1, -1 gives 255, 258 gives 2,
    // 0x7FFFFF03 gives 3 and 511 gives 255.
    QTest::newRow("indices keep their low byte") << PollingSetup([](AppConfigPollingSetting &s) {
        s.bailOutIdx = 260;
        s.pollIsoDepHbrIdx = 257;
        s.pollNfcDepHbrIdx = -1;
        s.listenIsoDepIdx = 258;
        s.listenNfcDepIdx = 0x7FFFFF03;
        s.pollAcmBitRate = 511;
    }) << QVariantMap{{"bailOutIdx", 4},      {"pollIsoDepHbrIdx", 1}, {"pollNfcDepHbrIdx", 255},
                      {"listenIsoDepIdx", 2}, {"listenNfcDepIdx", 3},  {"pollAcmBitRate", 255}};
    // These fields are copied unchanged; the idle time keeps all 32 bits (0x12345678), and
    // PollMode::Iso is sent as 3.
    QTest::newRow("copies") << PollingSetup([](AppConfigPollingSetting &s) {
        s.readerApplication = 5;
        s.pollMode = PollMode::Iso;
        s.enableDDPC = true;
        s.pollCycle = 7;
        s.pollIdleTime = 0x12345678;
        s.pollTypeADeviceLimit = 9;
        s.pollTypeVDeviceLimit = 200;
        s.pollFreqF = 4;
    })
                            << QVariantMap{{"appId", 5},
                                           {"pollMode", 3},
                                           {"enableDdpc", 1},
                                           {"pollCycle", 7},
                                           {"pollIdleTime", 0x12345678},
                                           {"pollTypeADeviceLimit", 9},
                                           {"pollTypeVDeviceLimit", 200},
                                           {"pollFreqF", 4}};
    // PollMode::Automatic is sent as 255.
    QTest::newRow("automatic poll mode")
        << PollingSetup([](AppConfigPollingSetting &s) { s.pollMode = PollMode::Automatic; })
        << QVariantMap{{"pollMode", 255}};
}

void tst_PollingConfigConverter::polling()
{
    QFETCH(PollingSetup, setup);
    QFETCH(QVariantMap, expected);
    // A new setting per row, so each row sees only its own changes on top of the constructor's
    // values.
    AppConfigPollingSetting setting(nullptr);
    setup(setting);
    compareFields(fields(convertConfig(&setting)), expected);
}

void tst_PollingConfigConverter::pollingRecordOfGenericDefaultProject()
{
    AppModel model;
    QVERIFY(model.loadDefaultConfiguration());
    // The whole payload of the default project's polling record is compared byte for byte, so any
    // change to the default configuration or to the record layout shows here.
    const auto record = convertConfig(model.configuration()->appConfigPolling());
    // Discovery, polling A and B every loop with 100 ms idle time woken by the timer, DDPC on,
    // automatic poll mode, the editor's device limits 5, 5, 5 and 50.
    QCOMPARE(toHex(record.payload()), QByteArray("02 01 FF 01 00 00 00 00 00 64 "
                                                 "01 01 05 01 01 05 00 00 01 05 00 01 32 "
                                                 "00 00 00 00 00 00 00 00 00 00 00 00 "
                                                 "01 00 00 00 00 00"));
}

void tst_PollingConfigConverter::system_data()
{
    QTest::addColumn<bool>("shutdownEnabled");
    QTest::addColumn<int>("shutdownTemp");
    QTest::addColumn<int>("sentTemp");

    QTest::newRow("shutdown on") << true << 85 << 85;
    // With the shutdown disabled the temperature is sent as 0 whatever the setting holds.
    QTest::newRow("shutdown off sends 0") << false << 85 << 0;
    // Only the low byte is sent: 300 - 256 = 44.
    QTest::newRow("low byte of the temperature") << true << 300 << 44;
}

void tst_PollingConfigConverter::system()
{
    QFETCH(bool, shutdownEnabled);
    QFETCH(int, shutdownTemp);
    QFETCH(int, sentTemp);

    SystemConfig setting;
    setting.vddtxVoltage = 3300;
    setting.spiClockFrequency = 10000000;
    setting.peripheralsEnable = false;
    setting.shutdownTemp = shutdownTemp;
    setting.shutdownTempEnabled = shutdownEnabled;

    const kvo::hip::SystemConfig record = convertConfig(&setting);
    QCOMPARE(record.shutdownTemp, sentTemp);
    // The model's vddtxVoltage is sent as the record's dcdcVoltage.
    QCOMPARE(record.dcdcVoltage, 3300);
    QCOMPARE(record.spiClockFrequency, 10000000u);
    QCOMPARE(record.peripheralsEnable, 0);
    // Conversion leaves the model's temperature unchanged, even when it sends 0 or a cut value.
    QCOMPARE(setting.shutdownTemp, shutdownTemp); // the model keeps its value
}

void tst_PollingConfigConverter::pollerParams_data()
{
    QTest::addColumn<PollerSetup>("setup");
    QTest::addColumn<QVariantMap>("expected");

    // Sets all five levels to one percentage, captured by value so that each row's function keeps
    // its own number.
    const auto allLevels = [](double percent) {
        return PollerSetup([percent](AppConfigPollerParams &s) {
            s.wptPowerLevelMin = s.wptPowerLevelMax = s.wptPowerLevelInitial = s.wptPostPwrLevel =
                s.wptPostPwrThreshold = percent;
        });
    };
    // Percentages map onto codes 0 to 177: 100 % is the top code.
    QTest::newRow("100 %") << allLevels(100.0) << QVariantMap{{"levels", levels(177)}};
    // 50 % of 177 is 88.5, which rounds to the even 88.
    QTest::newRow("50 % rounds to even") << allLevels(50.0) << QVariantMap{{"levels", levels(88)}};
    QTest::newRow("0 %") << allLevels(0.0) << QVariantMap{{"levels", levels(0)}};
    // Values outside 0 to 100 % are clamped to the ends of the code range.
    QTest::newRow("above 100 % stays at the top code")
        << allLevels(150.0) << QVariantMap{{"levels", levels(177)}};
    QTest::newRow("below 0 % stays at 0") << allLevels(-5.0) << QVariantMap{{"levels", levels(0)}};
    // A NaN level is sent as 0.
    QTest::newRow("not a number is 0")
        << allLevels(std::numeric_limits<double>::quiet_NaN()) << QVariantMap{{"levels", levels(0)}};
    // Each level scales on its own: 10 % gives 17.7 → 18, 90 % gives 159.3 → 159, 20 % gives 35.4
    // → 35 and 30 % gives 53.1 → 53.
    QTest::newRow("levels apart") << PollerSetup([](AppConfigPollerParams &s) {
        s.wptPowerLevelMin = 10.0;
        s.wptPowerLevelMax = 90.0;
        s.wptPowerLevelInitial = 50.0;
        s.wptPostPwrLevel = 20.0;
        s.wptPostPwrThreshold = 30.0;
    }) << QVariantMap{{"levels", QVariantList{18, 159, 88, 35, 53}}};
    // With the mode left as constructed, the LPCD loop count is not sent.
    QTest::newRow("mode 0") << PollerSetup([](AppConfigPollerParams &s) { s.lpcdLoops = 5; })
                            << QVariantMap{{"pollingMode", 0}};
    // Mode 2 sends the LPCD loop count in place of the mode.
    QTest::newRow("mode 2 runs the LPCD loops") << PollerSetup([](AppConfigPollerParams &s) {
        s.pollingMode = 2;
        s.lpcdLoops = 5;
    }) << QVariantMap{{"pollingMode", 5}};
    // Mode 3 is sent as 1.
    QTest::newRow("mode 3 is 1") << PollerSetup([](AppConfigPollerParams &s) {
        s.pollingMode = 3;
        s.lpcdLoops = 5;
    }) << QVariantMap{{"pollingMode", 1}};
    // The poll type bool is inverted into three equal flags; pollerEnabled is 1 in both cases.
    QTest::newRow("poll type 0 sets the flags")
        << PollerSetup([](AppConfigPollerParams &s) { s.pollType = false; })
        << QVariantMap{{"pollTypeFlags", QVariantList{1, 1, 1}}, {"pollerEnabled", 1}};
    QTest::newRow("poll type 1 clears the flags")
        << PollerSetup([](AppConfigPollerParams &s) { s.pollType = true; })
        << QVariantMap{{"pollTypeFlags", QVariantList{0, 0, 0}}, {"pollerEnabled", 1}};
    // The shutdown temperature is sent only when enabled, otherwise 0.
    QTest::newRow("temperature shutdown off sends 0") << PollerSetup([](AppConfigPollerParams &s) {
        s.temperatureShutdown = 90;
        s.temperatureShutdownEnabled = false;
    }) << QVariantMap{{"temperatureShutdown", 0}};
    QTest::newRow("temperature shutdown on") << PollerSetup([](AppConfigPollerParams &s) {
        s.temperatureShutdown = 90;
        s.temperatureShutdownEnabled = true;
    }) << QVariantMap{{"temperatureShutdown", 90}};
    // The idle time of 70000 is more than 16 bits and arrives whole.
    QTest::newRow("copies") << PollerSetup([](AppConfigPollerParams &s) {
        s.idleTime = 70000;
        s.sleepInterval = 1234;
        s.vddtxVoltage = 5400;
    }) << QVariantMap{{"idleTime", 70000}, {"sleepInterval", 1234}, {"vddtxVoltage", 5400}};
}

void tst_PollingConfigConverter::pollerParams()
{
    QFETCH(PollerSetup, setup);
    QFETCH(QVariantMap, expected);
    AppConfigPollerParams setting(nullptr);
    setup(setting);
    compareFields(fields(convertConfig(&setting)), expected);
}

void tst_PollingConfigConverter::listenerOemParams()
{
    AppConfigListenerOemParams setting(nullptr);
    setting.chargeCurrent = 0x11;
    setting.vdSysEn = true;
    setting.vdSysGuardTime = 0x22;
    // The overpower threshold keeps both bytes of 0xBEEF.
    setting.icOverpowerThreshold = 0xBEEF;
    setting.enableChargingDuringCommunication = true;
    setting.ntcThresholdOffsetCold = 0x33;

    const auto record = convertConfig(&setting);
    QCOMPARE(record.chargeCurrent, 0x11);
    // bool settings are sent as 1.
    QCOMPARE(record.vdSysEn, 1);
    QCOMPARE(record.vdSysGuardTime, 0x22);
    QCOMPARE(record.icOverpowerThreshold, 0xBEEF);
    QCOMPARE(record.enableChargingDuringCommunication, 1);
    QCOMPARE(record.ntcThresholdOffsetCold, 0x33);
    // The cold charge current is not set here, so the record carries the 0 of a newly constructed
    // setting.
    QCOMPARE(record.chargeCurrentCold, 0);
}

QTEST_GUILESS_MAIN(tst_PollingConfigConverter)
#include "tst_PollingConfigConverter.moc"

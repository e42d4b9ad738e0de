/*
 * Checks the SystemConfig held by a KvoConfig: its defaults, how readSystemConfig converts the
 * members of the "System" object, that reads go through setters which signal only real changes,
 * and what writeSystemConfig adds to an output object. These members are JSON numbers and
 * booleans, not texts. A present member of the wrong JSON type is not skipped; it becomes 0 or
 * false.
 */
#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/SystemConfig.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kvo::model;

class tst_SystemConfig : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void defaults();
    void readSystem_data();
    void readSystem();
    void readSetsOnlyChanges();
    void write();

private:
    std::unique_ptr<KvoConfig> m_config;
    ReadNotes m_notes; // of the steps called directly
};

namespace {

// Wraps a System object as the "System" member of the top-level object, the form readSystemConfig
// reads.
QJsonObject appConfig(const QJsonObject &system)
{
    return QJsonObject{{"System", system}};
}

} // namespace

void tst_SystemConfig::init()
{
    m_config = std::make_unique<KvoConfig>();
}

void tst_SystemConfig::defaults()
{
    const SystemConfig *system = m_config->systemConfig();
    QCOMPARE(system->parent(), m_config.get());
    // These defaults are also what every data row below expects for keys it leaves out.
    QCOMPARE(system->vddtxVoltage, uint16_t(5000));
    QCOMPARE(system->spiClockFrequency, 1000000);
    QCOMPARE(system->peripheralsEnable, true);
    QCOMPARE(system->shutdownTemp, 100);
    QCOMPARE(system->shutdownTempEnabled, false);
}

void tst_SystemConfig::readSystem_data()
{
    QTest::addColumn<QJsonObject>("system");
    QTest::addColumn<int>("vddtxVoltage");
    QTest::addColumn<int32_t>("spiClockFrequency");
    QTest::addColumn<int32_t>("shutdownTemp");
    QTest::addColumn<bool>("shutdownTempEnabled");
    QTest::addColumn<bool>("peripheralsEnable");
    // Each row gives the System object and then the expected voltage, SPI clock, shutdown
    // temperature, shutdown flag and peripherals flag after a read into a default configuration.
    QTest::newRow("every key") << QJsonObject{{"VddtxVoltage", 3300},
                                              {"SpiClockFrequency", 8000000},
                                              {"ShutdownTemp", -20},
                                              {"ShutdownTempEnabled", true},
                                              {"PeripheralsEnable", false}}
                               << 3300 << 8000000 << -20 << true << false;
    // Absent keys keep their defaults: 5000, 1000000, false and true. Only ShutdownTemp becomes
    // 85.
    QTest::newRow("absent keys keep their values")
        << QJsonObject{{"ShutdownTemp", 85}} << 5000 << 1000000 << 85 << false << true;
    // An empty System object changes nothing.
    QTest::newRow("empty System is skipped") << QJsonObject() << 5000 << 1000000 << 100 << false << true;
    // The text "5000" is present but is not a JSON number, so the voltage becomes 0 instead of
    // keeping 5000.
    QTest::newRow("voltage as text gives 0")
        << QJsonObject{{"VddtxVoltage", "5000"}} << 0 << 1000000 << 100 << false << true;
    // 70000 does not fit 16 bits: 70000 - 65536 = 4464 is stored. In the same way, -1 below wraps
    // to 65535.
    QTest::newRow("voltage keeps low 16 bits")
        << QJsonObject{{"VddtxVoltage", 70000}} << 4464 << 1000000 << 100 << false << true;
    QTest::newRow("negative voltage keeps low 16 bits")
        << QJsonObject{{"VddtxVoltage", -1}} << 65535 << 1000000 << 100 << false << true;
    // 1500000.5 is not an integer and 5e9 is beyond int32_t, so both fields become 0 rather than
    // keeping their defaults.
    QTest::newRow("fractions and numbers past 32 bits give 0")
        << QJsonObject{{"SpiClockFrequency", 1.5e6 + 0.5}, {"ShutdownTemp", 5e9}} << 5000 << 0 << 0 << false
        << true;
    // The text "true" is not a JSON boolean, so both flags become false. PeripheralsEnable thereby
    // drops from its default of true.
    QTest::newRow("flags as text give false")
        << QJsonObject{{"ShutdownTempEnabled", "true"}, {"PeripheralsEnable", "true"}} << 5000 << 1000000
        << 100 << false << false;
    // A null member still counts as present: the voltage becomes 0 and the flag false, instead of
    // keeping their defaults.
    QTest::newRow("null counts as present")
        << QJsonObject{{"VddtxVoltage", QJsonValue()}, {"PeripheralsEnable", QJsonValue()}} << 0 << 1000000
        << 100 << false << false;
}

void tst_SystemConfig::readSystem()
{
    QFETCH(QJsonObject, system);
    QFETCH(int, vddtxVoltage);
    QFETCH(int32_t, spiClockFrequency);
    QFETCH(int32_t, shutdownTemp);
    QFETCH(bool, shutdownTempEnabled);
    QFETCH(bool, peripheralsEnable);

    readSystemConfig(appConfig(system), *m_config, m_notes);
    const SystemConfig *settings = m_config->systemConfig();
    // The column holds an int, so it is cast to uint16_t to match the field's type for QCOMPARE.
    QCOMPARE(settings->vddtxVoltage, uint16_t(vddtxVoltage));
    QCOMPARE(settings->spiClockFrequency, spiClockFrequency);
    QCOMPARE(settings->shutdownTemp, shutdownTemp);
    QCOMPARE(settings->shutdownTempEnabled, shutdownTempEnabled);
    QCOMPARE(settings->peripheralsEnable, peripheralsEnable);
}

// Reading goes through the setters: an equal value is no change, each different one is.
void tst_SystemConfig::readSetsOnlyChanges()
{
    // The spy counts settingsUpdated, which is emitted once for each setter call that changed a
    // value.
    QSignalSpy changed(m_config->systemConfig(), &SystemConfig::settingsUpdated);
    // Both values equal the defaults, so no signal fires and the configuration stays unmarked.
    readSystemConfig(appConfig({{"VddtxVoltage", 5000}, {"PeripheralsEnable", true}}), *m_config, m_notes);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_config->updated(), false);

    // Two values differ from the current ones, giving two signals, one per field, and the
    // configuration is marked updated.
    readSystemConfig(appConfig({{"VddtxVoltage", 3300}, {"ShutdownTemp", 90}}), *m_config, m_notes);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_config->updated(), true);
}

// JSON numbers and booleans, not texts; the other step of the section writes "Gpio" beside it.
void tst_SystemConfig::write()
{
    SystemConfig *settings = m_config->systemConfig();
    settings->vddtxVoltage = 65535;
    settings->shutdownTemp = -40;
    settings->shutdownTempEnabled = true;
    // The existing "Gpio" member checks that writing adds "System" without removing or replacing
    // the other members of content.
    QJsonObject content{{"Gpio", QJsonObject()}};

    writeSystemConfig(*m_config, content);
    QCOMPARE(content.value("Gpio"), QJsonValue(QJsonObject()));
    // Unset fields are written with their defaults, and 65535 comes out as the same number with no
    // sign wrap.
    QCOMPARE(content.value("System").toObject(), (QJsonObject{{"VddtxVoltage", 65535},
                                                              {"SpiClockFrequency", 1000000},
                                                              {"ShutdownTemp", -40},
                                                              {"ShutdownTempEnabled", true},
                                                              {"PeripheralsEnable", true}}));
}

QTEST_GUILESS_MAIN(tst_SystemConfig)
#include "tst_SystemConfig.moc"

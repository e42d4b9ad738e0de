/*
 * Checks the hardware-configuration text that generateInitCodeSnippet writes for a SystemConfig:
 * an hw_cfg array, then an UpdateHardwareConfiguration call that passes the entry count. While
 * shutdownTempEnabled is true, the shutdown temperature becomes a single TempErrTresh entry.
 * NO_ENTRY and oneEntry build the two expected shapes for both hand-set configurations and loaded
 * project files.
 */
#include "model/CodeGenSystem.h"
#include "model/KvoConfig.h"
#include "model/SystemConfig.h"

#include "model/CodeGenProject.h"

#include <QTest>

using namespace kvo::model;

class tst_CodeGenSystem : public QObject
{
    Q_OBJECT
private slots:
    void snippet_data();
    void snippet();
    void onlyShutdownReachesText();
    void project_data();
    void project();
};

namespace {

// With no entry the array is empty and the call passes count 0.
const QByteArray NO_ENTRY = "kvo_MOX_HWConfig_t hw_cfg[] = {\n"
                            "};\n"
                            "\n"
                            "kvo_MOX_UpdateHardwareConfiguration(&mox, 0, hw_cfg);\n";

// The value is spliced in as given, suffix included, with Len 1 and a count of 1.
QByteArray oneEntry(const QByteArray &value)
{
    return "kvo_MOX_HWConfig_t hw_cfg[] = {\n"
           "  {\n"
           "    .ID = kvo_MOX_SYS_CFG_TempErrTresh,\n"
           "    .Data.Value = " +
           value +
           ",\n"
           "    .Len = 1,\n"
           "  },\n"
           "};\n"
           "\n"
           "kvo_MOX_UpdateHardwareConfiguration(&mox, 1, hw_cfg);\n";
}

} // namespace

void tst_CodeGenSystem::snippet_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int32_t>("temperature");
    QTest::addColumn<QByteArray>("expected");

    // While disabled, the array stays empty whatever the temperature.
    QTest::newRow("new configuration") << false << 100 << NO_ENTRY;
    QTest::newRow("disabled hides the temperature") << false << 85 << NO_ENTRY;
    QTest::newRow("enabled 100") << true << 100 << oneEntry("100U");
    QTest::newRow("enabled 85") << true << 85 << oneEntry("85U");
    QTest::newRow("lowest in the editor") << true << 1 << oneEntry("1U");
    QTest::newRow("highest in the editor") << true << 127 << oneEntry("127U");
    // Only a project file holds one; the value keeps its sign as the file has it.
    QTest::newRow("negative") << true << -5 << oneEntry("-5U");
}

void tst_CodeGenSystem::snippet()
{
    QFETCH(bool, enabled);
    QFETCH(int32_t, temperature);
    QFETCH(QByteArray, expected);

    SystemConfig config;
    config.shutdownTempEnabled = enabled;
    config.shutdownTemp = temperature;
    QCOMPARE(generateInitCodeSnippet(config), expected);
}

// Voltage, SPI clock and the peripheral switch differ from the reference, yet the text matches in
// both enabled states, so none of them is written.
void tst_CodeGenSystem::onlyShutdownReachesText()
{
    for (const bool enabled : {false, true}) {
        SystemConfig reference;
        reference.shutdownTempEnabled = enabled;
        SystemConfig other;
        other.shutdownTempEnabled = enabled;
        other.vddtxVoltage = 3300;
        other.spiClockFrequency = 5000000;
        other.peripheralsEnable = false;
        QCOMPARE(generateInitCodeSnippet(other), generateInitCodeSnippet(reference));
    }
}

void tst_CodeGenSystem::project_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("generic default project") << kvo::test::GENERIC_DEFAULT_PROJECT << NO_ENTRY;
    // This project has shutdown enabled at 90.
    QTest::newRow("shutdown enabled") << kvo::test::OUT_OF_TABLE_PROJECT << oneEntry("90U");
}

void tst_CodeGenSystem::project()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);

    const auto config = kvo::test::loadCodeGenProject(path);
    QVERIFY(config);
    QCOMPARE(generateInitCodeSnippet(*config->systemConfig()), expected);
}

QTEST_GUILESS_MAIN(tst_CodeGenSystem)
#include "tst_CodeGenSystem.moc"

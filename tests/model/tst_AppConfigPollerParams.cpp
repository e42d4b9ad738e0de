/*
 * Checks how the AppConfigPollerParams section of a project file is read and written, through the
 * SectionTest base. fields() gives one row per key: the value put in the file, the value the model
 * must then hold, and a getter that pulls that member out of a loaded KvoConfig. The _data
 * overrides add rows for values the reader bends or drops, and rows for an absent section.
 * emptySectionSavedAsZeros checks what an empty section writes back. Flags go into the file as the
 * numbers 0 and 1, not as JSON booleans.
 */
#include "model/AppConfigPollerParams.h"
#include "model/KvoConfig.h"

#include "model/SectionTest.h"

#include <QTest>

#include <algorithm>

using namespace kvo::model;
using namespace kvo::test;

class tst_AppConfigPollerParams : public SectionTest
{
    Q_OBJECT
protected:
    QLatin1StringView section() const override { return QLatin1StringView("AppConfigPollerParams"); }
    const SectionFields &fields() const override;

private slots:
    void lenientValues_data() override;
    void missingSection_data() override;
    void emptySectionSavedAsZeros();
};

namespace {

using S = AppConfigPollerParams;

// Turns a pointer to an AppConfigPollerParams member into the getter a table row needs, so one
// template serves all sixteen rows.
template <auto member> QVariant get(const KvoConfig &config)
{
    return fieldVariant(config.appConfigPollerParams()->*member);
}

// The warning the reader logs when the section is absent or empty; ignoreMessage must match it
// exactly, the function signature included.
const QString WARNING =
    QStringLiteral("void kvo::model::KvoJsonReader::readWLCSpecificSettings(const QJsonObject&) "
                   "const WLC poller parameter config not present!");

} // namespace

const SectionFields &tst_AppConfigPollerParams::fields() const
{
    static const SectionFields table{
        {"PeripheralsEnable", 1, true, get<&S::peripheralsEnable>},
        {"VddtxVoltage", 5400, 5400, get<&S::vddtxVoltage>},
        {"TemperatureShutdown", 120, 120, get<&S::temperatureShutdown>},
        {"TemperatureShutdownEnabled", 1, true, get<&S::temperatureShutdownEnabled>},
        {"IdleTime", 300, 300, get<&S::idleTime>},
        {"PollType", 1, true, get<&S::pollType>},
        {"SleepInterval", -2, -2, get<&S::sleepInterval>},
        {"WptIcdEnable", 1, true, get<&S::wptIcdEnable>},
        {"PollingMode", 2, 2, get<&S::pollingMode>},
        {"LpcdLoops", 9, 9, get<&S::lpcdLoops>},
        {"WptPowerLevelInitial", 50.5, 50.5, get<&S::wptPowerLevelInitial>},
        {"WptPowerLevelMin", 10.0, 10.0, get<&S::wptPowerLevelMin>},
        {"WptPowerLevelMax", 99.25, 99.25, get<&S::wptPowerLevelMax>},
        {"WptPostPwrOption", 1, true, get<&S::wptPostPwrOption>},
        {"WptPostPwrLevel", 30.5, 30.5, get<&S::wptPostPwrLevel>},
        {"WptPostPwrThreshold", 12.75, 12.75, get<&S::wptPostPwrThreshold>},
    };
    return table;
}

void tst_AppConfigPollerParams::lenientValues_data()
{
    addLenientColumns();
    QTest::newRow("flag as JSON true")
        << QJsonObject{{"PeripheralsEnable", true}} << "PeripheralsEnable" << QVariant(true) << QJsonValue(1);
    // A flag of 2 still reads as true and is written back as 1: the reader keeps only whether the
    // number is nonzero.
    QTest::newRow("flag as the number 2")
        << QJsonObject{{"PollType", 2}} << "PollType" << QVariant(true) << QJsonValue(1);
    QTest::newRow("flag null") << QJsonObject{{"PollType", QJsonValue::Null}} << "PollType" << QVariant(false)
                               << QJsonValue(0);
    // 70000 - 65536 = 4464: the voltage wraps into 16 bits instead of being refused.
    QTest::newRow("voltage keeps its low 16 bits")
        << QJsonObject{{"VddtxVoltage", 70000}} << "VddtxVoltage" << QVariant(4464) << QJsonValue(4464);
    // 300 - 256 = 44 for the 8-bit temperature.
    QTest::newRow("temperature keeps its low 8 bits")
        << QJsonObject{{"TemperatureShutdown", 300}} << "TemperatureShutdown" << QVariant(44)
        << QJsonValue(44);
    // Text, a fraction and 3e9 are not taken as numbers; each of these rows reads and writes 0.
    QTest::newRow("voltage as text") << QJsonObject{{"VddtxVoltage", "5400"}} << "VddtxVoltage" << QVariant(0)
                                     << QJsonValue(0);
    QTest::newRow("idle time with a fraction")
        << QJsonObject{{"IdleTime", 1.5}} << "IdleTime" << QVariant(0) << QJsonValue(0);
    QTest::newRow("idle time beyond 32 bits")
        << QJsonObject{{"IdleTime", 3e9}} << "IdleTime" << QVariant(0) << QJsonValue(0);
    QTest::newRow("power level as text")
        << QJsonObject{{"WptPowerLevelMin", "50"}} << "WptPowerLevelMin" << QVariant(0.0) << QJsonValue(0);
}

// The user does not hear of it; the log does.
void tst_AppConfigPollerParams::missingSection_data()
{
    addMissingColumns();
    // Both an absent and an empty section give no error text, only the logged warning.
    QTest::newRow("missing") << QJsonValue() << QString() << WARNING;
    QTest::newRow("empty object") << QJsonValue(QJsonObject()) << QString() << WARNING;
}

// The next save writes every key, as a number.
void tst_AppConfigPollerParams::emptySectionSavedAsZeros()
{
    QTest::ignoreMessage(QtWarningMsg, qPrintable(WARNING));
    // Declared before the read that logs the warning, since ignoreMessage only covers messages
    // that come after it.
    const auto config = readSection(section(), QJsonObject());
    QVERIFY(config);

    // The expected object is built from fields(), so a key added to the table is checked here too.
    QJsonObject zeros;
    for (const SectionField &field : fields())
        zeros.insert(QLatin1String(field.key), 0);
    const QJsonObject written = writtenSection(*config, section());
    QCOMPARE(written, zeros);
    // Also checks that no value is a JSON boolean, the flags included.
    QVERIFY(std::ranges::all_of(written, [](const QJsonValue &value) { return value.isDouble(); }));
}

QTEST_GUILESS_MAIN(tst_AppConfigPollerParams)
#include "tst_AppConfigPollerParams.moc"

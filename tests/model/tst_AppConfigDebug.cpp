/*
 * Runs the SectionTest checks on the "AppConfigWLCDebug" section, whose two keys are texts with a
 * unit: "Amplitude" in percent and "Voltage" in millivolts. get reads one member of the
 * configuration's AppConfigDebug through fieldVariant, and the table pairs each key with it.
 */
#include "model/AppConfigDebug.h"
#include "model/KvoConfig.h"

#include "model/SectionTest.h"

#include <QTest>

using namespace kvo::model;
using namespace kvo::test;

class tst_AppConfigDebug : public SectionTest
{
    Q_OBJECT
protected:
    QLatin1StringView section() const override { return QLatin1StringView("AppConfigWLCDebug"); }
    const SectionFields &fields() const override;

private slots:
    void defaults();
    void lenientValues_data() override;
    void missingSection_data() override;
};

namespace {

using S = AppConfigDebug;

// member is a pointer to a member of AppConfigDebug, so one template serves every row of the
// table.
template <auto member> QVariant get(const KvoConfig &config)
{
    return fieldVariant(config.appConfigDebug()->*member);
}

} // namespace

const SectionFields &tst_AppConfigDebug::fields() const
{
    static const SectionFields table{
        {"Amplitude", "100%", 100, get<&S::amplitude>},
        {"Voltage", "5000mV", 5000, get<&S::voltage>},
    };
    return table;
}

void tst_AppConfigDebug::defaults()
{
    const KvoConfig config;
    QCOMPARE(config.appConfigDebug()->parent(), &config);
    // A fresh configuration saves zero with each unit.
    QCOMPARE(writtenSection(config, section()), QJsonObject({{"Amplitude", "0%"}, {"Voltage", "0mV"}}));
}

// A value that does not parse leaves its field at 0; the other key is read all the same.
void tst_AppConfigDebug::lenientValues_data()
{
    addLenientColumns();
    // 300 exceeds 255, so the amplitude stays 0 and saves as 0%, and the next row shows the
    // voltage unaffected.
    QTest::newRow("amplitude above 255")
        << QJsonObject{{"Amplitude", "300%"}} << "Amplitude" << QVariant(0) << QJsonValue("0%");
    QTest::newRow("amplitude above 255: voltage missing")
        << QJsonObject{{"Amplitude", "300%"}} << "Voltage" << QVariant(0) << QJsonValue("0mV");
    QTest::newRow("amplitude without its unit")
        << QJsonObject{{"Amplitude", "50"}} << "Amplitude" << QVariant(50) << QJsonValue("50%");
    // Only text is read: the JSON number 50 leaves 0, while "50" without its unit reads as 50.
    QTest::newRow("amplitude as a JSON number")
        << QJsonObject{{"Amplitude", 50}} << "Amplitude" << QVariant(0) << QJsonValue("0%");
    // 70000 is 65536 + 4464, so only the low 16 bits, 4464, are kept and saved as 4464mV.
    QTest::newRow("voltage keeps its low 16 bits")
        << QJsonObject{{"Voltage", "70000mV"}} << "Voltage" << QVariant(4464) << QJsonValue("4464mV");
    QTest::newRow("voltage in volts")
        << QJsonObject{{"Voltage", "5V"}} << "Voltage" << QVariant(0) << QJsonValue("0mV");
}

// Neither the user nor the log hears of it.
void tst_AppConfigDebug::missingSection_data()
{
    addMissingColumns();
    QTest::newRow("missing") << QJsonValue() << QString() << QString();
    QTest::newRow("empty object") << QJsonValue(QJsonObject()) << QString() << QString();
}

QTEST_GUILESS_MAIN(tst_AppConfigDebug)
#include "tst_AppConfigDebug.moc"

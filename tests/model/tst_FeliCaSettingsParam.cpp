/*
 * Checks reading and writing of the FeliCa section through the same SectionTest hooks. fields()
 * lists each key with its file value, its value after reading, and a getter for the matching
 * FeliCaSettingsParam member. defaults() pins the full section written for a fresh config. The two
 * _data methods add rows for malformed values and for a missing or empty section.
 */
#include "model/FeliCaSettingsParam.h"
#include "model/KvoConfig.h"

#include "model/SectionTest.h"

#include <QJsonArray>
#include <QTest>

using namespace kvo::model;
using namespace kvo::test;

class tst_FeliCaSettingsParam : public SectionTest
{
    Q_OBJECT
protected:
    QLatin1StringView section() const override { return QLatin1StringView("FeliCa_settings"); }
    const SectionFields &fields() const override;

private slots:
    void defaults();
    void lenientValues_data() override;
    void missingSection_data() override;
};

namespace {

using S = FeliCaSettingsParam;

// Same per-member getter pattern as above, reading from felicaSettingsParams() instead.
template <auto member> QVariant get(const KvoConfig &config)
{
    return fieldVariant(config.felicaSettingsParams()->*member);
}

} // namespace

const SectionFields &tst_FeliCaSettingsParam::fields() const
{
    // Durations are text with an "ms" suffix and are read as integers, negative ones included, so
    // "-40ms" gives -40. The command list keeps its newlines verbatim.
    static const SectionFields table{
        {"digitalTestType", "3", 3, get<&S::digitalTestType>},
        {"testType", "2", 2, get<&S::testType>},
        {"bitrate424", true, true, get<&S::bitrate424>},
        {"timeout", "150ms", 150, get<&S::timeout>},
        {"onGuardTime", "10ms", 10, get<&S::onGuardTime>},
        {"offGuardTime", "-40ms", -40, get<&S::offGuardTime>},
        {"testCount", "255", 255, get<&S::testCount>},
        {"maxLines", "250", 250, get<&S::maxLines>},
        {"autoScroll", true, true, get<&S::autoScroll>},
        {"genericCommands", "00FFFF0103\n00FFFF0100\n", QStringLiteral("00FFFF0103\n00FFFF0100\n"),
         get<&S::genericCommands>},
    };
    return table;
}

void tst_FeliCaSettingsParam::defaults()
{
    const KvoConfig config;
    QCOMPARE(config.felicaSettingsParams()->parent(), &config);
    // Every key appears in a fresh config's section: numbers are written as text and durations
    // with their unit. The whole object is compared, so a missing or extra key fails.
    QCOMPARE(writtenSection(config, section()), QJsonObject({{"testType", "0"},
                                                             {"digitalTestType", "0"},
                                                             {"bitrate424", false},
                                                             {"testCount", "100"},
                                                             {"timeout", "200ms"},
                                                             {"onGuardTime", "25ms"},
                                                             {"offGuardTime", "30ms"},
                                                             {"maxLines", "500"},
                                                             {"autoScroll", false},
                                                             {"genericCommands", ""}}));
}

void tst_FeliCaSettingsParam::lenientValues_data()
{
    addLenientColumns();
    // 300 is 256 + 44, so only 44 survives the cut to one byte, and it is written back as "44".
    QTest::newRow("test count keeps its low 8 bits")
        << QJsonObject{{"testCount", "300"}} << "testCount" << QVariant(44) << QJsonValue("44");
    // A tab or an entry of the view's list: held to the nearest, not cut to its low 8 bits.
    QTest::newRow("negative test type held to the first tab")
        << QJsonObject{{"testType", "-1"}} << "testType" << QVariant(0) << QJsonValue("0");
    // 256 lies past the list, so it is held to the list's last entry, 11.
    QTest::newRow("digital protocol test beyond a byte held to the last entry")
        << QJsonObject{{"digitalTestType", "256"}} << "digitalTestType" << QVariant(11) << QJsonValue("11");
    // Unlike 300, a value past 32 bits is not cut but rejected, which leaves the default of 100.
    QTest::newRow("test count beyond 32 bits kept")
        << QJsonObject{{"testCount", "4294967296"}} << "testCount" << QVariant(100) << QJsonValue("100");
    // Only milliseconds are accepted, so "1s" leaves the default of 200ms.
    QTest::newRow("timeout in another unit kept")
        << QJsonObject{{"timeout", "1s"}} << "timeout" << QVariant(200) << QJsonValue("200ms");
    // A bare number is taken as milliseconds and written back with the suffix.
    QTest::newRow("timeout without its unit")
        << QJsonObject{{"timeout", "150"}} << "timeout" << QVariant(150) << QJsonValue("150ms");
    // As with the line count, a JSON number is not read; only text is.
    QTest::newRow("timeout as a JSON number kept")
        << QJsonObject{{"timeout", 150}} << "timeout" << QVariant(200) << QJsonValue("200ms");
    // Unlike the EmvCo section, the written value is checked here: the default is written back as
    // "500".
    QTest::newRow("line count not a number kept")
        << QJsonObject{{"maxLines", "abc"}} << "maxLines" << QVariant(500) << QJsonValue("500");
    QTest::newRow("line count empty kept")
        << QJsonObject{{"maxLines", ""}} << "maxLines" << QVariant(500) << QJsonValue("500");
    // A command list that is not text reads as an empty string and is written as one.
    QTest::newRow("commands not text")
        << QJsonObject{{"genericCommands", 7}} << "genericCommands" << QVariant(QString()) << QJsonValue("");
    QTest::newRow("bit rate as text")
        << QJsonObject{{"bitrate424", "true"}} << "bitrate424" << QVariant(false) << QJsonValue(false);
}

void tst_FeliCaSettingsParam::missingSection_data()
{
    addMissingColumns();
    const QString noSection = QStringLiteral("FeliCa configuration not present!\n");
    const QString noObject = QStringLiteral("FeliCa configuration object not present!\n");
    // A missing value or an empty array expects both messages, while an array holding one empty
    // object expects only the second.
    QTest::newRow("missing") << QJsonValue() << noSection + noObject << QString();
    QTest::newRow("empty array") << QJsonValue(QJsonArray()) << noSection + noObject << QString();
    QTest::newRow("empty object") << QJsonValue(QJsonArray{QJsonObject()}) << noObject << QString();
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_FeliCaSettingsParam)
#include "tst_FeliCaSettingsParam.moc"

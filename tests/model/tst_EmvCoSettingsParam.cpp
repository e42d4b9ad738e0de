/*
 * Checks how the EmvCo section of a project is read and written. It does this by plugging the
 * section's key table and its rows for bad input and missing sections into the shared SectionTest
 * machinery. fields() pairs each JSON key with three things: the value written in a file, the
 * value expected after reading, and a getter that fetches that member from a KvoConfig. defaults()
 * and autoScrollNotSaved() cover what the table cannot: the values of a fresh config, and a key
 * that is read but not written back.
 */
#include "model/EmvCoSettingsParam.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/settingsutils.h"

#include "model/SectionTest.h"

#include <QJsonArray>
#include <QTest>

using namespace kvo::model;
using namespace kvo::test;

class tst_EmvCoSettingsParam : public SectionTest
{
    Q_OBJECT
protected:
    QLatin1StringView section() const override { return QLatin1StringView("EmvCo_settings"); }
    const SectionFields &fields() const override;

private slots:
    void defaults();
    void lenientValues_data() override;
    void missingSection_data() override;
    void autoScrollNotSaved();
};

namespace {

using S = EmvCoSettingsParam;

// There is one instantiation per pointer-to-member, so each table row gets its own getter that
// reads that field from the config's EmvCo settings and wraps it with fieldVariant for comparison.
template <auto member> QVariant get(const KvoConfig &config)
{
    return fieldVariant(config.emvCoSettingsParams()->*member);
}

} // namespace

const SectionFields &tst_EmvCoSettingsParam::fields() const
{
    // Enumerated fields are given by name in JSON and compared by their integer value, so
    // "TransacB" is expected to read as 3 and "ATTRIB" as 5. Only autoScroll carries a trailing
    // false, and autoScrollNotSaved checks that this key never appears in a written section.
    static const SectionFields table{
        {"maxLines", "250", 250, get<&S::maxLines>},
        {"interopEnable", true, true, get<&S::interopEnable>},
        {"autoScroll", true, true, get<&S::autoScroll>, false},
        {"LoopWupA", true, true, get<&S::loopWupA>},
        {"LoopWupB", true, true, get<&S::loopWupB>},
        {"Command", "TransacB", 3, get<&S::command>},
        {"Action", "ATTRIB", 5, get<&S::action>},
    };
    return table;
}

void tst_EmvCoSettingsParam::defaults()
{
    const KvoConfig config;
    const EmvCoSettingsParam &setting = *config.emvCoSettingsParams();
    QCOMPARE(setting.parent(), &config);
    QCOMPARE(setting.maxLines, 500);
    QCOMPARE(setting.command, QuickCommands::Loopback);
    QCOMPARE(setting.action, EMVCoCommands::None);
    // The whole object is compared, so any extra key fails the check, autoScroll included.
    QCOMPARE(writtenSection(config, section()), QJsonObject({{"maxLines", "500"},
                                                             {"interopEnable", false},
                                                             {"Command", "Loopback"},
                                                             {"Action", "None"},
                                                             {"LoopWupA", false},
                                                             {"LoopWupB", false}}));
}

void tst_EmvCoSettingsParam::lenientValues_data()
{
    addLenientColumns();
    // Used as the last column of rows whose written value is not compared.
    const QJsonValue unchecked(QJsonValue::Undefined);
    // A file naming only a command drops the action to 0, written as "None", while maxLines keeps
    // its default of 500.
    QTest::newRow("command alone: action None")
        << QJsonObject{{"Command", "Carrier"}} << "Action" << QVariant(0) << QJsonValue("None");
    QTest::newRow("command alone: line count kept")
        << QJsonObject{{"Command", "Carrier"}} << "maxLines" << QVariant(500) << QJsonValue("500");
    QTest::newRow("line count not a number")
        << QJsonObject{{"maxLines", "abc"}} << "maxLines" << QVariant(500) << unchecked;
    QTest::newRow("line count empty")
        << QJsonObject{{"maxLines", ""}} << "maxLines" << QVariant(500) << unchecked;
    // 4294967296 is 2^32, one past the unsigned 32-bit range, so the default of 500 stays.
    QTest::newRow("line count beyond 32 bits")
        << QJsonObject{{"maxLines", "4294967296"}} << "maxLines" << QVariant(500) << unchecked;
    // The line count is read only from text, so the JSON number 250 leaves 500.
    QTest::newRow("line count as a JSON number")
        << QJsonObject{{"maxLines", 250}} << "maxLines" << QVariant(500) << unchecked;
    // Command names match case-sensitively, so "carrier" leaves the default Loopback, value 0.
    QTest::newRow("command in another case is ignored")
        << QJsonObject{{"Command", "carrier"}} << "Command" << QVariant(0) << QJsonValue("Loopback");
    QTest::newRow("command outside its table is ignored")
        << QJsonObject{{"Command", "Sweep"}} << "Command" << QVariant(0) << QJsonValue("Loopback");
    QTest::newRow("command as a number")
        << QJsonObject{{"Command", 2}} << "Command" << QVariant(0) << unchecked;
    QTest::newRow("action outside its table is ignored")
        << QJsonObject{{"Action", "HLTA"}} << "Action" << QVariant(0) << QJsonValue("None");
    // The flag is read only from a JSON boolean, so the text "true" leaves it false.
    QTest::newRow("flag as text") << QJsonObject{{"interopEnable", "true"}} << "interopEnable"
                                  << QVariant(false) << QJsonValue(false);
}

void tst_EmvCoSettingsParam::missingSection_data()
{
    addMissingColumns();
    const QString noSection = QStringLiteral("EmvCo configuration not present!\n");
    const QString noObject = QStringLiteral("EmvCo configuration object not present!\n");
    // With no value or an empty array, both messages are expected, one after the other. An array
    // holding one empty object yields only the object message.
    QTest::newRow("missing") << QJsonValue() << noSection + noObject << QString();
    QTest::newRow("empty array") << QJsonValue(QJsonArray()) << noSection + noObject << QString();
    QTest::newRow("empty object") << QJsonValue(QJsonArray{QJsonObject()}) << noObject << QString();
}

// Auto-scroll is read from older files but never saved: the view starts without it.
void tst_EmvCoSettingsParam::autoScrollNotSaved()
{
    KvoConfig config;
    EmvCoSettingsParam *setting = config.emvCoSettingsParams();
    setSetting(setting, setting->autoScroll, true);
    QVERIFY(!writtenSection(config, section()).contains(QLatin1String("autoScroll")));
    // This is a full round trip: the config is serialised with KvoJsonWriter and parsed back.
    // QVERIFY(read) stops the test before an empty result is dereferenced.
    const auto read = readProject(writers::KvoJsonWriter().writeJson(config));
    QVERIFY(read);
    // The true set above is lost, so a reloaded project starts with auto-scroll off.
    QCOMPARE(read->emvCoSettingsParams()->autoScroll, false);
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_EmvCoSettingsParam)
#include "tst_EmvCoSettingsParam.moc"

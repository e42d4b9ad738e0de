/*
 * Checks RuleProcessorWaveamplitude. The processor turns a percentage into a code scaled to the
 * rule's max-value, rounds halves up, clamps the code at that maximum and writes it into one
 * register slice. Each row runs against a fresh section "S" holding one register "R" set to
 * 0x00AA. It compares the caught failure and the register's text afterwards. Every failing row
 * leaves 0x00AA in place.
 */
#include "conv/RuleProcessorWaveamplitude.h"

#include "RuleFixtures.h"

#include <QTest>

using namespace kvo::conv;
using ruletest::failureOf;
using ruletest::json;

namespace {

// The shipped form: an amplitude code of 177 at 100 % in bits 0..7 of register "R" (0x00AA).
const QString AMPLITUDE_RULE =
    QStringLiteral(R"({"c3u-rule": "waveamplitude", "dat-map": "S", "register": "R",
    "bitslice": "R", "bitslice-start": 0, "bitslice-end": 7, "max-value": 177})");
// This rule lacks max-value, so it shows in which order the processor reads the setting and the
// rule.
const QString NO_MAXIMUM_RULE =
    QStringLiteral(R"({"c3u-rule": "waveamplitude", "dat-map": "S", "register": "R",
    "bitslice": "R", "bitslice-start": 0, "bitslice-end": 7})");

} // namespace

class tst_RuleProcessorWaveamplitude : public QObject
{
    Q_OBJECT
private slots:
    void applies_data();
    void applies();
};

void tst_RuleProcessorWaveamplitude::applies_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("text"); // of R afterwards

    // One row a line: the formatter breaks rows after raw strings.
    // clang-format off
    QTest::newRow("45%") << AMPLITUDE_RULE << R"("45%")" << "" << "0x0050"; // 79.65 -> 80
    QTest::newRow("70%") << AMPLITUDE_RULE << R"("70%")" << "" << "0x007C"; // 123.9 -> 124
    QTest::newRow("78.5%") << AMPLITUDE_RULE << R"("78.5%")" << "" << "0x008B"; // 138.945 -> 139
    QTest::newRow("half rounds up") << AMPLITUDE_RULE << R"("50%")" << "" << "0x0059"; // 88.5 -> 89
    QTest::newRow("100%") << AMPLITUDE_RULE << R"("100%")" << "" << "0x00B1";
    // 0% is a code of zero and is written like any other code.
    QTest::newRow("0%") << AMPLITUDE_RULE << R"("0%")" << "" << "0x0000";
    // 0.5% of 177 is 0.885, which rounds to 1 rather than 0.
    QTest::newRow("0.5%") << AMPLITUDE_RULE << R"("0.5%")" << "" << "0x0001";
    QTest::newRow("120% clamped") << AMPLITUDE_RULE << R"("120%")" << "" << "0x00B1";
    // A huge percentage is clamped to 177 and does not fail.
    QTest::newRow("far above clamped") << AMPLITUDE_RULE << R"("1e300%")" << "" << "0x00B1";
    // 60% of 177 is 106.2. A missing percent sign still reads the number as a percentage.
    QTest::newRow("no percent sign") << AMPLITUDE_RULE << R"("60")" << "" << "0x006A"; // 106.2 -> 106
    // Only the leading number is read, and any text after it is ignored.
    QTest::newRow("text after the percent sign") << AMPLITUDE_RULE << R"("45%abc")" << "" << "0x0050";
    // No lower bound: the negative code is stored, and the export refuses it later.
    QTest::newRow("negative kept") << AMPLITUDE_RULE << R"("-10%")" << "" << "0xFFFFFFEE";

    QTest::newRow("word") << AMPLITUDE_RULE << R"("off")" << "rule: stod" << "0x00AA";
    QTest::newRow("JSON number") << AMPLITUDE_RULE << "45"
                                 << "json: [json.exception.type_error.302] type must be string, but is number"
                                 << "0x00AA";
    // "off" fails before the missing max-value is noticed, so the setting is parsed first.
    QTest::newRow("setting checked before the rule") << NO_MAXIMUM_RULE << R"("off")" << "rule: stod"
                                                     << "0x00AA";
    // A valid setting reaches the lookup of max-value, which then throws.
    QTest::newRow("maximum missing") << NO_MAXIMUM_RULE << R"("45%")"
                                     << "json: [json.exception.out_of_range.403] key 'max-value' not found"
                                     << "0x00AA";
    // 45% gives 80, which needs more than the four bits of a 0..3 slice.
    QTest::newRow("narrow slice")
        << QString(AMPLITUDE_RULE).replace(R"("bitslice-end": 7)", R"("bitslice-end": 3)") << R"("45%")"
        << "model: Value exceeds bitslice range" << "0x00AA";
    // clang-format on
}

void tst_RuleProcessorWaveamplitude::applies()
{
    QFETCH(QString, rule);
    QFETCH(QString, value);
    QFETCH(QString, failure);
    QFETCH(QString, text);
    RegisterModel registers(std::make_unique<DatModel>(DatModel{{"S", {{{"R", "0x00AA"}}}}}));
    const RuleProcessorWaveamplitude processor;
    QCOMPARE(failureOf([&] { processor.process(json(value), json(rule), registers); }), failure);
    // The register's stored text is read straight from the first entry of section "S".
    QCOMPARE(QString::fromStdString(registers.model()->at("S").at(0).at("R")), text);
}

QTEST_APPLESS_MAIN(tst_RuleProcessorWaveamplitude)
#include "tst_RuleProcessorWaveamplitude.moc"

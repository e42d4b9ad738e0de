/*
 * Tests RuleProcessorBasic, which applies one basic rule to a setting value. It finds the register
 * the rule names in its dat-map section, turns the value into a number, and writes it into the
 * rule's bit range through the RegisterModel. A one-bit slice without a value-map takes a JSON
 * boolean. Other slices need a map and a string value, resolved through the map's literal or
 * pattern keys. Each row checks the failure text and then the whole section.
 */
#include "conv/RuleProcessorBasic.h"

#include "RuleFixtures.h"

#include <QTest>

using namespace kvo::conv;
using ruletest::failureOf;
using ruletest::json;
using ruletest::sectionTexts;

namespace {

// Rules on register "R" of section "S", which starts as 0x00A5 (bits 0, 2, 5 and 7 set).
QString rule(int start, int end, const QString &valueMap = {})
{
    // Bounds are inserted as integers. When a value-map is given, it is appended as raw JSON text
    // before the closing brace.
    QString text = QStringLiteral(R"({"c3u-rule": "basic", "dat-map": "S", "register": "R", "bitslice": "F",
                                      "bitslice-start": %1, "bitslice-end": %2)")
                       .arg(start)
                       .arg(end);
    if (!valueMap.isEmpty())
        text += QStringLiteral(R"(, "value-map": )") + valueMap;
    return text + QLatin1Char('}');
}

// Maps as JSON text: literal keys for mode and gain, and for the phase offset a literal "0" beside
// a pattern whose group 1 is the number before "/fc".
const QString PA_MODE = QStringLiteral(R"({"standard": 0, "high": 1, "low": 2})");
const QString PHASE_OFFSET = QStringLiteral(R"x({"0": 0, "(\\d*)(/fc)": 0})x");
const QString GAIN = QStringLiteral(R"({"0dB": 0, "6dB": 1, "12dB": 2, "18dB": 3})");

} // namespace

class tst_RuleProcessorBasic : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void applies_data();
    void applies();

private:
    std::unique_ptr<RegisterModel> m_registers;
    DatModel m_original;
};

void tst_RuleProcessorBasic::init()
{
    // Q comes first, so R must be found as the second entry. Q is compared too, which shows
    // nothing else is written.
    m_original = DatModel{{"S", {{{"Q", "0x0000"}}, {{"R", "0x00A5"}}}}};
    m_registers = std::make_unique<RegisterModel>(std::make_unique<DatModel>(m_original));
}

void tst_RuleProcessorBasic::applies_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("text"); // of R afterwards; a failure writes nothing

    // One row a line: the formatter breaks rows after raw strings.
    // clang-format off
    QTest::newRow("flag set") << rule(1, 1) << "true" << "" << "0x00A7";
    // 0xA5 with bit 1 set is 0xA7 in the row above. Clearing bit 7 here gives 0x25.
    QTest::newRow("flag cleared") << rule(7, 7) << "false" << "" << "0x0025";
    QTest::newRow("one bit with a map takes text") << rule(1, 1, R"({"on": 1})") << R"("on")" << ""
                                                   << "0x00A7";
    // low maps to 2, which lands in bits 3..4 as 0x10. Those bits of 0xA5 are clear, so the result
    // is 0xB5. standard maps to 0 and leaves 0xA5.
    QTest::newRow("mode low") << rule(3, 4, PA_MODE) << R"("low")" << "" << "0x00B5";
    QTest::newRow("mode standard") << rule(3, 4, PA_MODE) << R"("standard")" << "" << "0x00A5";
    // 12dB maps to 2, so bits 0..1 of 0xA5 go from 01 to 10, giving 0xA6.
    QTest::newRow("gain 12dB") << rule(0, 1, GAIN) << R"("12dB")" << "" << "0x00A6";
    // Writing 0, 5 or 63 into bits 0..5 of 0xA5 gives 0x80, 0x85 or 0xBF. 64 would need a seventh
    // bit and is refused further down.
    QTest::newRow("phase offset 0") << rule(0, 5, PHASE_OFFSET) << R"("0")" << "" << "0x0080";
    QTest::newRow("phase offset 5/fc") << rule(0, 5, PHASE_OFFSET) << R"("5/fc")" << "" << "0x0085";
    QTest::newRow("phase offset 63/fc") << rule(0, 5, PHASE_OFFSET) << R"("63/fc")" << "" << "0x00BF";
    // 1.9 and 1.2 both become 1, so this is the one-bit flag case on bit 1.
    QTest::newRow("fractional slice bounds truncated")
        << R"({"c3u-rule": "basic", "dat-map": "S", "register": "R", "bitslice": "F",
               "bitslice-start": 1.9, "bitslice-end": 1.2})" << "true" << "" << "0x00A7";
    // A boolean code counts as 1.
    QTest::newRow("boolean code") << rule(1, 1, R"({"on": true})") << R"("on")" << "" << "0x00A7";

    // Without a map, a one-bit slice takes only a JSON boolean, so the text "true" and the number
    // 1 both fail the json type check.
    QTest::newRow("flag given as text") << rule(1, 1) << R"("true")"
        << "json: [json.exception.type_error.302] type must be boolean, but is string" << "0x00A5";
    QTest::newRow("flag given as number") << rule(1, 1) << "1"
        << "json: [json.exception.type_error.302] type must be boolean, but is number" << "0x00A5";
    QTest::newRow("multi-bit without map") << rule(3, 4) << R"("low")"
        << "json: [json.exception.out_of_range.403] key 'value-map' not found" << "0x00A5";
    // A string for this slice fails on the missing value-map, but a boolean fails the type check
    // first. So the value's type is checked before the map is read.
    QTest::newRow("boolean for a multi-bit slice") << rule(3, 4) << "true"
                                                   << "rule: Error: value type must be string: S/R/F"
                                                   << "0x00A5";
    QTest::newRow("number for a mapped slice") << rule(3, 4, PA_MODE) << "2"
                                               << "rule: Error: value type must be string: S/R/F" << "0x00A5";
    QTest::newRow("keys are case-sensitive") << rule(3, 4, PA_MODE) << R"("Low")"
        << "rule: Warning: No mapping for setting 'Low' found in translation rule S/R/F" << "0x00A5";
    QTest::newRow("phase offset 64/fc") << rule(0, 5, PHASE_OFFSET) << R"("64/fc")"
                                        << "model: Value exceeds bitslice range" << "0x00A5";
    // The pattern matches "/fc" with an empty group 1, so no number can be read from it.
    QTest::newRow("unit alone") << rule(0, 5, PHASE_OFFSET) << R"("/fc")" << "invalid: stoi" << "0x00A5";
    QTest::newRow("map not an object") << rule(3, 4, R"(["standard"])") << R"("standard")"
        << "json: [json.exception.type_error.302] type must be object, but is array" << "0x00A5";
    QTest::newRow("code not a number") << rule(3, 4, R"({"standard": "0"})") << R"("standard")"
        << "json: [json.exception.type_error.302] type must be number, but is string" << "0x00A5";
    QTest::newRow("register missing")
        << R"({"c3u-rule": "basic", "dat-map": "S", "bitslice": "F", "bitslice-start": 0, "bitslice-end": 0})"
        << "true" << "json: [json.exception.out_of_range.403] key 'register' not found" << "0x00A5";
    QTest::newRow("slice bound not a number")
        << R"({"c3u-rule": "basic", "dat-map": "S", "register": "R", "bitslice": "F",
               "bitslice-start": "0", "bitslice-end": 0})" << "true"
        << "json: [json.exception.type_error.302] type must be number, but is string" << "0x00A5";
    // A register missing from the section is reported by the RegisterModel, under model.
    QTest::newRow("unknown register")
        << R"({"c3u-rule": "basic", "dat-map": "S", "register": "X", "bitslice": "F",
               "bitslice-start": 0, "bitslice-end": 0})" << "true" << "model: Invalid register definition: X"
        << "0x00A5";
    // Far beyond what the regex engine could match without exhausting the stack.
    QTest::newRow("overlong text")
        << rule(0, 5, PHASE_OFFSET) << QString(R"("%1/fc")").arg(QString(200'000, QLatin1Char('1')))
        << QString("rule: Warning: No mapping for setting '%1/fc' found in translation rule S/R/F")
               .arg(QString(200'000, QLatin1Char('1'))) << "0x00A5";
    // clang-format on
}

void tst_RuleProcessorBasic::applies()
{
    QFETCH(QString, rule);
    QFETCH(QString, value);
    QFETCH(QString, failure);
    QFETCH(QString, text);
    // The processor is const, so process must be callable on a const object.
    const RuleProcessorBasic processor;
    QCOMPARE(failureOf([&] { processor.process(json(value), json(rule), *m_registers); }), failure);
    // Only R at index 1 changes in the copy, while the comparison covers the whole section.
    DatModel expected = m_original;
    expected.at("S").at(1).at("R") = text.toStdString();
    QCOMPARE(sectionTexts(*m_registers->model(), "S"), sectionTexts(expected, "S"));
}

QTEST_APPLESS_MAIN(tst_RuleProcessorBasic)
#include "tst_RuleProcessorBasic.moc"

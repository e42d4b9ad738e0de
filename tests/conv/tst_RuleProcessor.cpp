/*
 * Tests RuleProcessor. process walks a JSON list of rules for one setting and applies each rule to
 * a RegisterModel. The processor also reads raw setting text as an integer or a double, and
 * resolves a setting through a value map whose keys may be regular expressions. Before each data
 * row, init builds a fresh model whose only register, S/R, holds 0x00AA, and takes a fresh
 * processor from getInstance. So 0x00AA after a dispatch means no rule wrote. Failures are
 * compared as the text failureOf returns for the exception thrown.
 */
#include "conv/RuleProcessor.h"

#include "RuleFixtures.h"

#include <QTest>

#include <limits>

using namespace kvo::conv;
using ruletest::failureOf;
using ruletest::json;

// Lets ValueMap serve as a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(ValueMap)

namespace {

// One byte register "R" of section "S", written by multi-reg rules that take the byte of the
// setting's number at a given bit: two rules with different bases show which of them ran last.
QString byteRule(int base)
{
    return QStringLiteral(R"({"c3u-rule": "multi-reg", "dat-map": "S", "registers": [{"register-name": "R",
                          "bitslice": "R", "bitslice-base": %1, "bitslice-start": 0, "bitslice-end": 7}]})")
        .arg(base);
}

// Keys without regex syntax, so each one matches only its own text.
const ValueMap PA_MODE{{"standard", 0}, {"high", 1}, {"low", 2}};
// A literal "0" beside a pattern key whose first group captures the digits in front of "/fc".
const ValueMap PHASE_OFFSET{{"0", 0}, {"(\\d*)(/fc)", 0}};

} // namespace

class tst_RuleProcessor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void dispatch_data();
    void dispatch();
    void dispatchFailure_data();
    void dispatchFailure();
    void earlierRulesStayWritten();
    void intFromRawValue_data();
    void intFromRawValue();
    void doubleFromRawValue_data();
    void doubleFromRawValue();
    void valueSubstitute_data();
    void valueSubstitute();
    void valueSubstituteFailure_data();
    void valueSubstituteFailure();
    void longTextIsNotMatched();

private:
    std::unique_ptr<RegisterModel> m_registers;
    // Held by value; init reassigns it so that each row starts from what getInstance gives.
    RuleProcessor m_dispatcher = RuleProcessor::getInstance();
};

void tst_RuleProcessor::init()
{
    m_registers =
        std::make_unique<RegisterModel>(std::make_unique<DatModel>(DatModel{{"S", {{{"R", "0x00AA"}}}}}));
    m_dispatcher = RuleProcessor::getInstance();
}

void tst_RuleProcessor::dispatch_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("text");
    // The setting "3": base 0 writes 0x03, base 1 writes 0x01.
    QTest::newRow("array in order") << QString("[%1, %2]").arg(byteRule(1), byteRule(0)) << "0x0003";
    QTest::newRow("array in order, reversed")
        << QString("[%1, %2]").arg(byteRule(0), byteRule(1)) << "0x0001";
    // Members run in key order, not in written order. "a" (base 1) runs before "b" (base 0), so
    // base 0 writes last and R ends as 0x03.
    QTest::newRow("object members in key order")
        << QString(R"({"b": %1, "a": %2})").arg(byteRule(0), byteRule(1)) << "0x0003";
    // Numbers, strings, null, a nested array and an object without c3u-rule are passed over
    // without error, so the list runs on to its last rule.
    QTest::newRow("non-rules skipped")
        << QString(R"([1, "x", null, [%1], {"dat-map": "S"}, %2])").arg(byteRule(1), byteRule(0)) << "0x0003";
    // Empty lists and scalars apply nothing and throw nothing, so R keeps 0x00AA.
    QTest::newRow("empty object") << "{}"
                                  << "0x00AA";
    QTest::newRow("empty text") << R"("")"
                                << "0x00AA";
    QTest::newRow("number") << "5"
                            << "0x00AA";
    QTest::newRow("null") << "null"
                          << "0x00AA";
    QTest::newRow("empty array") << "[]"
                                 << "0x00AA";
    // A rule object standing where its list should be is not applied: its members are no rules.
    QTest::newRow("bare rule object") << byteRule(0) << "0x00AA";
}

void tst_RuleProcessor::dispatch()
{
    QFETCH(QString, rules);
    QFETCH(QString, text);
    m_dispatcher.process("3", json(rules), *m_registers);
    QCOMPARE(QString::fromStdString(m_registers->model()->at("S").at(0).at("R")), text);
}

void tst_RuleProcessor::dispatchFailure_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("failure");
    QTest::newRow("unknown kind") << R"([{"c3u-rule": "linear"}])"
                                  << "rule: Unkown rule linear";
    QTest::newRow("kinds are case-sensitive") << R"([{"c3u-rule": "Basic"}])"
                                              << "rule: Unkown rule Basic";
    // A c3u-rule that is not a string fails in the json library's type check and is reported under
    // json rather than rule.
    QTest::newRow("kind not a string")
        << R"([{"c3u-rule": 5}])"
        << "json: [json.exception.type_error.302] type must be string, but is number";
}

void tst_RuleProcessor::dispatchFailure()
{
    QFETCH(QString, rules);
    QFETCH(QString, failure);
    QCOMPARE(failureOf([&] { m_dispatcher.process("3", json(rules), *m_registers); }), failure);
}

void tst_RuleProcessor::earlierRulesStayWritten()
{
    // The unknown kind sits between two full-byte rules. The first rule (base 0) has already
    // written 0x03 when the second throws. Nothing is undone, and the third rule (base 1), which
    // would give 0x01, never runs.
    const auto rules = json(QString(R"([%1, {"c3u-rule": "linear"}, %2])").arg(byteRule(0), byteRule(1)));
    QCOMPARE(failureOf([&] { m_dispatcher.process("3", rules, *m_registers); }),
             QStringLiteral("rule: Unkown rule linear"));
    QCOMPARE(m_registers->model()->at("S").at(0).at("R"), std::string("0x0003"));
}

void tst_RuleProcessor::intFromRawValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("failure");
    QTest::newRow("decimal") << "384" << 384 << "";
    // Only a lower-case 0x prefix selects hex. Anything else is read as decimal up to the first
    // non-digit, so 0X1F stops at X (giving 0) and 1F stops at F (giving 1).
    QTest::newRow("hexadecimal") << "0x1F" << 31 << "";
    QTest::newRow("lower-case digits") << "0x1f" << 31 << "";
    QTest::newRow("upper-case X is decimal") << "0X1F" << 0 << "";
    QTest::newRow("hex digits without prefix") << "1F" << 1 << "";
    QTest::newRow("unit ignored") << "12kOhm" << 12 << "";
    QTest::newRow("leading blank") << " 7" << 7 << "";
    QTest::newRow("plus sign") << "+5" << 5 << "";
    // After the first 0x the rest is read as hex, which may carry its own 0x. So 0x0x1F gives 0x1F
    // = 31, while 0x0xg stops at the x and gives 0.
    QTest::newRow("second prefix") << "0x0x1F" << 31 << "";
    QTest::newRow("prefix without digits after 0x") << "0x0xg" << 0 << "";
    // The text may use all 32 bits and is then read as signed: 4294967295 = 0xFFFFFFFF gives -1,
    // and 2147483648 = 0x80000000 gives INT32_MIN.
    QTest::newRow("largest") << "4294967295" << -1 << "";
    QTest::newRow("2^31 wraps") << "2147483648" << std::numeric_limits<int32_t>::min() << "";
    // What the project writer saves for a signed byte of 200.
    QTest::newRow("minus negates") << "-56" << -56 << "";
    // A minus sign takes the value modulo 2^32. So 2^32 - 4294967295 = 1, 2^32 - 56 = 0xFFFFFFC8
    // is -56 as int32, and in hex 0x-10 gives -16.
    QTest::newRow("minus modulo 2^32") << "-4294967295" << 1 << "";
    QTest::newRow("minus hexadecimal") << "0x-10" << -16 << "";
    // These rows fail with stoul under rule: any magnitude above 2^32 - 1 (decimal, hex or
    // negated), and any text with no digit where the number must start.
    QTest::newRow("above 32 bits") << "4294967296" << 0 << "rule: stoul";
    QTest::newRow("far above 64 bits") << "123456789012345678901234567890" << 0 << "rule: stoul";
    QTest::newRow("negative above 32 bits") << "-4294967296" << 0 << "rule: stoul";
    QTest::newRow("hexadecimal above 32 bits") << "0x100000000" << 0 << "rule: stoul";
    QTest::newRow("empty") << "" << 0 << "rule: stoul";
    QTest::newRow("letters") << "abc" << 0 << "rule: stoul";
    QTest::newRow("prefix alone") << "0x" << 0 << "rule: stoul";
    QTest::newRow("blank after sign") << "- 5" << 0 << "rule: stoul";
}

void tst_RuleProcessor::intFromRawValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, failure);
    // result stays 0 when the call throws, which is the value every failing row expects.
    int32_t result = 0;
    QCOMPARE(failureOf([&] { result = m_dispatcher.intFromRawValue(text.toStdString()); }), failure);
    QCOMPARE(result, value);
}

void tst_RuleProcessor::doubleFromRawValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("failure");
    QTest::newRow("integer") << "45" << 45.0 << "";
    QTest::newRow("fraction") << "78.5" << 78.5 << "";
    // The number is read from the start of the text: trailing text such as % is dropped, and a
    // leading blank or sign is allowed.
    QTest::newRow("percent ignored") << "45%" << 45.0 << "";
    QTest::newRow("exponent") << "1e2" << 100.0 << "";
    QTest::newRow("leading blanks") << "  3.5" << 3.5 << "";
    QTest::newRow("plus sign") << "+2.5" << 2.5 << "";
    QTest::newRow("negative") << "-0.5%" << -0.5 << "";
    QTest::newRow("no leading digit") << ".5" << 0.5 << "";
    QTest::newRow("comma ends the number") << "7,5" << 7.0 << "";
    QTest::newRow("word") << "off" << 0.0 << "rule: stod";
    QTest::newRow("percent first") << "%45" << 0.0 << "rule: stod";
    QTest::newRow("empty") << "" << 0.0 << "rule: stod";
    QTest::newRow("two signs") << "+-1" << 0.0 << "rule: stod";
    // An out-of-range value and a not-a-number text both fail like unreadable text, so 1e999 and
    // nan yield no value.
    QTest::newRow("beyond a double") << "1e999" << 0.0 << "rule: stod";
    QTest::newRow("not a number") << "nan" << 0.0 << "rule: stod";
}

void tst_RuleProcessor::doubleFromRawValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, failure);
    double result = 0.0;
    QCOMPARE(failureOf([&] { result = m_dispatcher.doubleFromRawValue(text.toStdString()); }), failure);
    QCOMPARE(result, value);
}

void tst_RuleProcessor::valueSubstitute_data()
{
    QTest::addColumn<ValueMap>("valueMap");
    QTest::addColumn<QString>("value");
    QTest::addColumn<ValueMap>("expected");
    // When no key matches the setting, either exactly or as a whole-text pattern, the map comes
    // back as it was and no error is raised.
    QTest::newRow("literal key") << PA_MODE << "high" << PA_MODE;
    QTest::newRow("no key matches") << PA_MODE << "medium" << PA_MODE;
    QTest::newRow("keys are case-sensitive") << PA_MODE << "High" << PA_MODE;
    QTest::newRow("literal among patterns") << PHASE_OFFSET << "0" << PHASE_OFFSET;
    // A pattern key that matches the whole setting adds the setting as a new key, valued at group
    // 1 read as an integer: 12/fc gives 12. The pattern key keeps its 0.
    QTest::newRow("pattern adds the value")
        << PHASE_OFFSET << "12/fc" << ValueMap{{"0", 0}, {"(\\d*)(/fc)", 0}, {"12/fc", 12}};
    // 12/fcx has an extra x, so the pattern does not cover the whole text and nothing is added.
    QTest::newRow("pattern must match the whole text") << PHASE_OFFSET << "12/fcx" << PHASE_OFFSET;
    // "(" sorts before "5", "x" after it: the later key in key order decides.
    QTest::newRow("equal key after pattern decides")
        << ValueMap{{"(\\d)x", 0}, {"5x", 9}} << "5x" << ValueMap{{"(\\d)x", 0}, {"5x", 9}};
    // "5x" is first given 9, then the later pattern matches and stores its group, 5, over it.
    QTest::newRow("pattern after equal key decides")
        << ValueMap{{"5x", 9}, {"x?(5)x", 0}} << "5x" << ValueMap{{"5x", 5}, {"x?(5)x", 0}};
    // Searched, the pattern finds "1-" and "2-" rather than the whole text it matched.
    QTest::newRow("every match replaced")
        << ValueMap{{"(\\d)-|\\d-\\d-", 0}} << "1-2-" << ValueMap{{"(\\d)-|\\d-\\d-", 0}, {"1-2-", 12}};
    QTest::newRow("text between matches kept")
        << ValueMap{{"(\\d)|\\d \\d", 0}} << "1 2" << ValueMap{{"(\\d)|\\d \\d", 0}, {"1 2", 1}};
    QTest::newRow("sign read") << ValueMap{{"(-?\\d+)dB", 0}} << "-6dB"
                               << ValueMap{{"(-?\\d+)dB", 0}, {"-6dB", -6}};
}

void tst_RuleProcessor::valueSubstitute()
{
    QFETCH(ValueMap, valueMap);
    QFETCH(QString, value);
    QFETCH(ValueMap, expected);
    QVERIFY(m_dispatcher.valueSubstitute(value.toStdString(), valueMap) == expected);
}

void tst_RuleProcessor::valueSubstituteFailure_data()
{
    QTest::addColumn<ValueMap>("valueMap");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("failure");
    // The pattern matches "/fc" with an empty group 1, and an empty number fails stoi as invalid.
    QTest::newRow("empty group 1") << PHASE_OFFSET << "/fc"
                                   << "invalid: stoi";
    // 99999999999 does not fit an int, so stoi fails with a range error.
    QTest::newRow("group 1 beyond 32 bits") << PHASE_OFFSET << "99999999999/fc"
                                            << "range: stoi";
    // "." in a literal-looking key matches any character, and there is no group 1.
    QTest::newRow("no group 1") << ValueMap{{"peak - 93.8%", 0}} << "peak - 93x8%"
                                << "invalid: stoi";
    // A key that is not a valid regular expression fails with a regex error when it is tried.
    QTest::newRow("key no valid pattern") << ValueMap{{"(", 0}} << "x"
                                          << "regex";
}

void tst_RuleProcessor::valueSubstituteFailure()
{
    QFETCH(ValueMap, valueMap);
    QFETCH(QString, value);
    QFETCH(QString, failure);
    QCOMPARE(failureOf([&] { std::ignore = m_dispatcher.valueSubstitute(value.toStdString(), valueMap); }),
             failure);
}

// A project text long enough to exhaust the stack of the regex engine is only compared literally;
// one within the limit is still matched.
void tst_RuleProcessor::longTextIsNotMatched()
{
    const ValueMap zeroPadded{{"0*(\\d+)/fc", 0}};
    // Builds a text of exactly length characters: zeros followed by the four characters "5/fc". So
    // length must be at least 4.
    const auto padded = [](size_t length) { return std::string(length - 4, '0') + "5/fc"; };

    // At exactly MAX_PATTERN_SUBJECT characters the pattern is still tried, and 0* takes the
    // zeros, leaving 5 for the group.
    const std::string withinLimit = padded(RuleProcessor::MAX_PATTERN_SUBJECT);
    QCOMPARE(m_dispatcher.valueSubstitute(withinLimit, zeroPadded).at(withinLimit), 5);

    const std::string overLimit = padded(RuleProcessor::MAX_PATTERN_SUBJECT + 1);
    // One character more and the pattern key is passed over, so the map comes back unchanged
    // instead of gaining the text.
    QVERIFY(m_dispatcher.valueSubstitute(overLimit, zeroPadded) == zeroPadded);
    const std::string huge = padded(1'000'000);
    QVERIFY(m_dispatcher.valueSubstitute(huge, zeroPadded) == zeroPadded);
    // The length limit applies only to pattern matching: a literal key equal to a
    // million-character text is still found.
    QCOMPARE(m_dispatcher.valueSubstitute(huge, ValueMap{{huge, 7}}).at(huge), 7);
}

QTEST_APPLESS_MAIN(tst_RuleProcessor)
#include "tst_RuleProcessor.moc"

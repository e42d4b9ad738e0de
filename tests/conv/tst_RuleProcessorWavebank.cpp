/*
 * Checks RuleProcessorWavebank. It turns a setting of "level" or "level,index" into 32 half-sine
 * codes written to the registers prefix+"0" to prefix+"31" of one section. applies runs each row
 * on a fresh bank of 0x00AA registers, then compares the caught failure and all 32 bytes.
 * emptyPrefix checks that an empty prefix addresses the registers "0" to "31".
 */
#include "conv/RuleProcessorWavebank.h"

#include "RuleFixtures.h"

#include <QTest>

using namespace kvo::conv;
using ruletest::failureOf;
using ruletest::json;

namespace {

const QString BANK_RULE = QStringLiteral(R"({"c3u-rule": "wavebank", "dat-map": "Bank", "prefix": "WB_"})");

// A failed row must leave every register at 0xAA, so parsing ends before any write.
const QString UNTOUCHED = QStringList(32, QStringLiteral("AA")).join(QLatin1Char(' '));
// Level 100 %, no modulation: a half sine from register 0 to 31 peaking at 31 in register 15.
const QString FULL = QStringLiteral("03 06 09 0C 0F 11 14 16 18 1A 1B 1D 1E 1E 1F 1F "
                                    "1F 1E 1E 1D 1B 1A 18 16 14 11 0F 0C 09 06 03 00");

} // namespace

class tst_RuleProcessorWavebank : public QObject
{
    Q_OBJECT
private slots:
    void applies_data();
    void applies();
    void emptyPrefix();
};

void tst_RuleProcessorWavebank::applies_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("bank"); // WB_0 to WB_31 afterwards

    // One row a line: the formatter breaks rows after raw strings.
    // clang-format off
    QTest::newRow("level alone") << BANK_RULE << R"("100")" << "" << FULL;
    // An explicit index of 0 gives the same bank as the level alone.
    QTest::newRow("index 0") << BANK_RULE << R"("100,0")" << "" << FULL;
    // Both parts accept hexadecimal: 0x64 is 100 and 0x0 is 0.
    QTest::newRow("hexadecimal parts") << BANK_RULE << R"("0x64,0x0")" << "" << FULL;
    // (1 - 0.1) / (1 + 0.1) of the level: the peak falls to 25.
    QTest::newRow("index 10") << BANK_RULE << R"("100,10")" << ""
                              << "02 05 07 0A 0C 0E 10 12 14 15 16 17 18 19 19 19 "
                                 "19 19 18 17 16 15 14 12 10 0E 0C 0A 07 05 02 00";
    // Twice the level pushes the middle samples past 31, and they stay at 0x1F. The last register
    // stays 00.
    QTest::newRow("above full scale saturates") << BANK_RULE << R"("200")" << ""
                                                << "06 0C 12 18 1D 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1F "
                                                   "1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1D 18 12 0C 06 00";
    // Negative codes mirror the positive bank: -3 keeps its low byte 0xFD, and -31 becomes 0xE1.
    QTest::newRow("negative codes keep their low byte") << BANK_RULE << R"("-100")" << ""
                                                        << "FD FA F7 F4 F1 EF EC EA E8 E6 E5 E3 E2 E2 E1 E1 "
                                                           "E1 E2 E2 E3 E5 E6 E8 EA EC EF F1 F4 F7 FA FD 00";

    // A bad index fails as stoul does and leaves the bank untouched.
    QTest::newRow("index no number") << BANK_RULE << R"("100,abc")" << "rule: stoul" << UNTOUCHED;
    QTest::newRow("level no number") << BANK_RULE << R"("full,0")" << "rule: stoul" << UNTOUCHED;
    QTest::newRow("JSON number") << BANK_RULE << "100"
                                 << "json: [json.exception.type_error.302] type must be string, but is number"
                                 << UNTOUCHED;
    // The prefix is read from the rule even when the setting is valid, and its absence stops the
    // run.
    QTest::newRow("prefix missing") << R"({"c3u-rule": "wavebank", "dat-map": "Bank"})" << R"("100")"
                                    << "json: [json.exception.out_of_range.403] key 'prefix' not found"
                                    << UNTOUCHED;
    // clang-format on
}

void tst_RuleProcessorWavebank::applies()
{
    QFETCH(QString, rule);
    QFETCH(QString, value);
    QFETCH(QString, failure);
    QFETCH(QString, bank);
    RegisterModel registers(
        std::make_unique<DatModel>(DatModel{{"Bank", ruletest::namedRegisters("WB_", 32, "0x00AA")}}));
    const RuleProcessorWavebank processor;
    QCOMPARE(failureOf([&] { processor.process(json(value), json(rule), registers); }), failure);
    QCOMPARE(ruletest::sectionBytes(*registers.model(), "Bank"), bank);
}

// Without a prefix the registers are named "0" to "31", as in the wave pattern section.
void tst_RuleProcessorWavebank::emptyPrefix()
{
    RegisterModel registers(
        std::make_unique<DatModel>(DatModel{{"WavePattern", ruletest::namedRegisters("", 32)}}));
    const RuleProcessorWavebank processor;
    // The rule targets section "WavePattern" with an empty prefix, so it has to find the
    // unprefixed register names.
    processor.process("100", json(R"({"c3u-rule": "wavebank", "dat-map": "WavePattern", "prefix": ""})"),
                      registers);
    // All 32 registers are overwritten, so the result does not depend on their starting value.
    QCOMPARE(ruletest::sectionBytes(*registers.model(), "WavePattern"), FULL);
}

QTEST_APPLESS_MAIN(tst_RuleProcessorWavebank)
#include "tst_RuleProcessorWavebank.moc"

/*
 * Checks RuleProcessorMultiReg, which splits one numeric setting over several register slices of a
 * section. Each row gives a rule, a setting value, the expected failure text (empty on success)
 * and the bytes of R0..R3 afterwards. applies builds a fresh section "S" for each row, runs the
 * processor and compares both the caught failure and the bytes. A row that fails partway therefore
 * also shows which entries were already written. entry and rule assemble the rule text, and the
 * constants below follow the shapes of the shipped rules.
 */
#include "conv/RuleProcessorMultiReg.h"

#include "RuleFixtures.h"

#include <QTest>

using namespace kvo::conv;
using ruletest::failureOf;
using ruletest::json;

namespace {

// Section "S" holds R0..R3, all 0x00AA at the start, so a register that a rule wrote with zero
// differs from one it never reached, and bits outside a slice show that they were kept.
QString entry(int index, int base, int start, int end)
{
    // The index names both the register and its slice. base selects which bits of the value go
    // into this register: the value is shifted right by base, and the result is placed into bits
    // start..end. For "2100" (0x834) under RX_THRESHOLD, R0 gets 0x34 and R1 gets 0x08. R2 gets 0,
    // so only its bits 0..4 of 0xAA are cleared, which gives 0xA0.
    return QStringLiteral(R"({"register-name": "R%1", "bitslice": "F%1", "bitslice-base": %2,
                              "bitslice-start": %3, "bitslice-end": %4})")
        .arg(index)
        .arg(base)
        .arg(start)
        .arg(end);
}

QString rule(const QStringList &entries)
{
    // The entries are joined into a JSON array, so an empty list yields "registers": [].
    return QStringLiteral(R"({"c3u-rule": "multi-reg", "dat-map": "S", "registers": [%1]})")
        .arg(entries.join(QLatin1Char(',')));
}

// The shapes of the shipped rules: a receiver threshold over three registers, a field-detection
// threshold over two, a frame delay in one byte, a gain index in two bits and a wave count in
// bits 3..5.
const QString RX_THRESHOLD = rule({entry(0, 0, 0, 7), entry(1, 8, 0, 7), entry(2, 16, 0, 4)});
const QString FD_THRESHOLD = rule({entry(0, 0, 0, 7), entry(1, 8, 0, 7)});
const QString ONE_BYTE = rule({entry(0, 0, 0, 7)});
const QString GAIN_INDEX = rule({entry(0, 0, 0, 1)});
const QString WAVE_COUNT = rule({entry(0, 0, 3, 5)});

} // namespace

class tst_RuleProcessorMultiReg : public QObject
{
    Q_OBJECT
private slots:
    void applies_data();
    void applies();
};

void tst_RuleProcessorMultiReg::applies_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("bytes"); // R0..R3 afterwards

    // One row a line: the formatter breaks rows after raw strings.
    // clang-format off
    QTest::newRow("threshold 2100") << RX_THRESHOLD << R"("2100")" << "" << "34 08 A0 AA";
    // 2097151 is 0x1FFFFF. R2's five-bit slice takes 0x1F, and its kept upper bits 0xA0 make 0xBF.
    QTest::newRow("largest 21-bit threshold") << RX_THRESHOLD << R"("2097151")" << "" << "FF FF BF AA";
    QTest::newRow("hexadecimal") << FD_THRESHOLD << R"("0x180")" << "" << "80 01 AA AA";
    QTest::newRow("decimal") << FD_THRESHOLD << R"("384")" << "" << "80 01 AA AA";
    QTest::newRow("16 bits full") << FD_THRESHOLD << R"("65535")" << "" << "FF FF AA AA";
    // 65536 shifted by 8 is 256. It is written as 00 with no failure, so only the low byte of each
    // shifted value is checked against an eight-bit slice.
    QTest::newRow("bits above the last byte dropped") << FD_THRESHOLD << R"("65536")" << "" << "00 00 AA AA";
    // 300 is 0x12C. The low byte 0x2C fits the byte, so nothing is reported.
    QTest::newRow("one byte of a larger number") << ONE_BYTE << R"("300")" << "" << "2C AA AA AA";
    // The project writer saves a signed byte of 200 as -56.
    QTest::newRow("negative saved byte") << ONE_BYTE << R"("-56")" << "" << "C8 AA AA AA";
    // 4 shifted to bit 3 is 0x20. 0xAA with bits 3..5 cleared is 0x82, and OR-ing in 0x20 gives
    // 0xA2.
    QTest::newRow("slice inside a register") << WAVE_COUNT << R"("4")" << "" << "A2 AA AA AA";
    // 0xAA with bits 0..1 cleared is 0xA8, and OR-ing in 3 gives 0xAB.
    QTest::newRow("gain index") << GAIN_INDEX << R"("3")" << "" << "AB AA AA AA";
    // An object's entries run in key order, "a" before "b", and both target R1. "a" writes 0x12
    // first, then "b" overwrites it with 0x34, so the last entry wins.
    QTest::newRow("entries of an object in key order")
        << QString(R"({"c3u-rule": "multi-reg", "dat-map": "S", "registers": {"b": %1, "a": %2}})")
               .arg(entry(1, 0, 0, 7), entry(1, 8, 0, 7)) << R"("0x1234")" << "" << "AA 34 AA AA";
    // 40 modulo 32 is 8, so 0x1234 shifted by 8 leaves 0x12 in the byte.
    QTest::newRow("base taken modulo 32") << rule({entry(0, 40, 0, 7)}) << R"("0x1234")" << ""
                                          << "12 AA AA AA";
    // A null list writes nothing and raises no error.
    QTest::newRow("null registers") << R"({"c3u-rule": "multi-reg", "dat-map": "S", "registers": null})"
                                    << R"("1")" << "" << "AA AA AA AA";

    // 0x200000 shifted by 16 is 32, which does not fit five bits. R0 and R1 already hold 00,
    // because the entries are applied in order and nothing is rolled back.
    QTest::newRow("threshold 2^21, first two written") << RX_THRESHOLD << R"("2097152")"
                                                       << "model: Value exceeds bitslice range"
                                                       << "00 00 AA AA";
    // 4 needs three bits, so nothing is written to the two-bit slice.
    QTest::newRow("gain index beyond two bits") << GAIN_INDEX << R"("4")"
                                                << "model: Value exceeds bitslice range" << "AA AA AA AA";
    // The value must be a JSON string; a number or a boolean fails before any register changes.
    QTest::newRow("JSON number") << FD_THRESHOLD << "384"
                                 << "json: [json.exception.type_error.302] type must be string, but is number"
                                 << "AA AA AA AA";
    QTest::newRow("boolean") << FD_THRESHOLD << "true"
                             << "json: [json.exception.type_error.302] type must be string, but is boolean"
                             << "AA AA AA AA";
    QTest::newRow("no number") << FD_THRESHOLD << R"("abc")" << "rule: stoul" << "AA AA AA AA";
    // 2^32 is rejected with the same message as text that is not a number, so values wider than 32
    // bits never reach a register.
    QTest::newRow("above 32 bits") << FD_THRESHOLD << R"("4294967296")" << "rule: stoul" << "AA AA AA AA";
    QTest::newRow("registers a text") << R"({"c3u-rule": "multi-reg", "dat-map": "S", "registers": "R0"})"
                                      << R"("1")"
                                      << "json: [json.exception.type_error.304] cannot use at() with string"
                                      << "AA AA AA AA";
    QTest::newRow("registers missing") << R"({"c3u-rule": "multi-reg", "dat-map": "S"})" << R"("1")"
                                       << "json: [json.exception.out_of_range.403] key 'registers' not found"
                                       << "AA AA AA AA";
    QTest::newRow("base missing")
        << R"({"c3u-rule": "multi-reg", "dat-map": "S", "registers": [{"register-name": "R0", "bitslice": "F",
               "bitslice-start": 0, "bitslice-end": 7}]})" << R"("1")"
        << "json: [json.exception.out_of_range.403] key 'bitslice-base' not found" << "AA AA AA AA";
    // R0 is written before the unknown R7 stops the run.
    QTest::newRow("unknown register") << rule({entry(0, 0, 0, 7), entry(7, 8, 0, 7)}) << R"("0x1234")"
                                      << "model: Invalid register definition: R7" << "34 AA AA AA";
    // clang-format on
}

void tst_RuleProcessorMultiReg::applies()
{
    QFETCH(QString, rule);
    QFETCH(QString, value);
    QFETCH(QString, failure);
    QFETCH(QString, bytes);
    RegisterModel registers(
        std::make_unique<DatModel>(DatModel{{"S", ruletest::namedRegisters("R", 4, "0x00AA")}}));
    const RuleProcessorMultiReg processor;
    // An empty failure text means process returned normally.
    QCOMPARE(failureOf([&] { processor.process(json(value), json(rule), registers); }), failure);
    // The section is rendered as the low byte of each register in hex, in register order.
    QCOMPARE(ruletest::sectionBytes(*registers.model(), "S"), bytes);
}

QTEST_APPLESS_MAIN(tst_RuleProcessorMultiReg)
#include "tst_RuleProcessorMultiReg.moc"

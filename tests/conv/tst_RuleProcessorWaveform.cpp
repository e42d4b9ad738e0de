/*
 * Checks RuleProcessorWaveform. A setting of "Shape,amplitude%" selects 32 pattern codes written
 * to the registers "0" to "31" of section "WavePattern". "Sinusoid" is a fixed sine, and
 * "Trapez/Square" is a trapezoid whose edges shorten as the amplitude falls, until it becomes a
 * square. Any other shape writes zeros. applies runs each value on a fresh section of 0x00AA
 * registers. stopsAtMissingRegister shows that registers are written one by one until one is
 * missing.
 */
#include "conv/RuleProcessorWaveform.h"

#include "RuleFixtures.h"

#include <QTest>

using namespace kvo::conv;
using ruletest::failureOf;
using ruletest::json;

namespace {

const QString WAVEFORM_RULE = QStringLiteral(R"({"c3u-rule": "waveform", "dat-map": "WavePattern"})");

// The pattern registers before a rule runs.
const QString UNTOUCHED = QStringList(32, QStringLiteral("AA")).join(QLatin1Char(' '));

// The fixed sine rises to 0xFF at register 15 and ends at 00 in register 31.
const QString SINE = QStringLiteral("19 32 4A 62 78 8E A2 B4 C5 D4 E1 EC F4 FA FE FF "
                                    "FE FA F4 EC E1 D4 C5 B4 A2 8E 78 62 4A 32 19 00");
// 31 registers at 0xFF, then 00 in the last one.
const QString SQUARE = QStringList(31, QStringLiteral("FF")).join(QLatin1Char(' ')) + QStringLiteral(" 00");
const QString ZEROS = QStringList(32, QStringLiteral("00")).join(QLatin1Char(' '));

QString repeated(const char *byte, int count)
{
    // count copies of one hex byte, separated by blanks, to build long expected rows.
    return QStringList(count, QString::fromLatin1(byte)).join(QLatin1Char(' '));
}

} // namespace

class tst_RuleProcessorWaveform : public QObject
{
    Q_OBJECT
private slots:
    void applies_data();
    void applies();
    void stopsAtMissingRegister();
};

void tst_RuleProcessorWaveform::applies_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("pattern"); // registers "0" to "31" afterwards

    // One row a line: the formatter breaks rows after raw strings.
    // clang-format off
    QTest::newRow("sinusoid") << R"("Sinusoid,100%")" << "" << SINE;
    // The amplitude is still parsed for a sinusoid, but it does not change the pattern.
    QTest::newRow("sinusoid ignores the amplitude") << R"("Sinusoid,0%")" << "" << SINE;
    // At 100% each edge spans 16 registers, rising by about 16 per step to 0xFF at register 15.
    QTest::newRow("trapezoid 100%") << R"("Trapez/Square,100%")" << ""
                                    << "10 20 30 40 50 60 70 80 8F 9F AF BF CF DF EF FF "
                                       "EF DF CF BF AF 9F 8F 80 70 60 50 40 30 20 10 00";
    // At 50% the edge is half as long, with steps of about 32. It reaches 0xFF at register 7 and
    // holds it for 17 registers.
    QTest::newRow("trapezoid 50%") << R"("Trapez/Square,50%")" << ""
                                   << "20 40 60 80 9F BF DF " + repeated("FF", 17) +
                                          " DF BF 9F 80 60 40 20 00";
    // At 10% a single step of 0x80 sits on each side of the plateau.
    QTest::newRow("trapezoid 10%") << R"("Trapez/Square,10%")" << "" << "80 " + repeated("FF", 29) + " 80 00";
    QTest::newRow("trapezoid 0% is a square") << R"("Trapez/Square,0%")" << "" << SQUARE;
    // 6.6% is just below 20/3%, so no edge step is left and the pattern is the square.
    QTest::newRow("below 20/3% a square") << R"("Trapez/Square,6.6%")" << "" << SQUARE;
    // The falling edge is tested first and takes over beyond 100 %.
    QTest::newRow("trapezoid 150%") << R"("Trapez/Square,150%")" << ""
                                    << "0B 16 21 2C 37 43 4E 59 FF F4 E9 DE D3 C8 BC B1 "
                                       "A6 9B 90 85 7A 6F 64 59 4E 43 37 2C 21 16 0B 00";
    QTest::newRow("negative amplitude a square") << R"("Trapez/Square,-20%")" << "" << SQUARE;
    // An unknown shape is not an error: all 32 registers are written as 00.
    QTest::newRow("unknown shape") << R"("Square,50%")" << "" << ZEROS;
    // "sinusoid" does not match "Sinusoid" and falls into the unknown-shape case.
    QTest::newRow("shape names are case-sensitive") << R"("sinusoid,100%")" << "" << ZEROS;

    // Without an amplitude part, parsing fails and nothing is written.
    QTest::newRow("shape alone") << R"("Sinusoid")" << "rule: stod" << UNTOUCHED;
    QTest::newRow("no percent sign") << R"("Sinusoid,100")" << "rule: stod" << UNTOUCHED;
    QTest::newRow("empty amplitude") << R"("Trapez/Square,%")" << "rule: stod" << UNTOUCHED;
    // The amplitude is read from the part after the comma, so "Sinusoid" there fails to parse as a
    // number.
    QTest::newRow("percent sign before the comma") << R"("50%,Sinusoid")" << "rule: stod" << UNTOUCHED;
    QTest::newRow("JSON number") << "100"
                                 << "json: [json.exception.type_error.302] type must be string, but is number"
                                 << UNTOUCHED;
    // clang-format on
}

void tst_RuleProcessorWaveform::applies()
{
    QFETCH(QString, value);
    QFETCH(QString, failure);
    QFETCH(QString, pattern);
    RegisterList wave;
    // The registers "0" to "31" are built by hand, each at 0x00AA, so that every written byte is
    // visible.
    for (int k = 0; k < 32; ++k)
        wave.push_back({{std::to_string(k), "0x00AA"}});
    RegisterModel registers(std::make_unique<DatModel>(DatModel{{"WavePattern", wave}}));
    const RuleProcessorWaveform processor;
    QCOMPARE(failureOf([&] { processor.process(json(value), json(WAVEFORM_RULE), registers); }), failure);
    QCOMPARE(ruletest::sectionBytes(*registers.model(), "WavePattern"), pattern);
}

// A section without all 32 pattern registers fails at the first one missing, after the earlier ones.
void tst_RuleProcessorWaveform::stopsAtMissingRegister()
{
    // The section holds only the registers "0" to "4".
    RegisterModel registers(
        std::make_unique<DatModel>(DatModel{{"WavePattern", ruletest::namedRegisters("", 5)}}));
    const RuleProcessorWaveform processor;
    QCOMPARE(failureOf([&] { processor.process("Sinusoid,100%", json(WAVEFORM_RULE), registers); }),
             QStringLiteral("model: Invalid register definition: 5"));
    // The first 14 characters of SINE are its first five bytes, which registers 0..4 received
    // before register 5 was found missing.
    QCOMPARE(ruletest::sectionBytes(*registers.model(), "WavePattern"), SINE.left(14));
}

QTEST_APPLESS_MAIN(tst_RuleProcessorWaveform)
#include "tst_RuleProcessorWaveform.moc"

/*
 * Tests RegisterModel, which owns a DatModel of named sections. Each section is a list of
 * single-register entries whose values are stored as hex text, and setBitslice writes integers
 * into bit ranges of those registers. Qt Test runs init before every data row, so each row starts
 * from the same fresh model. Expected results are built by editing a copy of that starting model
 * and comparing the two through valueTexts. The file also checks that model() gives the DatModel
 * away, that every write fails afterwards, and the free functions that convert a register value to
 * hex text and back.
 */
#include "conv/RegisterModel.h"

#include "ConvFixtures.h"

#include <QTest>

#include <limits>

using namespace kvo::conv;
using convtest::valueTexts;

class tst_RegisterModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesSlice_data();
    void writesSlice();
    void rejectsRequest_data();
    void rejectsRequest();
    void firstOfDuplicateNamesWins();
    void noModelAfterHandOver_data();
    void noModelAfterHandOver();
    void valueText_data();
    void valueText();
    void valueFromText_data();
    void valueFromText();
    void valueFromTooShortText();

private:
    std::unique_ptr<RegisterModel> m_registers;
    // Kept apart from the copy the RegisterModel owns, so it still holds the starting values after
    // a write and can be the base of every expected model.
    DatModel m_original;
};

void tst_RegisterModel::init()
{
    // "Wide" already uses bit 16, which the rows writing above bit 15 rely on.
    m_original = DatModel{
        {"Regs", {{{"A5", "0x00A5"}}, {{"FF", "0x00FF"}}, {{"12", "0x0012"}}, {{"Wide", "0x12345"}}}}};
    m_registers = std::make_unique<RegisterModel>(std::make_unique<DatModel>(m_original));
}

void tst_RegisterModel::writesSlice_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    // 0xA5 has bits 0, 2, 5 and 7 set. Writing 3 into bits 4..6 sets bits 4 and 5 and clears bit
    // 6, which gives 0xB5.
    QTest::newRow("bits 4..6 of 0x00A5") << "A5" << 3 << 4 << 6 << "0x00B5";
    QTest::newRow("other bits kept") << "FF" << 0 << 4 << 7 << "0x000F";
    QTest::newRow("one-bit slice, 0") << "FF" << 0 << 0 << 0 << "0x00FE";
    QTest::newRow("one-bit slice, 1") << "12" << 1 << 0 << 0 << "0x0013";
    QTest::newRow("255 into a byte") << "12" << 255 << 0 << 7 << "0x00FF";
    QTest::newRow("65535 into 16 bits") << "12" << 65535 << 0 << 15 << "0xFFFF";
    // -1 is all ones in 32 bits, so every bit above bit 7 is set as well and 0x12 becomes
    // 0xFFFFFFFF.
    QTest::newRow("negative sets the bits above") << "12" << -1 << 0 << 7 << "0xFFFFFFFF";
    QTest::newRow("slice above bit 15 widens") << "A5" << 0xFF << 12 << 19 << "0xFF0A5";
    QTest::newRow("bits above 15 are never cleared") << "Wide" << 0 << 12 << 19 << "0x10345";
    // At 31 bits, 0..30 is the widest slice accepted, and rejectsRequest refuses 0..31. Bit 31 can
    // still be written through a narrower slice, as the next row shows.
    QTest::newRow("31 bits wide") << "12" << 0x7FFFFFFF << 0 << 30 << "0x7FFFFFFF";
    QTest::newRow("top bit") << "12" << 1 << 31 << 31 << "0x80000012";
}

void tst_RegisterModel::writesSlice()
{
    QFETCH(QString, reg);
    QFETCH(int, value);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    m_registers->setBitslice("Regs", reg.toStdString(), value, start, end);
    DatModel expected = m_original;
    // Each fixture entry holds one register, so begin() on the entry that contains reg points at
    // that register's text.
    for (auto &entry : expected.at("Regs")) {
        if (entry.contains(reg.toStdString()))
            entry.begin()->second = text.toStdString();
    }
    QCOMPARE(valueTexts(*m_registers->model()), valueTexts(expected));
}

void tst_RegisterModel::rejectsRequest_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("message");
    const QString invalidSlice = QStringLiteral("Invalid bitslice definition");
    const QString outOfRange = QStringLiteral("Value exceeds bitslice range");
    // The slice is checked before the value, the value before the register.
    QTest::newRow("end before start") << "Regs"
                                      << "A5" << 999 << 3 << 2 << invalidSlice;
    QTest::newRow("negative start") << "Regs"
                                    << "A5" << 0 << -1 << 3 << invalidSlice;
    // Both bounds lie within 0..31, yet a 32-bit slice is refused.
    QTest::newRow("32 bits wide") << "Regs"
                                  << "A5" << 0 << 0 << 31 << invalidSlice;
    QTest::newRow("end beyond bit 31") << "Regs"
                                       << "A5" << 0 << 30 << 32 << invalidSlice;
    QTest::newRow("start beyond bit 31") << "Nope"
                                         << "A5" << 0 << 40 << 40 << invalidSlice;
    // An 8-bit slice holds 0..255, so 256 is one past the range. writesSlice shows that 255 is
    // accepted.
    QTest::newRow("256 into a byte") << "Regs"
                                     << "A5" << 256 << 0 << 7 << outOfRange;
    QTest::newRow("2 into one bit") << "Nope"
                                    << "A5" << 2 << 5 << 5 << outOfRange;
    QTest::newRow("unknown label names the register")
        << "Nope"
        << "A5" << 1 << 0 << 0 << "Invalid register definition: A5";
    QTest::newRow("unknown register") << "Regs"
                                      << "B7" << 1 << 0 << 0 << "Invalid register definition: B7";
}

void tst_RegisterModel::rejectsRequest()
{
    QFETCH(QString, label);
    QFETCH(QString, reg);
    QFETCH(int, value);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, message);
    try {
        m_registers->setBitslice(label.toStdString(), reg.toStdString(), value, start, end);
        // QFAIL returns from the function, so reaching it means setBitslice threw nothing.
        QFAIL("the request was accepted");
    } catch (const RegisterModelException &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // The model must match the starting one after every refusal, so no check may write before it
    // throws.
    QCOMPARE(valueTexts(*m_registers->model()), valueTexts(m_original));
}

void tst_RegisterModel::firstOfDuplicateNamesWins()
{
    RegisterModel registers(
        std::make_unique<DatModel>(DatModel{{"S", {{{"X", "0x0001"}}, {{"X", "0x0001"}}}}}));
    // Only the first X may change: 0x0001 with bit 1 set becomes 0x0003, and the second X stays
    // 0x0001.
    registers.setBitslice("S", "X", 1, 1, 1);
    const auto model = registers.model();
    QCOMPARE(model->at("S").at(0).at("X"), std::string("0x0003"));
    QCOMPARE(model->at("S").at(1).at("X"), std::string("0x0001"));
}

void tst_RegisterModel::noModelAfterHandOver_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("valid request") << 1 << 0 << 0;
    QTest::newRow("inverted slice") << 1 << 3 << 2;
    QTest::newRow("value out of range") << 256 << 0 << 7;
}

void tst_RegisterModel::noModelAfterHandOver()
{
    QFETCH(int, value);
    QFETCH(int, start);
    QFETCH(int, end);
    // The first call hands the DatModel over and the second finds nothing left.
    QVERIFY(m_registers->model());
    QVERIFY(!m_registers->model());
    // All three rows get the ownership error. Ownership is therefore checked before the slice and
    // the value, each of which would otherwise give its own message.
    QVERIFY_THROWS_EXCEPTION(RegisterModelException,
                             m_registers->setBitslice("Regs", "A5", value, start, end));
    try {
        m_registers->setBitslice("Regs", "A5", value, start, end);
    } catch (const RegisterModelException &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("No ownership of a DatModel"));
    }
}

void tst_RegisterModel::valueText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // The text is 0x followed by at least four upper-case hex digits, more when needed. A negative
    // value is written as its 32-bit two's complement.
    QTest::newRow("zero") << 0 << "0x0000";
    QTest::newRow("42") << 42 << "0x002A";
    QTest::newRow("255") << 255 << "0x00FF";
    QTest::newRow("65535") << 65535 << "0xFFFF";
    QTest::newRow("65536 takes five digits") << 65536 << "0x10000";
    QTest::newRow("-1 as two's complement") << -1 << "0xFFFFFFFF";
    QTest::newRow("smallest") << std::numeric_limits<int32_t>::min() << "0x80000000";
}

void tst_RegisterModel::valueText()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(registerValueText(value)), text);
}

void tst_RegisterModel::valueFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("canonical") << "0x002A" << 42;
    QTest::newRow("lower case") << "0x00ff" << 255;
    // Only the hex digits after 0x are read, up to the first non-hex character. No digits gives 0,
    // and 0x12G4 stops at G, giving 0x12.
    QTest::newRow("prefix only") << "0x" << 0;
    QTest::newRow("no digits") << "0xZZ" << 0;
    QTest::newRow("leading digits") << "0x12G4" << 0x12;
    QTest::newRow("largest") << "0x7FFFFFFF" << std::numeric_limits<int32_t>::max();
    // 0xFFFFFFFF is 4294967295, which is above the int32 range, so the result is capped at
    // 2147483647 rather than wrapped to -1.
    QTest::newRow("too large saturates") << "0xFFFFFFFF" << std::numeric_limits<int32_t>::max();
}

void tst_RegisterModel::valueFromText()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(registerValueFromText(text.toStdString()), value);
}

void tst_RegisterModel::valueFromTooShortText()
{
    // A text shorter than the two-character prefix throws std::out_of_range instead of returning
    // 0.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, std::ignore = registerValueFromText("0"));
}

QTEST_APPLESS_MAIN(tst_RegisterModel)
#include "tst_RegisterModel.moc"

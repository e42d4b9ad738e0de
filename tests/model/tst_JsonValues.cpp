/*
 * Qt Test checks of the readers and writers for hex and unit-suffixed values held in a JSON
 * member. Each data row stores one value under the key "v" through holding(). The test reads that
 * value back in several target types and compares each result with a column. Hex reads keep the
 * low bits of the parsed number for the target width, and the rows list which texts read as zero
 * or false. Quantity reads give no value when the text is not a string or lacks the exact unit
 * suffix.
 */
#include "model/jsonvalues.h"
#include "model/utils.h"

#include <QTest>

using namespace kvo::model;

class tst_JsonValues : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives one JSON value and what it reads as in three widths: a byte, a 16-bit word
    // and a bool.
    void readHex_data();
    void readHex();
    void writeHex();
    void quantities_data();
    void quantities();
};

namespace {

// The member "v" holds the value; an undefined value leaves it out.
QJsonObject holding(const QJsonValue &value)
{
    QJsonObject object;
    // Skipping the insert gives the "missing" rows an object with no "v" member at all, rather
    // than one holding a null.
    if (!value.isUndefined())
        object.insert(QLatin1String("v"), value);
    return object;
}

} // namespace

void tst_JsonValues::readHex_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("flag");
    QTest::newRow("0A") << QJsonValue("0A") << 10 << 10 << true;
    QTest::newRow("lower case") << QJsonValue("af") << 0xAF << 0xAF << true;
    // Worked case: "12345" parses to 0x12345, so uint8_t keeps 0x45 and uint16_t keeps 0x2345.
    QTest::newRow("1FF keeps the low byte") << QJsonValue("1FF") << 0xFF << 0x1FF << true;
    QTest::newRow("12345 keeps the low word") << QJsonValue("12345") << 0x45 << 0x2345 << true;
    // The bool read is true although the byte read is zero, so the flag is not taken from the low
    // byte alone.
    QTest::newRow("100 is a set flag with a zero byte") << QJsonValue("100") << 0 << 0x100 << true;
    QTest::newRow("00") << QJsonValue("00") << 0 << 0 << false;
    QTest::newRow("02 as a flag") << QJsonValue("02") << 2 << 2 << true;
    // "-1" reads with all bits of each width set: 0xFF as a byte and 0xFFFF as a word.
    QTest::newRow("negative") << QJsonValue("-1") << 0xFF << 0xFFFF << true;
    QTest::newRow("zz") << QJsonValue("zz") << 0 << 0 << false;
    // "FFFFFFFF" is refused like "zz" and reads as zero and false in every width.
    QTest::newRow("beyond 32 bits") << QJsonValue("FFFFFFFF") << 0 << 0 << false;
    QTest::newRow("empty text") << QJsonValue("") << 0 << 0 << false;
    // Only JSON strings are parsed, so a number or a boolean with the same meaning reads as zero.
    QTest::newRow("a number, not text") << QJsonValue(10) << 0 << 0 << false;
    QTest::newRow("a boolean, not text") << QJsonValue(true) << 0 << 0 << false;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0 << 0 << false;
}

void tst_JsonValues::readHex()
{
    QFETCH(QJsonValue, value);
    QFETCH(int, byte);
    QFETCH(int, word);
    QFETCH(bool, flag);
    const QJsonObject object = holding(value);
    const QLatin1StringView key("v");
    // The same object is read in three widths. The cast to int makes a uint8_t compare as a
    // number, not as a character.
    QCOMPARE(int(readHexParam<uint8_t>(object, key)), byte);
    QCOMPARE(int(readHexParam<uint16_t>(object, key)), word);
    QCOMPARE(readHexParam<bool>(object, key), flag);
}

void tst_JsonValues::writeHex()
{
    // Output is upper-case hex, zero-padded to two digits per byte of the type, and a bool writes
    // as the one-byte "01" or "00".
    QCOMPARE(writeHexParam(uint8_t(10)), QStringLiteral("0A"));
    QCOMPARE(writeHexParam(uint8_t(0)), QStringLiteral("00"));
    QCOMPARE(writeHexParam(uint8_t(0xAF)), QStringLiteral("AF"));
    QCOMPARE(writeHexParam(true), QStringLiteral("01"));
    QCOMPARE(writeHexParam(false), QStringLiteral("00"));
    QCOMPARE(writeHexParam(uint16_t(0)), QStringLiteral("0000"));
    QCOMPARE(writeHexParam(uint16_t(0xABC)), QStringLiteral("0ABC"));
    QCOMPARE(writeHexParam(uint16_t(0xFFFF)), QStringLiteral("FFFF"));

    // What is written reads back as the same value.
    for (const int byte : {0, 1, 0x7F, 0x80, 0xFF})
        QCOMPARE(int(readHexParam<uint8_t>(holding(writeHexParam(uint8_t(byte))), QLatin1StringView("v"))),
                 byte);
}

// The integer, byte and real columns hold the expected parse in each type. An invalid QVariant
// means that read must give nothing.
void tst_JsonValues::quantities_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QVariant>("integer"); // invalid: no value
    QTest::addColumn<QVariant>("byte");
    QTest::addColumn<QVariant>("real");
    QTest::newRow("percent") << QJsonValue("80%") << percentUnit << QVariant(80) << QVariant(80)
                             << QVariant(80.0);
    // "45.5%" reads only as a real, because the integer and byte reads refuse the fractional part.
    QTest::newRow("fraction") << QJsonValue("45.5%") << percentUnit << QVariant() << QVariant()
                              << QVariant(45.5);
    // 5000 fits an int but not a byte, so only the byte read fails.
    QTest::newRow("millivolts") << QJsonValue("5000mV") << milliVoltsUnit << QVariant(5000) << QVariant()
                                << QVariant(5000.0);
    // As a byte, -6 reads as 250, which is 256 - 6, the low byte of its two's complement.
    QTest::newRow("negative gain") << QJsonValue("-6dB") << gainUnit << QVariant(-6) << QVariant(250)
                                   << QVariant(-6.0);
    // With an empty unit, plain decimal text is taken, and any character after the number makes
    // all three reads fail.
    QTest::newRow("plain decimal") << QJsonValue("2100") << QString() << QVariant(2100) << QVariant()
                                   << QVariant(2100.0);
    QTest::newRow("decimal with trailing text")
        << QJsonValue("2100x") << QString() << QVariant() << QVariant() << QVariant();
    // The suffix must match the unit's letter case, so a gain written in other case fails every
    // read.
    QTest::newRow("unit in other case")
        << QJsonValue("6DB") << gainUnit << QVariant() << QVariant() << QVariant();
    QTest::newRow("a number, not text")
        << QJsonValue(80) << percentUnit << QVariant() << QVariant() << QVariant();
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << percentUnit << QVariant() << QVariant()
                             << QVariant();
}

void tst_JsonValues::quantities()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, unit);
    QFETCH(QVariant, integer);
    QFETCH(QVariant, byte);
    QFETCH(QVariant, real);
    const QJsonObject object = holding(value);
    const QLatin1StringView key("v");
    // asVariant turns a parsed result into a double QVariant or an invalid one. asNumber does the
    // same to the expected column, so int 80 and double 80.0 compare equal.
    const auto asVariant = [](const auto &parsed) { return parsed ? QVariant(double(*parsed)) : QVariant(); };
    const auto asNumber = [](const QVariant &v) { return v.isValid() ? QVariant(v.toDouble()) : QVariant(); };
    QCOMPARE(asVariant(readIntQuantity(object, key, unit)), asNumber(integer));
    QCOMPARE(asVariant(readByteQuantity(object, key, unit)), asNumber(byte));
    QCOMPARE(asVariant(readDoubleQuantity(object, key, unit)), asNumber(real));
}

// Builds a main without a GUI application. The .moc include below is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_JsonValues)
#include "tst_JsonValues.moc"

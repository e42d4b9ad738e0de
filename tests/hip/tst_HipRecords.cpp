/*
 * Checks, byte for byte, the parameter payloads built by SystemConfig::payload,
 * PollingConfiguration::payload and the FeliCa payload functions, with the expected bytes written
 * as hex. Polling fields are named by pointer-to-member, so one data row per field checks that
 * field's offset. The FeliCa generic list is tested both for how it packs command text and for the
 * HipCmdException it throws on text it cannot pack.
 */
#include "hip/EmvCoConfiguration.h"
#include "hip/FelicaPayload.h"
#include "hip/HipCmdException.h"
#include "hip/PollingConfiguration.h"
#include "hip/SystemConfig.h"

#include "support/ByteText.h"

#include <QTest>

using namespace kvo::hip;

using Bytes = std::vector<uint8_t>;
using PollingByteField = uint8_t PollingConfiguration::*;
// PollingByteField points to a one-byte member of PollingConfiguration, so a data row can name
// which field to set.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(PollingByteField)

// The parameter bytes of the configuration records and the FeliCa test configuration, byte for
// byte.
class tst_HipRecords : public QObject
{
    Q_OBJECT
private slots:
    void systemPayload_data();
    void systemPayload();
    void pollingFieldOffsets_data();
    void pollingFieldOffsets();
    void pollingIdleTime_data();
    void pollingIdleTime();
    void felicaPayload_data();
    void felicaPayload();
    void felicaGenericPayload_data();
    void felicaGenericPayload();
    void felicaGenericRefused_data();
    void felicaGenericRefused();
};

void tst_HipRecords::systemPayload_data()
{
    QTest::addColumn<int>("peripherals");
    QTest::addColumn<int>("dcdcVoltage");
    QTest::addColumn<int>("shutdownTemp");
    QTest::addColumn<uint>("spiClock");
    QTest::addColumn<Bytes>("payload");
    // Peripherals and shutdown temperature take one byte each. The voltage takes two bytes
    // big-endian (3300 = 0CE4), and the clock takes two bytes in 200 Hz units: 10000000 / 200 =
    // 50000 = C350.
    QTest::newRow("10 MHz, 3.3 V") << 1 << 3300 << 0 << 10000000u << hex("010CE400C350");
    // Integer division drops the remainder: 1000199 / 200 = 5000 = 1388.
    QTest::newRow("clock rounded down to 200 Hz") << 0 << 0 << 0 << 1000199u << hex("000000001388");
    // 199 / 200 = 0, so the clock bytes are zero.
    QTest::newRow("clock below one unit") << 0 << 0 << 0 << 199u << hex("000000000000");
    // 120000 / 200 = 600 = 0258.
    QTest::newRow("lowest editor clock 120 kHz") << 0 << 0 << 0 << 120000u << hex("000000000258");
    // 0xFFFFFFFF / 200 = 21474836 = 0x147AE14, of which only the low AE14 is kept.
    QTest::newRow("clock beyond 16 bits keeps the low ones")
        << 0 << 0 << 0 << 0xFFFFFFFFu << hex("00000000AE14");
    // 13107000 / 200 = 65535, the largest clock that fits in two bytes.
    QTest::newRow("every field at its top") << 0xFF << 0xFFFF << 0xFF << 13107000u << hex("FFFFFFFFFFFF");
    // Distinct nibbles in every field show that no field overlaps or swaps with another.
    QTest::newRow("fields kept apart") << 0x12 << 0x3456 << 0x78 << 200u * 0x9ABCu << hex("123456789ABC");
}

void tst_HipRecords::systemPayload()
{
    QFETCH(int, peripherals);
    QFETCH(int, dcdcVoltage);
    QFETCH(int, shutdownTemp);
    QFETCH(uint, spiClock);
    QFETCH(Bytes, payload);
    SystemConfig config;
    config.peripheralsEnable = static_cast<uint8_t>(peripherals);
    config.dcdcVoltage = static_cast<uint16_t>(dcdcVoltage);
    config.shutdownTemp = static_cast<uint8_t>(shutdownTemp);
    config.spiClockFrequency = spiClock;
    QCOMPARE(toHex(config.payload()), toHex(payload));
}

void tst_HipRecords::pollingFieldOffsets_data()
{
    QTest::addColumn<PollingByteField>("field");
    QTest::addColumn<int>("offset");
    using P = PollingConfiguration;
    // Listed in payload order, each one-byte field takes the next offset. The null entry advances
    // the offset by four for the idle time, which has its own test.
    const std::pair<const char *, PollingByteField> fields[] = {
        {"appId", &P::appId},
        {"pollEnabled", &P::pollEnabled},
        {"pollMode", &P::pollMode},
        {"enableDdpc", &P::enableDdpc},
        {"pollCycle", &P::pollCycle},
        {"enableLpcdNotification", &P::enableLpcdNotification},
        {nullptr, nullptr}, // pollIdleTime, four bytes at 6
        {"pollTypeA", &P::pollTypeA},
        {"pollFreqA", &P::pollFreqA},
        {"pollTypeADeviceLimit", &P::pollTypeADeviceLimit},
        {"pollTypeB", &P::pollTypeB},
        {"pollFreqB", &P::pollFreqB},
        {"pollTypeBDeviceLimit", &P::pollTypeBDeviceLimit},
        {"pollTypeF212", &P::pollTypeF212},
        {"pollTypeF424", &P::pollTypeF424},
        {"pollFreqF", &P::pollFreqF},
        {"pollTypeFDeviceLimit", &P::pollTypeFDeviceLimit},
        {"pollTypeV", &P::pollTypeV},
        {"pollFreqV", &P::pollFreqV},
        {"pollTypeVDeviceLimit", &P::pollTypeVDeviceLimit},
        {"disableIsoDep", &P::disableIsoDep},
        {"disableNfcDep", &P::disableNfcDep},
        {"pollIsoDepHbrIdx", &P::pollIsoDepHbrIdx},
        {"pollNfcDepHbrIdx", &P::pollNfcDepHbrIdx},
        {"listenMode", &P::listenMode},
        {"listenTypeA", &P::listenTypeA},
        {"listenTypeB", &P::listenTypeB},
        {"listenTypeF212", &P::listenTypeF212},
        {"listenTypeF424", &P::listenTypeF424},
        {"listenIsoDepIdx", &P::listenIsoDepIdx},
        {"listenNfcDepIdx", &P::listenNfcDepIdx},
        {"bailOutIdx", &P::bailOutIdx},
        {"wakeUpTimer", &P::wakeUpTimer},
        {"wakeUpLpfd", &P::wakeUpLpfd},
        {"wakeUpHif", &P::wakeUpHif},
        {"wakeUpByGpio", &P::wakeUpByGpio},
        {"pollAcm", &P::pollAcm},
        {"pollAcmBitRate", &P::pollAcmBitRate},
    };
    int offset = 0;
    for (const auto &[name, field] : fields) {
        if (!field) {
            offset += 4;
            continue;
        }
        QTest::newRow(name) << field << offset++;
    }
    // The 37 one-byte fields plus 4 idle-time bytes must add up to PAYLOAD_SIZE, so a field added
    // to the struct but not to this list fails here.
    QCOMPARE(offset, int(PollingConfiguration::PAYLOAD_SIZE));
}

// One field set, the rest zero: the value shows at the field's offset and nowhere else.
void tst_HipRecords::pollingFieldOffsets()
{
    QFETCH(PollingByteField, field);
    QFETCH(int, offset);
    PollingConfiguration config;
    config.*field = 0xA5;
    // The comparison also requires a default-constructed PollingConfiguration to be zero in every
    // other byte.
    Bytes expected(PollingConfiguration::PAYLOAD_SIZE, 0);
    expected[size_t(offset)] = 0xA5;
    QCOMPARE(toHex(config.payload()), toHex(expected));
}

void tst_HipRecords::pollingIdleTime_data()
{
    QTest::addColumn<uint>("idleTime");
    QTest::addColumn<Bytes>("bytes");
    QTest::newRow("500 ms") << 500u << hex("000001F4");
    // Distinct bytes show that the idle time is written most significant byte first.
    QTest::newRow("byte order") << 0x01020304u << hex("01020304");
    QTest::newRow("largest") << 0xFFFFFFFFu << hex("FFFFFFFF");
}

void tst_HipRecords::pollingIdleTime()
{
    QFETCH(uint, idleTime);
    QFETCH(Bytes, bytes);
    PollingConfiguration config;
    // The neighbours at offsets 1 and 10 are set, so an idle time that spilled or shifted would
    // disturb them.
    config.pollEnabled = 1;
    config.pollTypeA = 1;
    config.pollIdleTime = idleTime;
    Bytes expected(PollingConfiguration::PAYLOAD_SIZE, 0);
    expected[1] = 1;
    std::copy(bytes.begin(), bytes.end(), expected.begin() + 6);
    expected[10] = 1;
    QCOMPARE(toHex(config.payload()), toHex(expected));
}

void tst_HipRecords::felicaPayload_data()
{
    QTest::addColumn<Bytes>("payload");
    QTest::addColumn<Bytes>("expected");
    // Byte 1 is 01 for 212 and 02 for 424. The two values follow as 16-bit big-endian words (100 =
    // 0064, 10 = 000A), and zeros pad the payload to 11 bytes.
    QTest::newRow("performance 212") << felicaPerformancePayload(false, 100, 10)
                                     << hex("00010064000A0000000000");
    QTest::newRow("performance 424") << felicaPerformancePayload(true, 100, 10)
                                     << hex("00020064000A0000000000");
    QTest::newRow("performance, 16-bit values")
        << felicaPerformancePayload(false, 0x1234, 0xFFFF) << hex("00011234FFFF0000000000");
    // The reader/writer payload starts with 01 and keeps bytes 1 to 5 zero. The one-byte value and
    // two 16-bit big-endian words follow: 03, 000A, 0014.
    QTest::newRow("reader/writer") << felicaRWTestPayload(3, 10, 20) << hex("01000000000003000A0014");
    QTest::newRow("reader/writer, 16-bit values")
        << felicaRWTestPayload(0xFF, 0xABCD, 0x1234) << hex("010000000000FFABCD1234");
}

void tst_HipRecords::felicaPayload()
{
    QFETCH(Bytes, payload);
    QFETCH(Bytes, expected);
    QCOMPARE(toHex(payload), toHex(expected));
}

void tst_HipRecords::felicaGenericPayload_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<Bytes>("entries");
    QTest::newRow("no commands") << QStringList{} << Bytes{};
    // Each command becomes its byte count followed by its bytes, and an empty line becomes a lone
    // zero count. For example, 0600FFFF0000 is six bytes, so the entry is 06 followed by those
    // bytes.
    QTest::newRow("command and empty line") << QStringList{"0600FFFF0000", ""} << hex("060600FFFF0000 00");
    QTest::newRow("empty line between") << QStringList{"A1", "", "B2C3"} << hex("01A1 00 02B2C3");
    QTest::newRow("only empty lines") << QStringList{"", "", ""} << hex("000000");
    QTest::newRow("lower case") << QStringList{"0a0b"} << hex("020A0B");
    // The count is what was decoded: the board walks the entries by it.
    QTest::newRow("odd length, leading digit alone") << QStringList{"ABC"} << hex("020ABC");
    QTest::newRow("single digit") << QStringList{"7"} << hex("0107");
    // Spaces and tabs inside or around a line are skipped before decoding.
    QTest::newRow("blanks between bytes") << QStringList{"06 00 ff", "  10\t"} << hex("030600FF 0110");
    QTest::newRow("carriage return of a pasted line") << QStringList{"0600\r"} << hex("020600");
    // A line holding only blanks is an empty command, count 0.
    QTest::newRow("blank line") << QStringList{"   "} << hex("00");
}

void tst_HipRecords::felicaGenericPayload()
{
    QFETCH(QStringList, commands);
    QFETCH(Bytes, entries);
    // Every generic payload starts with this fixed 11-byte header, so the rows give only the
    // entries after it.
    Bytes expected = hex("0100000000000C00000000");
    expected.insert(expected.end(), entries.begin(), entries.end());
    QCOMPARE(toHex(kvo::hip::felicaGenericPayload(commands)), toHex(expected));
}

void tst_HipRecords::felicaGenericRefused_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("needle");
    // Messages number commands from 1, quote the whole line and name the first character that is
    // not a hex digit.
    QTest::newRow("letter past F") << QStringList{"0600", "06G0"} << "command 2 (\"06G0\") holds \"G\"";
    QTest::newRow("hex prefix") << QStringList{"0x06"} << "command 1 (\"0x06\") holds \"x\"";
    QTest::newRow("separator") << QStringList{"", "", "06-00"} << "command 3 (\"06-00\") holds \"-\"";
    // A letter outside the hex digits is refused even when it is not Latin, and the message names
    // it as that character.
    QTest::newRow("non-Latin letter") << QStringList{"0\u00E9"} << "holds \"\u00E9\"";
    // 512 hex digits decode to 256 bytes, one more than a count byte can hold.
    QTest::newRow("more than one count byte covers")
        << QStringList{QString(512, QLatin1Char('A'))} << "command 1 has 256 bytes";
}

void tst_HipRecords::felicaGenericRefused()
{
    QFETCH(QStringList, commands);
    QFETCH(QString, needle);
    try {
        std::ignore = kvo::hip::felicaGenericPayload(commands);
        // Reached only when felicaGenericPayload returned instead of throwing.
        QFAIL("the list was packed");
    } catch (const HipCmdException &e) {
        QVERIFY2(e.message().contains(needle), qPrintable(e.message()));
        // Every refusal carries the GUI protocol error status.
        QCOMPARE(e.status(), StatusCode::gui(PROTOCOL_ERROR));
    }
}

QTEST_GUILESS_MAIN(tst_HipRecords)
#include "tst_HipRecords.moc"

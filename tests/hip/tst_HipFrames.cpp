/*
 * Tests the port-free pieces of the HIP frame layer. HipComm::crc16_CCITT computes a CRC over a
 * byte range from a given start value. commandSucceeded judges a raw reply and, when given a
 * StatusCode pointer, decodes the reply's status into it. Inputs are literal bytes or hex text,
 * and no board is plugged.
 */
#include "support/ByteText.h"

#include "hip/HipComm.h"
#include "hip/StatusCode.h"

#include <QTest>

using namespace kvo::hip;

Q_DECLARE_METATYPE(StatusCode)

// The parts of the frame layer that need no port: the link's CRC and the reading of a reply's
// status.
class tst_HipFrames : public QObject
{
    Q_OBJECT
private slots:
    void crc_data();
    void crc();
    void crcIsIncremental();
    void commandSucceeded_data();
    void commandSucceeded();
    void commandSucceededWithoutStatus();
};

void tst_HipFrames::crc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("crc");
    QTest::newRow("digits from FFFF") << QByteArray("123456789") << 0xFFFF << 0x29B1;
    // The same digits from two start values give different CRCs, so the start value really seeds
    // the computation.
    QTest::newRow("digits from 0") << QByteArray("123456789") << 0x0000 << 0x31C3;
    // An empty range returns the start value unchanged.
    QTest::newRow("empty from FFFF") << QByteArray() << 0xFFFF << 0xFFFF;
    QTest::newRow("empty from 1234") << QByteArray() << 0x1234 << 0x1234;
    QTest::newRow("one byte") << QByteArray("A") << 0xFFFF << 0xB915;
}

void tst_HipFrames::crc()
{
    QFETCH(QByteArray, data);
    QFETCH(int, start);
    QFETCH(int, crc);
    QCOMPARE(HipComm::crc16_CCITT(reinterpret_cast<const uint8_t *>(data.constData()),
                                  static_cast<size_t>(data.size()), static_cast<uint16_t>(start)),
             static_cast<uint16_t>(crc));
}

void tst_HipFrames::crcIsIncremental()
{
    // The firmware upgrade and the RF upload feed the CRC block by block.
    const QByteArray data("123456789");
    const auto *raw = reinterpret_cast<const uint8_t *>(data.constData());
    // Feeding the CRC of the first four bytes in as the start for the remaining five must give the
    // CRC of all nine computed in one call.
    const uint16_t first = HipComm::crc16_CCITT(raw, 4, 0xFFFF);
    QCOMPARE(HipComm::crc16_CCITT(raw + 4, 5, first), static_cast<uint16_t>(0x29B1));
}

void tst_HipFrames::commandSucceeded_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<StatusCode>("status");
    // Every failure row expects this GUI-side error rather than a code taken from the reply.
    const StatusCode generalError = StatusCode::gui(GENERAL_ERROR);
    QTest::newRow("full reply, code 0")
        << QByteArray("9cff200000") << true
        << StatusCode{0, StatusCodeComponent::NA, StatusCodeSystem::READER_EB};
    QTest::newRow("full reply with data")
        << QByteArray("86ff210000012c") << true
        << StatusCode{0, StatusCodeComponent::SDK, StatusCodeSystem::READER_EB};
    // A nonzero code in the reply's last two bytes fails the command and is decoded as it stands,
    // here 0x0123.
    QTest::newRow("board failure") << QByteArray("85ff210123") << false
                                   << StatusCode{0x0123, StatusCodeComponent::SDK,
                                                 StatusCodeSystem::READER_EB};
    QTest::newRow("empty") << QByteArray() << false << generalError;
    // Replies shorter than five bytes fail: three bytes here, and four for the mode switch
    // acknowledgement.
    QTest::newRow("short acknowledgement") << QByteArray("82ff00") << false << generalError;
    QTest::newRow("mode switch acknowledgement") << QByteArray("a3ff0000") << false << generalError;
}

void tst_HipFrames::commandSucceeded()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, succeeded);
    QFETCH(StatusCode, status);
    // Starts as a different error, so the rows show that commandSucceeded overwrites the status on
    // success and on failure alike.
    StatusCode decoded = StatusCode::gui(MODE_SWITCH_FAILED);
    QCOMPARE(kvo::hip::commandSucceeded(hex(reply), &decoded), succeeded);
    QCOMPARE(decoded, status);
}

void tst_HipFrames::commandSucceededWithoutStatus()
{
    // A null status pointer is accepted, and only the result is returned.
    QVERIFY(kvo::hip::commandSucceeded(hex("9cff200000"), nullptr));
    QVERIFY(!kvo::hip::commandSucceeded({}, nullptr));
}

QTEST_GUILESS_MAIN(tst_HipFrames)
#include "tst_HipFrames.moc"

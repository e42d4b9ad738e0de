/*
 * Checks how status codes from the host interface are decoded, named and judged, and what
 * HipCmdException reports for each of its constructors. Each check is a Qt data-driven pair: the
 * _data slot fills rows with named columns and the slot of the same name fetches them, so QTest
 * runs the check once per row. The status() helper builds every board status from plain numbers.
 * The text and exception rows rely on the message tables whose sizes tableSizes pins down.
 */
#include "support/ByteText.h"

#include "hip/HipCmdException.h"
#include "hip/StatusCode.h"

#include <QTest>

using namespace kvo::hip;

// Needed so StatusCode can be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(StatusCode)

class tst_StatusCode : public QObject
{
    Q_OBJECT
private slots:
    void fromHipMessage_data();
    void fromHipMessage();
    void text_data();
    void text();
    void successIsCodeZero_data();
    void successIsCodeZero();
    void tableSizes();
    void exceptionText_data();
    void exceptionText();
};

namespace {

// Takes system, component, code in reading order, though the brace initialiser below is filled
// code first; swapping arguments here would silently shift every expected value.
StatusCode status(int system, int component, uint16_t code)
{
    return StatusCode{code, static_cast<StatusCodeComponent>(component),
                      static_cast<StatusCodeSystem>(system)};
}

} // namespace

void tst_StatusCode::fromHipMessage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<StatusCode>("expected");
    // A reply is read from its third byte: the high nibble is the system and the low nibble the
    // component (0x21 gives system 2, component 1), then two bytes of code. The first two bytes
    // are not part of the status.
    QTest::newRow("reader SDK timeout") << QByteArray("a1ff210003") << status(2, 1, 3);
    // 0x01 then 0x23 make 0x0123, not 0x2301.
    QTest::newRow("code is big-endian") << QByteArray("9cff230123") << status(2, 3, 0x0123);
    // Bytes after the fifth are ignored: 0x20 gives system 2, component 0, and 00 00 gives code 0.
    QTest::newRow("data after the code") << QByteArray("86ff200000012c") << status(2, 0, 0);
    // Nibbles with no name are kept as numbers: 0xfe gives system 15, component 14.
    QTest::newRow("unnamed nibbles kept") << QByteArray("01fffe1234") << status(15, 14, 0x1234);
    // Fewer than five bytes cannot hold a code and turn into the GUI protocol error, system 1,
    // component 0.
    QTest::newRow("4 bytes") << QByteArray("a3ff0000") << status(1, 0, PROTOCOL_ERROR);
    QTest::newRow("empty") << QByteArray() << status(1, 0, PROTOCOL_ERROR);
}

void tst_StatusCode::fromHipMessage()
{
    QFETCH(QByteArray, body);
    QFETCH(StatusCode, expected);
    QCOMPARE(StatusCode::fromHipMessage(hex(body)), expected);
}

void tst_StatusCode::text_data()
{
    QTest::addColumn<StatusCode>("status");
    QTest::addColumn<QString>("text");
    // Board statuses read "system / component / message (0xcode)", with the code in upper-case hex
    // and no padding.
    QTest::newRow("reader SDK") << status(2, 1, 3)
                                << "Reader EB / SDK / Action aborted due to timeout. (0x3)";
    // System 1 with component 0 is the GUI, whose text is the bare message without names or code.
    QTest::newRow("GUI is the bare message")
        << status(1, 0, WRONG_DEVICE_TYPE) << "Wrong device type connected";
    QTest::newRow("short reply") << StatusCode::fromHipMessage(hex("a1ff2100"))
                                 << "Host interface protocol error";
    // Each unknown part is named as unknown, with its number kept in the text.
    QTest::newRow("nothing known")
        << status(7, 9, 0x1234) << "Unknown System (7) / Unknown Component (9) / Unknown Error Code (0x1234)";
    QTest::newRow("FBL has no table") << status(2, 4, 1) << "Reader EB / FBL / Unknown Error Code (0x1)";
    QTest::newRow("board NA has no table") << status(2, 0, 1) << "Reader EB / NA / Unknown Error Code (0x1)";
    QTest::newRow("system NA has no table") << status(0, 1, 1) << "NA / SDK / Unknown Error Code (0x1)";
    QTest::newRow("poller 61410 SDK")
        << status(3, 1, 1) << "WLC POLLER KMB61410 EB / SDK / Invalid input parameter. (0x1)";
    QTest::newRow("poller 61420 SDK")
        << status(5, 1, 0x10A) << "WLC POLLER KMB61420 EB / SDK / Critical system error. (0x10A)";
    QTest::newRow("listener SDK")
        << status(4, 1, 1) << "WLC LISTENER KMB62087 EB / SDK / Invalid value for function parameter (0x1)";
    QTest::newRow("listener SDK last") << status(4, 1, 0x12)
                                       << "WLC LISTENER KMB62087 EB / SDK / The selected current range "
                                          "doesn't match the one from the OEM parameters (0x12)";
    QTest::newRow("APPL") << status(4, 2, 7)
                          << "WLC LISTENER KMB62087 EB / APPL / HIP NACK raised due to CRC Error (0x7)";
    QTest::newRow("APPL_QMZ") << status(2, 3, 0x25)
                              << "Reader EB / APPL_QMZ / Accuracy of data is not guaranteed (0x25)";
    // A code inside a table's range can still be absent; 0x1D falls between known entries and
    // gives the unknown text.
    QTest::newRow("APPL_QMZ has no 1D")
        << status(2, 3, 0x1D) << "Reader EB / APPL_QMZ / Unknown Error Code (0x1D)";
    QTest::newRow("code with letters")
        << status(2, 1, 0xC009)
        << "Reader EB / SDK / LLCP error: The buffer of the remote peer is full. (0xC009)";
    QTest::newRow("last SDK entry") << status(2, 1, 0xE00D)
                                    << "Reader EB / SDK / The System Status Info check during WLC Poller "
                                       "state machine detected a system error. (0xE00D)";
    QTest::newRow("code 0") << status(2, 1, 0) << "Reader EB / SDK / Successful operation. (0x0)";
    // The GUI table has 9 entries, so code 9 is one past its end.
    QTest::newRow("GUI code 9") << status(1, 0, 9) << "Unknown Error Code";
    // The GUI table answers only for component 0.
    QTest::newRow("GUI other component") << status(1, 1, 1) << "Unknown Error Code";
    QTest::newRow("GUI general error") << StatusCode::gui(GENERAL_ERROR) << "General error";
}

void tst_StatusCode::text()
{
    QFETCH(StatusCode, status);
    QFETCH(QString, text);
    // Uses StatusCode's conversion to QString.
    QCOMPARE(QString(status), text);
}

void tst_StatusCode::successIsCodeZero_data()
{
    QTest::addColumn<StatusCode>("status");
    QTest::addColumn<bool>("success");
    // Success depends on the code alone: system and component play no part, not even for unknown
    // ones.
    QTest::newRow("board, code 0") << status(2, 3, 0) << true;
    QTest::newRow("unknown system, code 0") << status(9, 9, 0) << true;
    QTest::newRow("GUI, code 0") << StatusCode::gui(SUCCESS) << true;
    QTest::newRow("board, code 1") << status(2, 1, 1) << false;
    QTest::newRow("GUI, general error") << StatusCode::gui(GENERAL_ERROR) << false;
}

void tst_StatusCode::successIsCodeZero()
{
    QFETCH(StatusCode, status);
    QFETCH(bool, success);
    QCOMPARE(status.success(), success);
    // fail() must always be the opposite of success().
    QCOMPARE(status.fail(), !success);
}

void tst_StatusCode::tableSizes()
{
    // Pins each table's length, so that adding or dropping an entry shows up here before the text
    // rows shift.
    QCOMPARE(errorMessageGUI().size(), 9u);
    QCOMPARE(errorMessageMoxSdk().size(), 124u);
    QCOMPARE(errorMessageNuQSdk().size(), 19u);
    QCOMPARE(errorMessageApplCommon().size(), 12u);
    QCOMPARE(errorMessageApplQmz6dot1().size(), 37u);
}

void tst_StatusCode::exceptionText_data()
{
    // Selects the HipCmdException constructor: 0 message, 1 message and status, 2 GuiErrorCode, 3
    // raw unsigned short.
    QTest::addColumn<int>("constructor");
    QTest::addColumn<StatusCode>("status");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::addColumn<StatusCode>("carried");
    const StatusCode timeout = status(2, 1, 3);
    // A message alone carries the GUI success status.
    QTest::newRow("message") << 0 << StatusCode() << "FW image file missing"
                             << "FW image file missing" << StatusCode::gui(SUCCESS);
    // With a successful status, what() is the bare message; the status text is appended only when
    // the status fails.
    QTest::newRow("message, status 0") << 1 << status(2, 1, 0) << "Upload failed"
                                       << "Upload failed" << status(2, 1, 0);
    QTest::newRow("message, failing status")
        << 1 << timeout << "Upload failed\n(Status: Reader EB / SDK / Action aborted due to timeout. (0x3))"
        << "Upload failed" << timeout;
    // A GUI code leaves message() empty and what() is the code's text.
    QTest::newRow("GUI code") << 2 << StatusCode::gui(GENERAL_ERROR) << "General error" << QString()
                              << StatusCode::gui(GENERAL_ERROR);
    QTest::newRow("GUI code, wrong device")
        << 2 << StatusCode::gui(WRONG_DEVICE_TYPE) << "Wrong device type connected" << QString()
        << StatusCode::gui(WRONG_DEVICE_TYPE);
    // A raw number is taken as a GUI code: 4 gives the FW upgrade failure.
    QTest::newRow("raw code") << 3 << StatusCode::gui(4) << "Device FW upgrade failed" << QString()
                              << StatusCode::gui(FW_UPGRADE_FAILED);
}

void tst_StatusCode::exceptionText()
{
    QFETCH(int, constructor);
    QFETCH(StatusCode, status);
    QFETCH(QString, what);
    QFETCH(QString, message);
    QFETCH(StatusCode, carried);
    const QString text = what;
    const auto make = [&]() -> HipCmdException {
        switch (constructor) {
        case 0:
            return HipCmdException(message);
        case 1:
            return HipCmdException(message, status);
        case 2:
            return HipCmdException(static_cast<GuiErrorCode>(status.code));
        default:
            return HipCmdException(static_cast<unsigned short>(status.code));
        }
    };
    try {
        // Throwing and catching as std::runtime_error checks that the exception really is one.
        throw make();
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), text);
        // A reference dynamic_cast throws std::bad_cast when e is not a HipCmdException, which
        // fails the row.
        const auto &hip = dynamic_cast<const HipCmdException &>(e);
        QCOMPARE(hip.message(), message);
        QCOMPARE(hip.status(), carried);
    }
}

// The test needs no GUI, so it runs without a display.
QTEST_GUILESS_MAIN(tst_StatusCode)
#include "tst_StatusCode.moc"

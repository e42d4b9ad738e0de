/*
 * Checks how HipAbortException builds its user text from an abort status, a StatusCode and a
 * detail string, and how systemStatusAbortReason turns a board's system status byte into a reason.
 * The text is the reason's lines, a line break and the detail, followed by a "(Status: …)" part
 * when the code is not a success. message() runs that table and also reads the same text through
 * the std::runtime_error base. Other cases cover the default state and a copy carried in a
 * QVariant.
 */
#include "apps/HipAbortException.h"
#include "hip/StatusCode.h"

#include <QTest>

using kvo::apps::HipAbortException;
using kvo::apps::HipAbortStatus;
using kvo::hip::StatusCode;
using kvo::hip::StatusCodeComponent;
using kvo::hip::StatusCodeSystem;

// QTest columns and QVariant need these types registered as metatypes.
Q_DECLARE_METATYPE(kvo::apps::HipAbortStatus)
Q_DECLARE_METATYPE(kvo::hip::StatusCode)

// The reasons a board application stops: the message the user sees for each, and the board's
// system status (event 0xEE) turned into a reason.
class tst_HipAbortException : public QObject
{
    Q_OBJECT
private slots:
    void message_data();
    void message();
    void defaultConstructed();
    void travelsAsMetaType();
    void systemStatus_data();
    void systemStatus();
};

namespace {

// A GUI success code, which in these rows adds no status part to the text.
const StatusCode GUI_SUCCESS = StatusCode::gui(kvo::hip::SUCCESS);

} // namespace

void tst_HipAbortException::message_data()
{
    QTest::addColumn<HipAbortStatus>("status");
    QTest::addColumn<StatusCode>("code");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("message");

    QTest::newRow("detail below the reason")
        << HipAbortStatus::InitializationFailed << GUI_SUCCESS << "Device FW upgrade failed"
        << "Initialization of device failed:\nDevice FW upgrade failed";
    // An empty detail still leaves the newline after the reason, so the text ends with "\n".
    QTest::newRow("empty detail keeps the line break")
        << HipAbortStatus::DisconnectTimeout << GUI_SUCCESS << ""
        << "Timeout while disconnecting from device.\nPlease unplug the device and restart the "
           "application!\n";
    // A GUI failure puts a blank line and only its bare message in the status part.
    QTest::newRow("GUI failure shows its bare message")
        << HipAbortStatus::CommunicationError << StatusCode::gui(kvo::hip::GENERAL_ERROR) << ""
        << "Communication error, please ensure using the correct device!\n\n(Status: General error)";
    // A board code puts its system, component, name and hex value on a line after the detail:
    // 0x0302 shows as "(0x302)".
    QTest::newRow("board status after the detail")
        << HipAbortStatus::RfConfigFailed
        << StatusCode{0x0302, StatusCodeComponent::SDK, StatusCodeSystem::READER_EB} << "Block 2"
        << "Failed to transfer the RF configuration to the device.\nBlock 2\n"
           "(Status: Reader EB / SDK / Write command error: CRC Error (0x302))";
    // Code 0 from a board counts as success and adds no status, whatever its system.
    QTest::newRow("board success adds no status")
        << HipAbortStatus::CriticalError
        << StatusCode{0, StatusCodeComponent::SDK, StatusCodeSystem::READER_EB} << "port gone"
        << "Critical error occured, please unplug the device!\nport gone";
    QTest::newRow("three-line reason")
        << HipAbortStatus::ConnectionLost << GUI_SUCCESS << ""
        << "Lost connection to device.\nPlease check if the USB cable is connected and the\n"
           "USB port provides sufficient power to the device.\n";
    // A value with no text yields an empty reason line, so the text starts with the line break.
    QTest::newRow("no-text value 7") << HipAbortStatus(7) << GUI_SUCCESS << "x"
                                     << "\nx";
    // A value past the end of the table behaves like one with no text.
    QTest::newRow("value above the table") << HipAbortStatus(14) << GUI_SUCCESS << "x"
                                           << "\nx";
    // The detail is inserted as it stands; "%1" and "%2" are not replaced.
    QTest::newRow("detail is not a pattern") << HipAbortStatus::StartFailed << GUI_SUCCESS << "%1 and %2 stay"
                                             << "Start of application failed.\n%1 and %2 stay";
    // The degree sign checks that what() holds UTF-8 that fromUtf8 decodes back.
    QTest::newRow("non-ASCII detail") << HipAbortStatus::Overtemperature << GUI_SUCCESS << "85 °C"
                                      << "Overtemperature detected, application has been stopped.\n85 °C";
}

void tst_HipAbortException::message()
{
    QFETCH(HipAbortStatus, status);
    QFETCH(StatusCode, code);
    QFETCH(QString, detail);
    QFETCH(QString, message);

    // The accessors return the constructor's arguments unchanged.
    const HipAbortException e(status, code, detail);
    QCOMPARE(QString::fromUtf8(e.what()), message);
    QCOMPARE(e.status(), status);
    QCOMPARE(e.statusCode(), code);
    QCOMPARE(e.detail(), detail);
    // Caught as the standard exception at the frame's boundary, it still says the same.
    const std::runtime_error &base = e;
    QCOMPARE(QString::fromUtf8(base.what()), message);
}

void tst_HipAbortException::defaultConstructed()
{
    // A default exception has an empty text, NoAbort, the GUI code 0xFFFF and an empty detail.
    const HipAbortException e;
    QCOMPARE(QByteArray(e.what()), QByteArray());
    QCOMPARE(e.status(), HipAbortStatus::NoAbort);
    QCOMPARE(e.statusCode(), StatusCode::gui(0xFFFF));
    QVERIFY(e.detail().isEmpty());
}

void tst_HipAbortException::travelsAsMetaType()
{
    // Registration lets QVariant hold the exception; the copy keeps both its text and its status.
    qRegisterMetaType<HipAbortException>();
    const HipAbortException original(HipAbortStatus::Overcurrent, GUI_SUCCESS, QStringLiteral("pin 3"));
    const QVariant carried = QVariant::fromValue(original);
    const auto copy = carried.value<HipAbortException>();
    QCOMPARE(QString::fromUtf8(copy.what()), QString::fromUtf8(original.what()));
    QCOMPARE(copy.status(), HipAbortStatus::Overcurrent);
}

void tst_HipAbortException::systemStatus_data()
{
    QTest::addColumn<int>("systemStatus");
    QTest::addColumn<HipAbortStatus>("reason");
    QTest::addColumn<bool>("warns");

    // 0, 1, 6 and 255 let the run go on without a warning; only 2 to 5 map to a stop reason.
    QTest::newRow("0 goes on") << 0 << HipAbortStatus::NoAbort << false;
    QTest::newRow("1 goes on") << 1 << HipAbortStatus::NoAbort << false;
    QTest::newRow("2 overcurrent") << 2 << HipAbortStatus::Overcurrent << false;
    QTest::newRow("3 overtemperature") << 3 << HipAbortStatus::Overtemperature << false;
    QTest::newRow("4 TX VDD fault") << 4 << HipAbortStatus::TxVddFault << false;
    QTest::newRow("5 OTP error") << 5 << HipAbortStatus::OtpError << false;
    QTest::newRow("6 goes on") << 6 << HipAbortStatus::NoAbort << false;
    QTest::newRow("255 goes on") << 255 << HipAbortStatus::NoAbort << false;
    // Unknown values such as 7 and 128 also let the run go on, but they log a warning.
    QTest::newRow("7 unknown: warning, goes on") << 7 << HipAbortStatus::NoAbort << true;
    QTest::newRow("128 unknown: warning, goes on") << 128 << HipAbortStatus::NoAbort << true;
}

void tst_HipAbortException::systemStatus()
{
    QFETCH(int, systemStatus);
    QFETCH(HipAbortStatus, reason);
    QFETCH(bool, warns);

    // Unknown values must produce exactly this warning; for every other value, the "." pattern
    // fails the test on any warning at all.
    if (warns)
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("Reported system status %1 is unknown").arg(systemStatus)));
    else
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(kvo::apps::systemStatusAbortReason(uint8_t(systemStatus)), reason);

    // The reason a run stops for is the one the user reads about.
    if (reason != HipAbortStatus::NoAbort) {
        // Every stopping reason's text, with an empty detail, ends with this sentence and the
        // newline.
        const HipAbortException e(reason, GUI_SUCCESS, QString());
        QVERIFY(QString::fromUtf8(e.what()).endsWith(QStringLiteral(", application has been stopped.\n")));
    }
}

QTEST_GUILESS_MAIN(tst_HipAbortException)
#include "tst_HipAbortException.moc"

/*
 * Runs each HIP command function against a virtual board plugged in through PluggedBoard. It
 * checks, through the board's transcript, the exact frame each function sends, that it waits its
 * own time-out for an answer, and how measurement replies are read. Data-driven slots hand a
 * Command lambda, the expected frame and a time-out to the test slot. The frame's first byte, the
 * command id, is how hostFrame and boardNote find what the board received. init plugs a fresh
 * board before every test row, so scripted replies and transcripts never carry over, and cleanup
 * drops the borrowed pointers before the board they point into.
 */
#include "hip/BoardType.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "hip/Mode.h"

#include "vboard/VirtualBoard.h"

#include "support/ByteText.h"
#include "support/PluggedBoard.h"
#include "support/TestSettings.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

using namespace kvo::hip;
using kvo::vboard::VirtualBoard;

using Bytes = std::vector<uint8_t>;
using Command = std::function<StatusCode(HipComm &)>;
// Registering these types lets addColumn and QFETCH store and read them as row data.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(kvo::hip::StatusCode)

// The command set against the virtual board over a pseudo-terminal: the frame each function
// sends, the board's answer within the command's time-out, and the reading of measurement
// replies, scripted ones included.
class tst_HipCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandFrames_data();
    void commandFrames();
    void commandTimeouts_data();
    void commandTimeouts();
    void modeSwitch_data();
    void modeSwitch();
    void boardQueries_data();
    void boardQueries();
    void sigDetReply_data();
    void sigDetReply();
    void ddpcReply_data();
    void ddpcReply();
    void esdReply_data();
    void esdReply();
    void payloadTooLongSendsNothing_data();
    void payloadTooLongSendsNothing();
    void felicaGenericEntriesInStep();
    void felicaGenericBadTextSendsNothing();

private:
    // The last frame the board received whose first byte is this id, used to compare against the
    // expected frame byte for byte.
    Bytes hostFrame(uint8_t id) const { return lastFromHost(*m_board, id).frame; }
    // What the board took the last command with this id for.
    QString boardNote(uint8_t id) const { return QString::fromStdString(lastFromHost(*m_board, id).note); }
    // A scripted reply body in hex; "drop" for no reply, empty for the board's own.
    void script(const QByteArray &reply);

    // Owns both the virtual board and the link that the two raw pointers below borrow, so it must
    // outlive them.
    std::unique_ptr<PluggedBoard> m_plugged;
    VirtualBoard *m_board = nullptr; // m_plugged's
    HipComm *m_comm = nullptr;       // m_plugged's
};

namespace {

// Fills bytes counting up from 0xD0: pattern(3) is D0 D1 D2. The uint8_t cast wraps after 48
// bytes, so long payloads stay well defined.
Bytes pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(0xD0 + i);
    return bytes;
}

// Takes system, component and code in that order and builds StatusCode in its own field order
// {code, component, system}.
StatusCode status(StatusCodeSystem system, StatusCodeComponent component, uint16_t code)
{
    return StatusCode{code, component, system};
}

// All-zero status with no system or component, what a plain board acknowledgement yields.
constexpr StatusCode BOARD_OK{0, StatusCodeComponent::NA, StatusCodeSystem::NA};
// What the commands return when no answer comes: a dropped reply or an acknowledgement too short
// to read.
const StatusCode NO_REPLY = StatusCode::gui(GENERAL_ERROR);
// Returned for replies that claim success but lack the expected data, and for payloads too long to
// send.
const StatusCode PROTOCOL = StatusCode::gui(PROTOCOL_ERROR);
const StatusCode SDK_0123 = status(StatusCodeSystem::READER_EB, StatusCodeComponent::SDK, 0x0123);

} // namespace

namespace kvo::hip {
// QTest picks this overload up by argument lookup when a QCOMPARE of two StatusCodes fails,
// printing the text plus the numeric system and component so codes with equal text still differ.
char *toString(const StatusCode &status)
{
    return QTest::toString(QString(status) +
                           QStringLiteral(" [%1/%2]").arg(int(status.system)).arg(int(status.component)));
}
} // namespace kvo::hip

void tst_HipCommands::initTestCase()
{
    isolateSettings();
    qRegisterMetaType<size_t>("size_t");
}

void tst_HipCommands::init()
{
    m_plugged = std::make_unique<PluggedBoard>();
    kvo::vboard::BoardOptions options;
    options.modeGating = false; // each command straight from power-up: frames are tested here, not modes
    std::string error;
    // On failure the row stops here with plug's error text, and m_board and m_comm stay null.
    QVERIFY2(m_plugged->plug(options, &error), error.c_str());
    m_board = &m_plugged->board();
    m_comm = &m_plugged->openLink();
}

void tst_HipCommands::cleanup()
{
    // Cleared before the reset because both point into objects m_plugged owns.
    m_comm = nullptr;
    m_board = nullptr;
    m_plugged.reset();
}

void tst_HipCommands::script(const QByteArray &reply)
{
    // A dropped reply makes the command wait out its time-out. An empty argument scripts nothing,
    // so the board answers on its own.
    if (reply == "drop") {
        m_board->dropNextReply();
    } else if (!reply.isEmpty()) {
        // The body's first byte is the reply id passed to answerNextWith, so "86FF…" answers the
        // signal detector command 0x86.
        const Bytes body = hex(reply);
        m_board->answerNextWith(body[0], body);
    }
}

void tst_HipCommands::commandFrames_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<Bytes>("frame");
    QTest::addColumn<int>("timeoutMs");

    const auto row = [](const char *name, const QByteArray &frame, std::chrono::milliseconds timeout,
                        Command command) {
        // Spaces in the hex text only group fields: "8504000350 32" is the id 85, length 04, then
        // 00 03 50 32.
        QTest::newRow(name) << command << hex(frame) << int(timeout.count());
    };
    // Measurement commands and configuration writes use different time-outs. commandTimeouts
    // proves each row waits at least its own.
    const auto measure = MEASUREMENT_TIMEOUT;
    const auto config = CONFIG_WRITE_TIMEOUT;

    // In every frame the second byte counts the bytes after it. Here 05 covers 00 01 03 50 32,
    // where 0x50 and 0x32 are the arguments 80 and 50.
    row("switching point start", "84050001035032", measure,
        [](HipComm &c) { return switchingPointMeasurement(c, true, 80, 50); });
    row("switching point stop", "84050000030000", measure,
        [](HipComm &c) { return switchingPointMeasurement(c, false, 0, 0); });
    row("DDPC thresholds", "8504000350 32", measure, [](HipComm &c) {
        uint16_t high = 0;
        uint16_t reduced = 0;
        return ddpcMeasurement(c, 80, 50, high, reduced);
    });
    row("signal detector", "86030041 04", SIGDET_TIMEOUT, [](HipComm &c) {
        uint16_t value = 0;
        return sigDetMeasurement(c, 0x41, 4, value);
    });
    row("GPIO, no pins", "870100", config, [](HipComm &c) { return writeGpioConfig(c, {}); });
    // Length 07 is the leading 00 plus the six pin bytes passed in.
    row("GPIO, two pins", "870700 010000 000120", config,
        [](HipComm &c) { return writeGpioConfig(c, hex("010000 000120")); });
    // 3300 goes out as 0CE4.
    row("system record", "89070001 0CE4 00 C350", config, [](HipComm &c) {
        return writeSystemConfig(c, SystemConfig{1, 3300, 0, 10000000});
    });
    row("ESD calibration", "8A0100", measure, [](HipComm &c) {
        Bytes result;
        return esdCalibration(c, result);
    });
    row("RF test output stop", "9106000015186401", measure,
        [](HipComm &c) { return rfTestWave(c, 0, 5400, 100, true); });
    row("RF test output", "9106000312345600", measure,
        [](HipComm &c) { return rfTestWave(c, 3, 0x1234, 0x56, false); });
    row("HCE message", "930500D1010A55", config,
        [](HipComm &c) { return writeHceConfig(c, hex("D1010A55")); });
    // 100 and 10 appear as 0064 and 000A inside the twelve counted bytes.
    row("FeliCa performance", "990C00 00020064000A0000000000", config,
        [](HipComm &c) { return writeFelicaPerformanceConfig(c, true, 100, 10); });
    row("FeliCa reader/writer", "990C00 01000000000003000A0014", config,
        [](HipComm &c) { return writeFelicaRWTestConfig(c, 3, 10, 20); });
    // Each generic entry goes out as a count byte and its bytes: 06 then the six bytes, and the
    // empty second entry as a bare 00.
    row("FeliCa generic", "991400 0100000000000C00000000 06 0600FFFF0000 00", config, [](HipComm &c) {
        return writeFelicaGenericConfig(c, {"0600FFFF0000", ""});
    });
    // Frequencies go out as 32-bit integers: 12.8e6 is 00C35000, 14.4e6 is 00DBBA00 and 5000 is
    // 00001388.
    row("Q-factor start", "9B0E0001 00C35000 00DBBA00 00001388", measure,
        [](HipComm &c) { return pollerQMeasurement(c, true, 12.8e6, 14.4e6, 5000); });
    row("Q-factor stop", "9B0E0000 00000000 00000000 00000000", measure,
        [](HipComm &c) { return pollerQMeasurement(c, false, 0, 0, 0); });
    // Fractions are dropped, not rounded: 13.56e6 + 0.9 becomes 13560000 (00CEE8C0), 1.5 becomes 1
    // and 0.4 becomes 0.
    row("Q-factor, fractions truncated", "9B0E0001 00CEE8C0 00000001 00000000", measure,
        [](HipComm &c) { return pollerQMeasurement(c, true, 13.56e6 + 0.9, 1.5, 0.4); });
    // Out-of-range values clamp into 32 bits: -5 becomes 0, 1e12 becomes FFFFFFFF, and NaN becomes
    // 0.
    row("Q-factor, values past 32 bits clamped", "9B0E0001 00000000 FFFFFFFF 00000000", measure,
        [](HipComm &c) {
            return pollerQMeasurement(c, true, -5.0, 1e12, std::numeric_limits<double>::quiet_NaN());
        });
    // Start frames differ only in the application byte, 01 through 06. Every stop sends the same
    // 00 frame, so the stops cannot be told apart on the wire.
    row("EMVCo loopback start", "9C0400010000", measure,
        [](HipComm &c) { return pollerEMVCoLoopback(c, true); });
    row("discovery start", "9C0400020000", measure, [](HipComm &c) { return discovery(c, true); });
    row("HCE start", "9C0400030000", measure, [](HipComm &c) { return hce(c, true); });
    row("NDEF start", "9C0400040000", measure, [](HipComm &c) { return ndefApp(c, true); });
    row("FeliCa start", "9C0400050000", measure, [](HipComm &c) { return felica(c, true); });
    row("GPIO start", "9C0400060000", measure, [](HipComm &c) { return gpioApp(c, true); });
    row("EMVCo loopback stop", "9C0400000000", measure,
        [](HipComm &c) { return pollerEMVCoLoopback(c, false); });
    row("discovery stop", "9C0400000000", measure, [](HipComm &c) { return discovery(c, false); });
    row("HCE stop", "9C0400000000", measure, [](HipComm &c) { return hce(c, false); });
    row("NDEF stop", "9C0400000000", measure, [](HipComm &c) { return ndefApp(c, false); });
    row("FeliCa stop", "9C0400000000", measure, [](HipComm &c) { return felica(c, false); });
    row("GPIO stop", "9C0400000000", measure, [](HipComm &c) { return gpioApp(c, false); });
    // 0x2A = 42 counted bytes: twelve of fields, 29 zero bytes, then the 07 bit rate. The idle
    // time of 500 goes out as 000001F4.
    row("polling record", "9D2A00 020100000000 000001F4 01" + QByteArray(29 * 2, '0') + "07", config,
        [](HipComm &c) {
            PollingConfiguration polling;
            polling.appId = 2;
            polling.pollEnabled = 1;
            polling.pollIdleTime = 500;
            polling.pollTypeA = 1;
            polling.pollAcmBitRate = 7;
            return writePollingConfig(c, polling);
        });
    row("EMVCo record", "9E050001000201", config, [](HipComm &c) {
        return writeEMVCoConfig(c, EmvCoConfiguration{1, 0, 2, 1});
    });
    // 0x15 = 21: the leading 00 plus the twenty pattern bytes.
    row("NDEF write", "9F1500" + toHex(pattern(20)), config,
        [](HipComm &c) { return writeNDEF(c, pattern(20)); });
    // An empty payload gives the same shape as GPIO with no pins: length 01 counting only the 00.
    row("NDEF write cancelled", "9F0100", config, [](HipComm &c) { return writeNDEF(c, {}); });
    row("LPCD measurement", "E60400010064", measure,
        [](HipComm &c) { return pollerLpcdMeasurement(c, true, 100); });
}

void tst_HipCommands::commandFrames()
{
    QFETCH(Command, command);
    QFETCH(Bytes, frame);
    const StatusCode result = command(*m_comm);
    // Hex strings make a mismatch print readably. frame[0] selects the command id to look up.
    QCOMPARE(toHex(hostFrame(frame[0])), toHex(frame));
    QVERIFY2(result.success(), qPrintable(QString(result) + " / " + boardNote(frame[0])));
}

void tst_HipCommands::commandTimeouts_data()
{
    // Same rows, so every command's time-out is checked as well as its frame.
    commandFrames_data();
}

// Each command waits its own time-out for an answer that does not come: a shorter one would give
// up on a board that is still measuring.
void tst_HipCommands::commandTimeouts()
{
    QFETCH(Command, command);
    QFETCH(Bytes, frame);
    QFETCH(int, timeoutMs);
    // The board still records the frame but never answers, so the command must run its full
    // time-out.
    m_board->dropNextReply();
    QElapsedTimer clock;
    clock.start();
    const StatusCode result = command(*m_comm);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(toHex(hostFrame(frame[0])), toHex(frame));
    QCOMPARE(result, NO_REPLY);
    // Only a lower bound is checked. Returning early would mean giving up on a board still
    // measuring.
    QVERIFY2(elapsed >= timeoutMs, qPrintable(QStringLiteral("gave up after %1 ms").arg(elapsed)));
}

void tst_HipCommands::modeSwitch_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Bytes>("frame");
    QTest::addColumn<QString>("text");
    QTest::newRow("Idle") << Mode::Idle << hex("A3020000") << "Idle";
    QTest::newRow("Default") << Mode::Default << hex("A3020041") << "Default";
    QTest::newRow("Default240") << Mode::Default240 << hex("A3020061") << "Default KMB61420";
    QTest::newRow("Tunneling") << Mode::Tunneling << hex("A3020042") << "Tunneling";
    QTest::newRow("Debug") << Mode::Debug << hex("A3020043") << "Debug";
    QTest::newRow("Demo") << Mode::Demo << hex("A3020044") << "Demo";
    QTest::newRow("Chgn") << Mode::Chgn << hex("A3020046") << "Charging NFC-Forum";
    QTest::newRow("Chgn240") << Mode::Chgn240 << hex("A3020066") << "Charging NFC-Forum for KMB61420";
    QTest::newRow("Reader") << Mode::Reader << hex("A3020047") << "Reader Applications";
    QTest::newRow("Boot") << Mode::Boot << hex("A4020001") << "Boot";
}

// Each mode's command, sent as the mode switch sends it, is acknowledged by the board.
void tst_HipCommands::modeSwitch()
{
    QFETCH(Mode, mode);
    QFETCH(Bytes, frame);
    QFETCH(QString, text);
    // Ten entries match the ten rows, so a mode added to the map without a row here fails.
    QCOMPARE(MODE_MAP.size(), size_t(10));
    const auto entry = MODE_MAP.find(mode);
    QVERIFY(entry != MODE_MAP.end());
    QCOMPARE(entry->second.second, text);
    // The board's own acknowledgement is expected, so an empty reply means the command was not
    // taken; boardNote tells why.
    const Bytes reply = m_comm->hipCommand(entry->second.first, int(BOARD_QUERY_TIMEOUT.count()), true);
    QCOMPARE(toHex(hostFrame(frame[0])), toHex(frame));
    QVERIFY2(!reply.empty(), qPrintable(boardNote(frame[0])));
    // Boot goes out under command A4, not A3, so only the other modes are checked against the
    // board's mode byte, which must equal the frame's fourth byte.
    if (mode != Mode::Boot)
        QCOMPARE(m_board->mode(), frame[3]);
}

void tst_HipCommands::boardQueries_data()
{
    QTest::addColumn<Bytes>("command");
    QTest::addColumn<Bytes>("frame");
    // Appends the board type as the last command byte, which becomes the frame's fourth byte.
    const auto with = [](const Bytes &base, BoardType board) {
        Bytes command = base;
        command.push_back(static_cast<uint8_t>(board));
        return command;
    };
    QTest::newRow("identification, MCU") << with(GET_IDENT, BoardType::MCU) << hex("A1020001");
    QTest::newRow("identification, IC") << with(GET_IDENT, BoardType::IC) << hex("A1020002");
    QTest::newRow("firmware version") << GET_FWVERSION << hex("A20100");
    QTest::newRow("information, MCU") << with(GET_INFORMATION, BoardType::MCU) << hex("A6020001");
}

void tst_HipCommands::boardQueries()
{
    QFETCH(Bytes, command);
    QFETCH(Bytes, frame);
    const Bytes reply = m_comm->hipCommand(command, int(BOARD_QUERY_TIMEOUT.count()), false);
    QCOMPARE(toHex(hostFrame(frame[0])), toHex(frame));
    // More than two bytes means the board sent data, not just an acknowledgement.
    QVERIFY2(reply.size() > 2, qPrintable(boardNote(frame[0])));
}

void tst_HipCommands::sigDetReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<StatusCode>("expected");
    // Rows with -1 expect the output to keep the 0xBEEF sentinel the test puts in it.
    QTest::addColumn<int>("value"); // -1: left alone
    QTest::newRow("board's own reply") << QByteArray() << BOARD_OK << 0x414;
    // 012C is read as 300.
    QTest::newRow("value") << QByteArray("86FF000000012C") << BOARD_OK << 300;
    // The trailing AA is ignored and 01F4 gives 500. The status byte 20 still maps to a status
    // with code 0 that the test compares exactly.
    QTest::newRow("bytes after the value ignored")
        << QByteArray("86FF20000001F4AA") << status(StatusCodeSystem::READER_EB, StatusCodeComponent::NA, 0)
        << 500;
    QTest::newRow("success without the value") << QByteArray("86FF00000001") << PROTOCOL << -1;
    QTest::newRow("success without data") << QByteArray("86FF000000") << PROTOCOL << -1;
    // A board failure keeps the board's status and leaves the value untouched, even though data
    // follows.
    QTest::newRow("board failure") << QByteArray("86FF210123012C") << SDK_0123 << -1;
    QTest::newRow("short acknowledgement") << QByteArray("86FF00") << NO_REPLY << -1;
    QTest::newRow("no reply") << QByteArray("drop") << NO_REPLY << -1;
}

void tst_HipCommands::sigDetReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(StatusCode, expected);
    QFETCH(int, value);
    script(reply);
    uint16_t measured = 0xBEEF;
    QCOMPARE(sigDetMeasurement(*m_comm, 0x41, 4, measured), expected);
    // The sentinel proves failed or malformed replies never write a partial value.
    QCOMPARE(int(measured), value < 0 ? 0xBEEF : value);
}

void tst_HipCommands::ddpcReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<StatusCode>("expected");
    // -1 in high expects both outputs to keep their sentinels, 0xBEEF and 0xCAFE.
    QTest::addColumn<int>("high"); // -1: both left alone
    QTest::addColumn<int>("reduced");
    QTest::addColumn<QString>("warning");
    const QString corrupt = QStringLiteral("Corrupt DDPC_MEASUREMENT result received");
    const QString failed = QStringLiteral("DDPC_MEASUREMENT failed:");
    QTest::newRow("board's own reply") << QByteArray() << BOARD_OK << 1750 << 1150 << QString();
    QTest::newRow("bytes after the thresholds ignored")
        << QByteArray("85FF0000000102030405") << BOARD_OK << 0x0102 << 0x0304 << QString();
    QTest::newRow("one threshold short") << QByteArray("85FF00000006D604") << PROTOCOL << -1 << -1 << corrupt;
    QTest::newRow("success without data") << QByteArray("85FF000000") << PROTOCOL << -1 << -1 << corrupt;
    // The board's status is kept, so its text names what went wrong.
    QTest::newRow("board failure") << QByteArray("85FF210123") << SDK_0123 << -1 << -1 << failed;
    QTest::newRow("board failure with data")
        << QByteArray("85FF22000306D6047E")
        << status(StatusCodeSystem::READER_EB, StatusCodeComponent::APPL, 3) << -1 << -1 << failed;
    QTest::newRow("no reply") << QByteArray("drop") << NO_REPLY << -1 << -1 << failed;
}

void tst_HipCommands::ddpcReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(StatusCode, expected);
    QFETCH(int, high);
    QFETCH(int, reduced);
    QFETCH(QString, warning);
    script(reply);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
    uint16_t highResult = 0xBEEF;
    uint16_t reducedResult = 0xCAFE;
    QCOMPARE(ddpcMeasurement(*m_comm, 80, 50, highResult, reducedResult), expected);
    QCOMPARE(int(highResult), high < 0 ? 0xBEEF : high);
    QCOMPARE(int(reducedResult), reduced < 0 ? 0xCAFE : reduced);
}

void tst_HipCommands::esdReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<StatusCode>("expected");
    QTest::addColumn<Bytes>("result");
    QTest::newRow("board's own reply") << QByteArray() << BOARD_OK << hex("1F070064");
    // Unlike the other two measurements, a successful calibration with no data is not a protocol
    // error.
    QTest::newRow("one data byte") << QByteArray("8AFF00000042") << BOARD_OK << hex("42");
    QTest::newRow("no data") << QByteArray("8AFF000000") << BOARD_OK << Bytes{};
    QTest::newRow("failure with data")
        << QByteArray("8AFF210014AB") << status(StatusCodeSystem::READER_EB, StatusCodeComponent::SDK, 0x14)
        << hex("AB");
    QTest::newRow("short acknowledgement") << QByteArray("8AFF00") << NO_REPLY << Bytes{};
    QTest::newRow("no reply") << QByteArray("drop") << NO_REPLY << Bytes{};
}

// The result holds the reply's data, and nothing of what the caller had in it before.
void tst_HipCommands::esdReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(StatusCode, expected);
    QFETCH(Bytes, result);
    script(reply);
    // The DEADBEEF sentinel must be gone even on failure or no reply, which the empty expected
    // results show.
    Bytes data = hex("DEADBEEF");
    QCOMPARE(esdCalibration(*m_comm, data), expected);
    QCOMPARE(toHex(data), toHex(result));
}

void tst_HipCommands::payloadTooLongSendsNothing_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sent");
    // 254 payload bytes plus the leading 00 make a length of 0xFF, the most one byte counts. 255
    // would need 256.
    QTest::newRow("254 bytes, one frame") << 254 << true;
    QTest::newRow("255 bytes") << 255 << false;
    QTest::newRow("1000 bytes") << 1000 << false;
}

// A payload the length byte cannot count would reach the board cut, its rest read as commands.
void tst_HipCommands::payloadTooLongSendsNothing()
{
    QFETCH(int, size);
    QFETCH(bool, sent);
    const Bytes message = pattern(size_t(size));
    // The three writers share one length limit, so each is tried with the same payload.
    for (const auto &write : {writeNDEF, writeHceConfig, writeGpioConfig}) {
        // Cleared before each writer so the check covers only that writer's traffic.
        m_board->clearTranscript();
        if (!sent)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("one frame carries at most 256"));
        // PROTOCOL comes back exactly when nothing was sent. A sent payload yields some other
        // status.
        QCOMPARE(write(*m_comm, message) == PROTOCOL, !sent);
        QCOMPARE(m_board->transcript().empty(), !sent);
    }
}

// Blanks and odd digit counts once made the count byte disagree with the bytes that followed;
// the board, walking the entries by their counts, reads back exactly what was meant.
void tst_HipCommands::felicaGenericEntriesInStep()
{
    // Spaces are dropped, letters normalized, and an odd digit count gets a leading zero: "ABC"
    // goes out as 0A BC.
    const StatusCode result = writeFelicaGenericConfig(*m_comm, {"06 00 ff", "", "ABC", "0a0B0c0D"});
    QVERIFY2(result.success(), qPrintable(QString(result) + " / " + boardNote(0x99)));
    QCOMPARE(boardNote(0x99), QStringLiteral("FeliCa generic commands: [06 00 FF] [] [0A BC] [0A 0B 0C 0D]"));
}

void tst_HipCommands::felicaGenericBadTextSendsNothing()
{
    QVERIFY_THROWS_EXCEPTION(HipCmdException,
                             std::ignore = writeFelicaGenericConfig(*m_comm, {"0600", "06O0"}));
    // Lets any bytes already in flight reach the board before the empty transcript is checked.
    QTest::qWait(50);
    QVERIFY(m_board->transcript().empty());
}

// A core application with no GUI still provides the event loop that qWait and the pseudo-terminal
// link use.
QTEST_GUILESS_MAIN(tst_HipCommands)
#include "tst_HipCommands.moc"

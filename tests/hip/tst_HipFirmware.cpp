/*
 * Drives HipFirmware against virtual boards plugged through a BoardRegistry, checking both the
 * values it decodes from replies and the frames the boards receive. init gives each test row a
 * fresh registry. plugBoard plugs one board, wraps its port in a HipComm owned by a new
 * HipFirmware, and clears the board's transcript. cleanup tears the three down in reverse order.
 * Rows that need a non-default reply queue it on the board with answerNextWith or dropNextReply
 * before the call, then check the result and what the board was sent. The detectDevice tests plug
 * several boards plus a foreign port and call the static scan directly.
 */
#include "support/BoardRegistry.h"
#include "support/ByteText.h"
#include "support/PtyEnd.h"

#include "hip/HipComm.h"
#include "hip/HipFirmware.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTest>

using namespace kvo::hip;
using kvo::vboard::BoardOptions;
using kvo::vboard::VirtualBoard;

using Bytes = std::vector<uint8_t>;
using PortList = QList<ConnectedBoardPortInfo>;
// Bytes and PortList must be registered with QMetaType so that QTest data columns and QFETCH can
// carry them.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(PortList)

// What the board tells about itself, read through HipFirmware against virtual boards: the
// identification, version and information replies in their layouts, the mode switch, and the scan
// of all serial ports for boards of one kind.
class tst_HipFirmware : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void identification_data();
    void identification();
    void firmwareVersion_data();
    void firmwareVersion();
    void informationLayouts_data();
    void informationLayouts();
    void boardsInStack_data();
    void boardsInStack();
    void switchMode_data();
    void switchMode();

    void detectDevice_data();
    void detectDevice();
    void detectDeviceOnlyForBoardKinds_data();
    void detectDeviceOnlyForBoardKinds();

private:
    void plugBoard(const BoardOptions &options);

    // Recreated for every row in init. Its path is the directory that holds the boards' port links
    // and entries, and detectDevice adds its foreign entry there.
    std::unique_ptr<BoardRegistry> m_registry;
    std::unique_ptr<VirtualBoard> m_board;
    // Owns the HipComm on m_board's port. Tests that open the port themselves reset it first,
    // because the port is opened by one user at a time.
    std::unique_ptr<HipFirmware> m_firmware;
};

namespace {

// An information reply body of the given length, fields in the layout the length selects.
Bytes informationBody(size_t size, uint8_t status)
{
    // Bytes 0 and 1 carry the information command and 0xFF, like the other replies in these tests.
    // Byte 2 is the status, which the no-information row sets to 1.
    Bytes body(size, 0);
    body[0] = 0xA6;
    body[1] = 0xFF;
    body[2] = status;
    // put copies up to the text's NUL and stops at the body's end, so a field string never
    // overruns a short body. The rest of each field stays 0 as padding.
    const auto put = [&body](size_t offset, const char *text) {
        for (size_t i = 0; text[i] != 0 && offset + i < body.size(); ++i)
            body[offset + i] = static_cast<uint8_t>(text[i]);
    };
    // From 179 bytes the body takes the extended layout, which adds the board type name at 3 and
    // the antenna name at 123. It shifts the common fields before the antenna by 16 bytes and
    // those after it by 48.
    if (size >= 179) {
        put(3, "MCU-EB");
        put(19, "Maker");
        put(51, "20240301");
        put(59, "ID42");
        put(67, "Board");
        put(91, "url");
        put(115, "C");
        put(123, "Ant");
        put(155, "KVO741K");
        put(171, "AA");
    } else {
        put(3, "Maker");
        put(35, "20240301");
        put(43, "ID42");
        put(51, "Board");
        put(75, "url");
        put(99, "C");
        put(107, "KVO741K");
        put(123, "AA");
    }
    // Bytes after the layout's last field are not part of any field.
    for (size_t i = size >= 179 ? 179 : 131; i < size; ++i)
        body[i] = 'x';
    return body;
}

// Renders each record as boardName/siliconName, so one list comparison checks the number of
// records, their order and which record names the chip.
QStringList boardNames(const std::vector<BoardData> &boards)
{
    QStringList names;
    for (const BoardData &board : boards)
        names.append(board.boardName + QLatin1Char('/') + board.siliconName);
    return names;
}

// Each port becomes file name, serial number, firmware version and ident. The registry directory
// is dropped so the expected text does not depend on where the registry lives. An empty field
// leaves two spaces in a row.
QByteArray describe(const PortList &ports)
{
    QStringList lines;
    for (const ConnectedBoardPortInfo &port : ports)
        lines.append(QFileInfo(port.portName).fileName() + QLatin1Char(' ') + port.serialNumber +
                     QLatin1Char(' ') + port.fwVersion + QLatin1Char(' ') + port.ident);
    return lines.join(QStringLiteral(" | ")).toUtf8();
}

} // namespace

void tst_HipFirmware::init()
{
    // A fresh registry per row keeps boards plugged by earlier rows out of later scans.
    m_registry = std::make_unique<BoardRegistry>();
    QVERIFY(m_registry->isValid());
}

void tst_HipFirmware::cleanup()
{
    // Reverse order of creation: the firmware's HipComm closes the port before its board goes, and
    // the board goes before the registry.
    m_firmware.reset();
    m_board.reset();
    m_registry.reset();
}

void tst_HipFirmware::plugBoard(const BoardOptions &options)
{
    m_board = BoardRegistry::plug(options);
    QVERIFY(m_board);
    m_firmware = std::make_unique<HipFirmware>(std::make_unique<HipComm>(BoardRegistry::portName(*m_board)));
    // Cleared after the HipComm is made, so each test sees only the frames its own calls send.
    m_board->clearTranscript();
}

void tst_HipFirmware::identification_data()
{
    QTest::addColumn<Bytes>("reply"); // empty: the board does not answer
    QTest::addColumn<QString>("ident");
    // The ident ends at the first NUL, so the padding bytes never reach the string.
    QTest::newRow("text with NUL padding") << hex("A1 FF 4B 56 4F 37 58 58 4B 45 42 00 00 00") << "KVO7XXKEB";
    QTest::newRow("text up to the body's end") << hex("A1 FF 4B 56 4F") << "KVO";
    QTest::newRow("empty text") << hex("A1 FF") << "";
    // A reply led by another command's byte, like no reply at all, gives "<unknown>". An empty
    // string comes only from a valid reply with an empty body.
    QTest::newRow("reply of another command") << hex("A2 FF 4B 56 4F") << "<unknown>";
    QTest::newRow("no reply") << Bytes{} << "<unknown>";
}

void tst_HipFirmware::identification()
{
    QFETCH(Bytes, reply);
    QFETCH(QString, ident);
    plugBoard(m_registry->options());
    m_firmware.reset(); // the port is opened once at a time
    // readIdent works on a HipComm rather than on HipFirmware, so the row opens its own HipComm on
    // the same port.
    HipComm comm(BoardRegistry::portName(*m_board));
    if (reply.empty())
        m_board->dropNextReply();
    else
        m_board->answerNextWith(0xA1, reply);
    QCOMPARE(readIdent(comm, BoardType::MCU), ident);
    // Whatever the reply, the first frame the board saw is the same request, so every row also
    // pins the request bytes.
    QCOMPARE(toHex(m_board->transcript().front().frame), QByteArray("A1 02 00 01"));
}

void tst_HipFirmware::firmwareVersion_data()
{
    QTest::addColumn<Bytes>("reply"); // empty: the board's own reply
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("bootMode");
    QTest::addColumn<DeviceType>("deviceType");
    // Out-parameters start as true and Poller240, so "left alone" shows.
    QTest::newRow("board's own reply") << Bytes{} << "1.5.0" << false << DeviceType::Reader;
    // A reply one byte short of seven is rejected whole: the version comes back empty and both
    // out-parameters keep their starting values.
    QTest::newRow("6 bytes") << hex("A2 FF 00 01 01 05") << "" << true << DeviceType::Poller240;
    // Byte 3 picks the firmware kind and boot mode, and bytes 4 to 6 are the version parts in
    // decimal, so 02 00 0A gives 2.0.10. With byte 3 at 0 the version reads 0.0.0 whatever those
    // bytes hold, and the type is None.
    QTest::newRow("development firmware")
        << hex("A2 FF 00 00 09 09 09") << "0.0.0" << false << DeviceType::None;
    QTest::newRow("reader firmware") << hex("A2 FF 00 01 01 04 02") << "1.4.2" << false << DeviceType::Reader;
    QTest::newRow("listener firmware")
        << hex("A2 FF 00 02 02 00 0A") << "2.0.10" << false << DeviceType::Listener;
    QTest::newRow("reader boot loader")
        << hex("A2 FF 00 03 01 05 00") << "1.5.0" << true << DeviceType::Reader;
    QTest::newRow("listener boot loader")
        << hex("A2 FF 00 04 03 00 00") << "3.0.0" << true << DeviceType::Listener;
    // An unrecognised byte 3 still yields the version, reports no boot mode and falls back to
    // Listener.
    QTest::newRow("unknown identification")
        << hex("A2 FF 00 09 FF 00 01") << "255.0.1" << false << DeviceType::Listener;
}

void tst_HipFirmware::firmwareVersion()
{
    QFETCH(Bytes, reply);
    QFETCH(QString, version);
    QFETCH(bool, bootMode);
    QFETCH(DeviceType, deviceType);
    plugBoard(m_registry->options());
    // With no row reply the virtual board answers from its default options, which the first row
    // expects as 1.5.0, a reader outside the boot loader.
    if (!reply.empty())
        m_board->answerNextWith(0xA2, reply);
    bool readBootMode = true;
    DeviceType readType = DeviceType::Poller240;
    QCOMPARE(m_firmware->readFWVersion(readBootMode, readType), version);
    QCOMPARE(readBootMode, bootMode);
    QCOMPARE(readType, deviceType);
}

void tst_HipFirmware::informationLayouts_data()
{
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<bool>("read");
    QTest::addColumn<BoardType>("boardType");
    QTest::addColumn<QString>("boardTypeName");
    QTest::addColumn<QString>("antennaName");
    // The virtual board's IC board has no information, so only the MCU reply can give a record.
    QTest::newRow("130 bytes: too short") << informationBody(130, 0) << false << BoardType::Legacy << ""
                                          << "";
    // 131 bytes is the shortest body accepted. Up to 178 bytes it is read in the short layout,
    // which has no board type, so boardType stays Legacy and both extended-only names stay empty.
    QTest::newRow("131 bytes: short layout") << informationBody(131, 0) << true << BoardType::Legacy << ""
                                             << "";
    QTest::newRow("178 bytes: still short") << informationBody(178, 0) << true << BoardType::Legacy << ""
                                            << "";
    // At 179 bytes the extended layout supplies board type MCU, its name and the antenna name.
    QTest::newRow("179 bytes: extended layout")
        << informationBody(179, 0) << true << BoardType::MCU << "MCU-EB"
        << "Ant";
    // The 'x' bytes past the last field must not leak into any field.
    QTest::newRow("longer: extra bytes ignored")
        << informationBody(220, 0) << true << BoardType::MCU << "MCU-EB"
        << "Ant";
    // A nonzero status byte means no record, even when the length fits.
    QTest::newRow("no information") << informationBody(179, 1) << false << BoardType::Legacy << ""
                                    << "";
    // Same body, but the first byte names another command, so the reply is not taken as
    // information.
    Bytes otherCommand = informationBody(179, 0);
    otherCommand[0] = 0xA5;
    QTest::newRow("reply of another command") << otherCommand << false << BoardType::Legacy << ""
                                              << "";
}

void tst_HipFirmware::informationLayouts()
{
    QFETCH(Bytes, reply);
    QFETCH(bool, read);
    QFETCH(BoardType, boardType);
    QFETCH(QString, boardTypeName);
    QFETCH(QString, antennaName);
    plugBoard(m_registry->options());
    m_board->answerNextWith(0xA6, reply);
    std::vector<BoardData> boards;
    QCOMPARE(m_firmware->readBoardData(boards), read);
    // When the MCU reply yields nothing, readBoardData asks the IC board next. That board has no
    // information, so the call fails with no records after exactly two information requests.
    if (!read) {
        QVERIFY(boards.empty());
        QCOMPARE(hostCommands(*m_board).count(uint8_t{0xA6}), 2); // the IC board was asked in its place
        return;
    }
    QCOMPARE(boards.size(), size_t{1});
    const BoardData &board = boards.front();
    QVERIFY(board.dataAvailable);
    QCOMPARE(board.boardType, boardType);
    // The information reply leaves deviceType at None.
    QCOMPARE(board.deviceType, DeviceType::None);
    QCOMPARE(board.boardTypeName, boardTypeName);
    QCOMPARE(board.antennaName, antennaName);
    QCOMPARE(board.manufacturer, QStringLiteral("Maker"));
    QCOMPARE(board.date, QStringLiteral("20240301"));
    QCOMPARE(board.boardID, QStringLiteral("ID42"));
    QCOMPARE(board.boardName, QStringLiteral("Board"));
    QCOMPARE(board.appUrl, QStringLiteral("url"));
    QCOMPARE(board.boardVersion, QStringLiteral("C"));
    QCOMPARE(board.siliconName, QStringLiteral("KVO741K"));
    QCOMPARE(board.siliconDesignStep, QStringLiteral("AA"));
    // A successful MCU read stops there: the IC board is not asked.
    QCOMPARE(hostCommands(*m_board).count(uint8_t{0xA6}), 1);
}

void tst_HipFirmware::boardsInStack_data()
{
    QTest::addColumn<bool>("shortLayout");
    QTest::addColumn<bool>("chipOnIcBoard");
    QTest::addColumn<QStringList>("boards");
    QTest::addColumn<Bytes>("lastRequest");
    // lastRequest is the last information request the board received. It ends in 01 when only the
    // MCU board was asked and in 02 when the IC board was asked too.
    QTest::newRow("MCU board names its chip")
        << false << false << QStringList{"KVO7XXKEB/KVO731K"} << hex("A6 02 00 01");
    // With the chip on the IC board a second record is read. The MCU record then carries no
    // silicon name, and the IC board's record names the chip in both fields.
    QTest::newRow("chip on the stacked IC board")
        << false << true << QStringList{"KVO7XXKEB/", "KVO731K/KVO731K"} << hex("A6 02 00 02");
    // A short record carries no board type, so nothing says a chip board is stacked on it.
    QTest::newRow("short layout") << true << true << QStringList{"KVO7XXKEB/"} << hex("A6 02 00 01");
}

void tst_HipFirmware::boardsInStack()
{
    QFETCH(bool, shortLayout);
    QFETCH(bool, chipOnIcBoard);
    QFETCH(QStringList, boards);
    QFETCH(Bytes, lastRequest);
    BoardOptions options = m_registry->options();
    // Both options shape what the virtual board answers to the information request.
    options.info.layout = shortLayout ? kvo::vboard::InfoLayout::Short : kvo::vboard::InfoLayout::Extended;
    options.info.chipOnIcBoard = chipOnIcBoard;
    plugBoard(options);
    std::vector<BoardData> read;
    QVERIFY(m_firmware->readBoardData(read));
    QCOMPARE(boardNames(read), boards);
    // Compared as hex text so that a mismatch prints readable frames.
    QCOMPARE(toHex(lastFromHost(*m_board, 0xA6).frame), toHex(lastRequest));
}

void tst_HipFirmware::switchMode_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Bytes>("reply"); // empty: the board's own reply
    QTest::addColumn<bool>("switched");
    QTest::addColumn<int>("modeByte");
    // modeByte is the mode the virtual board holds after the call.
    QTest::newRow("reader applications") << Mode::Reader << Bytes{} << true << 0x47;
    QTest::newRow("default for KMB61420") << Mode::Default240 << Bytes{} << true << 0x61;
    QTest::newRow("debug") << Mode::Debug << Bytes{} << true << 0x43;
    // A nonzero status byte is a refusal: switchMode returns false and the board's mode is
    // expected to read 0x00.
    QTest::newRow("refused") << Mode::Reader << hex("A3 FF 01") << false << 0x00;
    // A reply that stops before the status byte counts as no acknowledgement, not as success.
    QTest::newRow("reply without acknowledgement") << Mode::Reader << hex("A3 FF") << false << 0x00;
}

void tst_HipFirmware::switchMode()
{
    QFETCH(Mode, mode);
    QFETCH(Bytes, reply);
    QFETCH(bool, switched);
    QFETCH(int, modeByte);
    plugBoard(m_registry->options());
    if (!reply.empty())
        m_board->answerNextWith(0xA3, reply);
    QCOMPARE(m_firmware->switchMode(mode), switched);
    QCOMPARE(int(m_board->mode()), modeByte);
}

// Five boards and a foreign port: two readers with firmware (serial numbers with leading zeros
// and only zeros), a reader in its boot loader, a listener with firmware and one in its boot loader.
void tst_HipFirmware::detectDevice_data()
{
    QTest::addColumn<DeviceType>("type");
    QTest::addColumn<QString>("excluded"); // board name, empty for none
    QTest::addColumn<QByteArray>("found");
    // Firmware boards report serial numbers with leading zeros dropped, so 000123 shows as 123,
    // 004 as 4, and 0000 as an empty field. Boot-loader boards keep theirs as given and report
    // 3.0.0 with the boot-loader ident. Neither the foreign port nor the stale entry appears.
    QTest::newRow("readers") << DeviceType::Reader << ""
                             << QByteArray("vb0.tty 123 1.5.0 KVO7XXKEB | vb1.tty  1.4.2 KVO716KIOTEB | "
                                           "vb2.tty 000789 3.0.0 KVO TQ9 BOOT v3");
    QTest::newRow("readers, one excluded") << DeviceType::Reader << "vb1"
                                           << QByteArray("vb0.tty 123 1.5.0 KVO7XXKEB | "
                                                         "vb2.tty 000789 3.0.0 KVO TQ9 BOOT v3");
    QTest::newRow("listeners") << DeviceType::Listener << ""
                               << QByteArray(
                                      "vb3.tty 4 2.1.0 KMB62087-EB | vb4.tty 0005 3.0.0 KVO TQ9 BOOT v3");
}

void tst_HipFirmware::detectDevice()
{
    QFETCH(DeviceType, type);
    QFETCH(QString, excluded);
    QFETCH(QByteArray, found);

    // Kept alive to the end of the test so every board answers the scan. add plugs a board built
    // from the registry defaults plus the given changes, and reports whether plugging worked.
    std::vector<std::unique_ptr<VirtualBoard>> boards;
    const auto add = [&](const std::function<void(BoardOptions &)> &setUp) {
        BoardOptions options = m_registry->options();
        setUp(options);
        boards.push_back(BoardRegistry::plug(options));
        return boards.back() != nullptr;
    };
    // Boards plug in this order and become vb0 to vb4. The excluded-board check below relies on
    // that index.
    QVERIFY(add([](BoardOptions &o) { o.serialNumber = "000123"; }));
    QVERIFY(add([](BoardOptions &o) {
        o.serialNumber = "0000";
        o.ident = "KVO716KIOTEB";
        o.firmwareVersion = "1.4.2";
    }));
    QVERIFY(add([](BoardOptions &o) {
        o.serialNumber = "000789";
        o.startInBootLoader = true;
    }));
    QVERIFY(add([](BoardOptions &o) {
        o.serialNumber = "004";
        o.ident = "KMB62087-EB";
        o.deviceKind = kvo::vboard::DeviceKind::Listener;
        o.firmwareVersion = "2.1.0";
    }));
    QVERIFY(add([](BoardOptions &o) {
        o.serialNumber = "0005";
        o.deviceKind = kvo::vboard::DeviceKind::Listener;
        o.startInBootLoader = true;
    }));

    // A port of another maker's device, listed before the boards: it must never be opened.
    PtyEnd foreign;
    QVERIFY(foreign.isValid());
    const QString foreignLink = m_registry->path() + QStringLiteral("/foreign.tty");
    // The foreign port is a link in the registry directory to a pseudo-terminal the test holds, so
    // anything written to it can be read back below.
    QVERIFY(QFile::link(foreign.slavePath(), foreignLink));
    QSaveFile entry(m_registry->path() + QStringLiteral("/a-foreign.json"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // QSaveFile writes the entry on commit only, so the registry never sees a half-written file.
    entry.write(
        QJsonDocument(QJsonObject{{QLatin1String(kvo::usb::ENTRY_PORT), foreignLink},
                                  {QLatin1String(kvo::usb::ENTRY_VENDOR_ID), 0x0403},
                                  {QLatin1String(kvo::usb::ENTRY_PRODUCT_ID), 0x6001},
                                  {QLatin1String(kvo::usb::ENTRY_SERIAL_NUMBER), QStringLiteral("FT1")}})
            .toJson());
    QVERIFY(entry.commit());

    // The excluded board's base name becomes its port path inside the registry directory, for
    // example vb1 becomes <registry>/vb1.tty.
    const QString excludedPort =
        excluded.isEmpty() ? QString()
                           : m_registry->path() + QLatin1Char('/') + excluded + QStringLiteral(".tty");
    // The stale entry shows that detectDevice replaces the list rather than appending to it.
    std::vector<ConnectedBoardPortInfo> ports{{"stale", "stale", "", ""}};
    QCOMPARE(HipFirmware::detectDevice(ports, type, excludedPort), true);
    QCOMPARE(describe(PortList(ports.begin(), ports.end())), found);

    // Nothing may arrive on the foreign port within the wait, which shows the scan never wrote to
    // it.
    QVERIFY(foreign.receive(1, 50).isEmpty());
    if (!excluded.isEmpty()) {
        // The digits after "vb" give the board's index in boards. The excluded board must not have
        // been spoken to at all.
        const int index = excluded.mid(2).toInt();
        QVERIFY(boards[size_t(index)]->transcript().empty());
    }
}

void tst_HipFirmware::detectDeviceOnlyForBoardKinds_data()
{
    QTest::addColumn<DeviceType>("type");
    QTest::addColumn<bool>("result");
    QTest::newRow("reader") << DeviceType::Reader << true;
    // None and Bootloader are refused before any port is opened: the call returns false, the list
    // is left untouched and the board stays silent.
    QTest::newRow("none") << DeviceType::None << false;
    QTest::newRow("boot loader") << DeviceType::Bootloader << false;
    // The wireless-charging names are empty in this line, and the reader's ident is not empty.
    QTest::newRow("poller") << DeviceType::Poller230 << false;
}

void tst_HipFirmware::detectDeviceOnlyForBoardKinds()
{
    QFETCH(DeviceType, type);
    QFETCH(bool, result);
    plugBoard(m_registry->options());
    m_firmware.reset(); // the scan opens the port itself
    // A non-empty starting list shows whether a kind clears the list or leaves it as it was.
    const std::vector<ConnectedBoardPortInfo> before{{"1", "port", "1.0.0", "ident"}};
    std::vector<ConnectedBoardPortInfo> ports = before;
    QCOMPARE(HipFirmware::detectDevice(ports, type, QString()), result);
    if (type == DeviceType::None || type == DeviceType::Bootloader) {
        QCOMPARE(ports, before);
        QVERIFY(m_board->transcript().empty());
    } else {
        // The other kinds do scan and replace the list: one entry when the reader is found, none
        // for the poller.
        QCOMPARE(ports.size(), result ? size_t{1} : size_t{0});
    }
}

QTEST_GUILESS_MAIN(tst_HipFirmware)
#include "tst_HipFirmware.moc"

/*
 * Tests the port enumerator's virtual-board registry and the connection monitor built on it. The
 * registry is a directory, named by an environment variable, of JSON entries whose port member is
 * a link to a tty. Each test gets a fresh temporary registry and pseudo-terminal from init;
 * writeEntry, boardEntry and linkTo fill the registry, and setRegistryVariable points the variable
 * at it or clears it. Monitor tests spy on onConnection and onDisconnection, either driving
 * scanPorts directly or letting the timed scan run. The device-change tests hand the monitor
 * messages built by PortMessage.
 */
#include "support/PtyEnd.h"

#include "hip/BoardUsbIds.h"
#include "hip/SerialPortConnectionMonitor.h"
#include "hip/SerialPortEnumerator.h"

#include "vboard/VirtualBoard.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

using namespace kvo::hip;
using DeviceChange = SerialPortConnectionMonitor::DeviceChange;

// Lets the optional DeviceChange travel as a QTest data column, so parseDeviceChange_data can add
// it and parseDeviceChange can QFETCH it.
Q_DECLARE_METATYPE(std::optional<DeviceChange>)

// The port list with its virtual-board registry, and the monitor's arrival and removal reports:
// from the list's changes and from the device-change message.
class tst_SerialPortConnectionMonitor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void registryIgnoredWithoutItsVariable();
    void registryEntryListed();
    void badEntriesRejected_data();
    void badEntriesRejected();
    void openRegistryIgnored();
    void presenceAsTheListSays_data();
    void presenceAsTheListSays();
    void scanReportsBoardArrivalAndAnyRemoval();
    void virtualBoardComesAndGoes();
    void monitorGoesWhileListing();
    void parseDeviceChange_data();
    void parseDeviceChange();
    void nativeMessageChecksArrivingPort();

private:
    // Writes "<name>.json" for a port; the ids default to the board's.
    void writeEntry(const QString &name, const QJsonObject &entry);
    // Fills every member with the board's product id, serial "000123" and a fixed description.
    // Another vendor id, 0x0403 in these tests, gives an entry that is still listed but is not
    // reported as a board arriving.
    QJsonObject boardEntry(const QString &port, int vendorId = kvo::usb::BOARD_VENDOR_ID) const;
    // Replaces any file of that name in the registry with a symbolic link to the target, and
    // returns the link's path, or an empty string when linking fails.
    QString linkTo(const QString &target, const QString &name);

    // Both are created anew in init and dropped in cleanup, so no entry or link outlives its test.
    std::unique_ptr<QTemporaryDir> m_registry;
    std::unique_ptr<PtyEnd> m_pty;
};

namespace {

// A device-change message as the system hands it over: the message record and the port record
// it points to.
struct PortMessage
{
    // lParam points into record, so record must not be resized after construction and must live as
    // long as message is used.
    SerialPortConnectionMonitor::NativeMessage message{};
    std::vector<char> record;

    PortMessage(uint32_t messageId, uintptr_t event, uint32_t deviceType, const QString &portName)
    {
        const std::u16string name = portName.toStdU16String();
        // Header plus the UTF-16 name and one zero code unit; for "COM7" that is the header plus
        // 10 bytes. resize zero-fills, so the terminator is already in place.
        record.resize(sizeof(SerialPortConnectionMonitor::BroadcastHeader) + (name.size() + 1) * 2, 0);
        // The header's first field carries the whole record's size, the second the device type
        // under test.
        SerialPortConnectionMonitor::BroadcastHeader header{static_cast<uint32_t>(record.size()), deviceType,
                                                            0};
        std::memcpy(record.data(), &header, sizeof header);
        std::memcpy(record.data() + sizeof header, name.data(), name.size() * 2);
        message.message = messageId;
        message.wParam = event;
        // The message carries only the record's address, as the system's message does.
        message.lParam = reinterpret_cast<intptr_t>(record.data());
    }
};

// The event-type name under which the monitor looks for device-change messages;
// parseDeviceChange_data shows that any other name yields no change.
const QByteArray WINDOWS_EVENT = QByteArrayLiteral("windows_generic_MSG");

// The monitor scans on pool threads, where the system's port listing reads the environment with
// no lock: the variable changes only while no scan runs (none starts meanwhile: the scans are
// started from this thread's event loop).
void setRegistryVariable(const QString &dir)
{
    // Waits out any scan already on the pool before the environment changes under it.
    QThreadPool::globalInstance()->waitForDone();
    if (dir.isEmpty())
        qunsetenv(kvo::usb::REGISTRY_ENV);
    else
        qputenv(kvo::usb::REGISTRY_ENV, QFile::encodeName(dir));
}

// Matches on portName only, not on the system location.
bool lists(const QList<SerialPortEntry> &ports, const QString &portName)
{
    return std::any_of(ports.begin(), ports.end(),
                       [&](const SerialPortEntry &entry) { return entry.portName == portName; });
}

} // namespace

void tst_SerialPortConnectionMonitor::init()
{
    m_registry = std::make_unique<QTemporaryDir>();
    QVERIFY(m_registry->isValid());
    m_pty = std::make_unique<PtyEnd>();
    QVERIFY(m_pty->isValid());
    // Every test starts with the variable set and an empty registry; tests that need it unset
    // clear it themselves.
    setRegistryVariable(m_registry->path());
}

void tst_SerialPortConnectionMonitor::cleanup()
{
    // Cleared before the directory goes, so no later scan reads a removed path.
    setRegistryVariable({});
    m_pty.reset();
    m_registry.reset();
}

void tst_SerialPortConnectionMonitor::writeEntry(const QString &name, const QJsonObject &entry)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a scan running on the pool
    // never reads half an entry.
    QSaveFile file(m_registry->filePath(name + QLatin1String(kvo::usb::ENTRY_SUFFIX)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(entry).toJson());
    QVERIFY(file.commit());
}

QJsonObject tst_SerialPortConnectionMonitor::boardEntry(const QString &port, int vendorId) const
{
    return QJsonObject{
        {QLatin1String(kvo::usb::ENTRY_PORT), port},
        {QLatin1String(kvo::usb::ENTRY_VENDOR_ID), vendorId},
        {QLatin1String(kvo::usb::ENTRY_PRODUCT_ID), kvo::usb::BOARD_PRODUCT_ID},
        {QLatin1String(kvo::usb::ENTRY_SERIAL_NUMBER), QStringLiteral("000123")},
        {QLatin1String(kvo::usb::ENTRY_DESCRIPTION), QStringLiteral("Virtual evaluation board")}};
}

QString tst_SerialPortConnectionMonitor::linkTo(const QString &target, const QString &name)
{
    const QString link = m_registry->filePath(name);
    QFile::remove(link);
    return QFile::link(target, link) ? link : QString();
}

void tst_SerialPortConnectionMonitor::registryIgnoredWithoutItsVariable()
{
    const QString port = linkTo(m_pty->slavePath(), QStringLiteral("vb0.tty"));
    writeEntry(QStringLiteral("vb0"), boardEntry(port));
    // The same entry is listed with the variable set and absent once it is cleared, both from the
    // full list and from findPort.
    QVERIFY(lists(SerialPortEnumerator::availablePorts(), port));
    setRegistryVariable({});
    QVERIFY(!lists(SerialPortEnumerator::availablePorts(), port));
    QVERIFY(!SerialPortEnumerator::findPort(port));
}

void tst_SerialPortConnectionMonitor::registryEntryListed()
{
    const QString port = linkTo(m_pty->slavePath(), QStringLiteral("vb0.tty"));
    writeEntry(QStringLiteral("vb0"), boardEntry(port));
    const std::optional<SerialPortEntry> entry = SerialPortEnumerator::findPort(port);
    QVERIFY(entry);
    // The entry reports the pty the link resolves to, while portName stays the link's path.
    QCOMPARE(entry->systemLocation, m_pty->slavePath());
    QCOMPARE(entry->vendorId, std::optional<uint16_t>(kvo::usb::BOARD_VENDOR_ID));
    QCOMPARE(entry->productId, std::optional<uint16_t>(kvo::usb::BOARD_PRODUCT_ID));
    QCOMPARE(entry->serialNumber, QStringLiteral("000123"));
    QCOMPARE(entry->description, QStringLiteral("Virtual evaluation board"));
    QVERIFY(entry->isVirtual);
    QVERIFY(entry->isBoard());
}

void tst_SerialPortConnectionMonitor::badEntriesRejected_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("port is a regular file") << "file";
    QTest::newRow("port is another character device") << "devnull";
    QTest::newRow("port is the pty multiplexer") << "ptmx";
    QTest::newRow("port does not exist") << "missing";
    QTest::newRow("relative port path") << "relative";
    QTest::newRow("not JSON") << "garbage";
    QTest::newRow("no port member") << "noport";
}

void tst_SerialPortConnectionMonitor::badEntriesRejected()
{
    QFETCH(QString, kind);
    QString port;
    // Builds the port path each kind puts in an otherwise good entry; "garbage" and "noport" leave
    // it empty because they never use it.
    if (kind == QLatin1String("file")) {
        QFile file(m_registry->filePath(QStringLiteral("plain")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        port = linkTo(file.fileName(), QStringLiteral("vb0.tty"));
    } else if (kind == QLatin1String("devnull")) {
        port = linkTo(QStringLiteral("/dev/null"), QStringLiteral("vb0.tty"));
    } else if (kind == QLatin1String("ptmx")) {
        // A character device, but the multiplexer rather than a terminal.
        port = QStringLiteral("/dev/pts/ptmx");
    } else if (kind == QLatin1String("missing")) {
        port = m_registry->filePath(QStringLiteral("gone.tty"));
    } else if (kind == QLatin1String("relative")) {
        // Points at a good link: only the relative form of the path makes this entry bad.
        port = QDir::current().relativeFilePath(linkTo(m_pty->slavePath(), QStringLiteral("vb0.tty")));
    }
    if (kind == QLatin1String("garbage")) {
        QFile file(m_registry->filePath(QStringLiteral("vb0.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // JSON cut off after its first key.
        file.write("{\"port\": ");
    } else if (kind == QLatin1String("noport")) {
        QJsonObject entry = boardEntry(QString());
        entry.remove(QLatin1String(kvo::usb::ENTRY_PORT));
        writeEntry(QStringLiteral("vb0"), entry);
    } else {
        QVERIFY(!port.isEmpty());
        writeEntry(QStringLiteral("vb0"), boardEntry(port));
    }
    // Asked of the directory itself, so the variable plays no part here.
    QVERIFY(SerialPortEnumerator::registryPorts(m_registry->path()).isEmpty());

    // A good entry beside the bad one still counts.
    const QString good = linkTo(m_pty->slavePath(), QStringLiteral("good.tty"));
    writeEntry(QStringLiteral("good"), boardEntry(good));
    const QList<SerialPortEntry> ports = SerialPortEnumerator::registryPorts(m_registry->path());
    QCOMPARE(ports.size(), 1);
    QCOMPARE(ports.first().portName, good);
}

void tst_SerialPortConnectionMonitor::openRegistryIgnored()
{
    const QString port = linkTo(m_pty->slavePath(), QStringLiteral("vb0.tty"));
    writeEntry(QStringLiteral("vb0"), boardEntry(port));
    QCOMPARE(SerialPortEnumerator::registryPorts(m_registry->path()).size(), 1);
    // Opens the directory to every user; registryPorts must then refuse it and warn, and
    // ignoreMessage both silences that warning and fails the test if it never comes.
    QVERIFY(QFile::setPermissions(m_registry->path(), QFile::permissions(m_registry->path()) |
                                                          QFileDevice::WriteOther | QFileDevice::ReadOther |
                                                          QFileDevice::ExeOther));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Ignoring the virtual-board registry")));
    QVERIFY(SerialPortEnumerator::registryPorts(m_registry->path()).isEmpty());
}

void tst_SerialPortConnectionMonitor::presenceAsTheListSays_data()
{
    QTest::addColumn<QString>("name");     // "<board>": the port of a board in the registry
    QTest::addColumn<QString>("registry"); // what the registry holds: "board", "adapter", "bad" or ""
    QTest::addColumn<bool>("variable");    // the registry's variable set
    // Every tty device of this machine, listed or not: serial ports, consoles, the pty multiplexer.
    const QStringList devices = QDir(QStringLiteral("/sys/class/tty"))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &device : devices)
        QTest::addRow("system %s", qPrintable(device)) << device << "" << true;
    for (const SerialPortEntry &port : SerialPortEnumerator::availablePorts()) {
        if (!port.isVirtual) {
            // Non-virtual listed ports are also asked for by device node and in upper case, forms
            // the lookup must answer just as the list does.
            QTest::addRow("listed %s by its node", qPrintable(port.portName))
                << port.systemLocation << "" << true;
            QTest::addRow("listed %s in other case", qPrintable(port.portName))
                << port.portName.toUpper() << "" << true;
        }
    }
    QTest::newRow("board") << "<board>"
                           << "board" << true;
    QTest::newRow("other adapter") << "<board>"
                                   << "adapter" << true;
    QTest::newRow("entry refused") << "<board>"
                                   << "bad" << true;
    QTest::newRow("board without the variable") << "<board>"
                                                << "board" << false;
    QTest::newRow("no entry") << "<board>"
                              << "" << true;
    // A pty named directly rather than through a registry link.
    QTest::newRow("a pty by its own path") << "/dev/pts/0"
                                           << "board" << true;
    QTest::newRow("no such device") << "ttyUSB97"
                                    << "" << true;
    // A name that climbs out of the tty class directory.
    QTest::newRow("a path out of the class") << "../tty/ttyS0"
                                             << "" << true;
    QTest::newRow("empty") << ""
                           << "" << true;
}

// The look-up of one port says what the list says, without taking the list.
void tst_SerialPortConnectionMonitor::presenceAsTheListSays()
{
    QFETCH(QString, name);
    QFETCH(QString, registry);
    QFETCH(bool, variable);
    const QString board = linkTo(m_pty->slavePath(), QStringLiteral("vb0.tty"));
    // The "<board>" placeholder becomes the link made in this test.
    if (name == "<board>")
        name = board;
    if (registry == "board")
        writeEntry(QStringLiteral("vb0"), boardEntry(board));
    else if (registry == "adapter")
        writeEntry(QStringLiteral("vb0"), boardEntry(board, 0x0403));
    else if (registry == "bad")
        writeEntry(QStringLiteral("vb0"),
                   boardEntry(linkTo(QStringLiteral("/dev/null"), QStringLiteral("vb1.tty"))));
    // Cleared after the entry is written, so the entry exists but must not be read.
    if (!variable)
        setRegistryVariable({});

    // The rows do not fix the answer; isPresent and present must merely agree with findPort.
    const bool listed = SerialPortEnumerator::findPort(name).has_value();
    QCOMPARE(SerialPortEnumerator::isPresent(name), listed);
    // Among others, each answered for itself.
    const QStringList names{QStringLiteral("ttyUSB97"), name, board};
    // present answers one bool per name in order, so the known-absent ttyUSB97 keeps its false
    // whatever its neighbours are.
    QCOMPARE(SerialPortEnumerator::present(names),
             (QList<bool>{false, listed, SerialPortEnumerator::findPort(board).has_value()}));
    // Only the "board" row is required to be listed; the others only have to agree.
    if (QTest::currentDataTag() == QByteArray("board"))
        QVERIFY(listed);
}

void tst_SerialPortConnectionMonitor::scanReportsBoardArrivalAndAnyRemoval()
{
    SerialPortConnectionMonitor monitor;
    QSignalSpy arrived(&monitor, &SerialPortConnectionMonitor::onConnection);
    QSignalSpy removed(&monitor, &SerialPortConnectionMonitor::onDisconnection);
    PtyEnd otherPty;
    const QString board = linkTo(m_pty->slavePath(), QStringLiteral("board.tty"));
    const QString adapter = linkTo(otherPty.slavePath(), QStringLiteral("adapter.tty"));
    writeEntry(QStringLiteral("board"), boardEntry(board));
    writeEntry(QStringLiteral("adapter"), boardEntry(adapter, 0x0403));

    // Scans synchronously, so the spies are filled when it returns: the board arrives, and the
    // adapter entry, listed but not a board, is not reported.
    monitor.scanPorts();
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(arrived.first().first().toString(), board);
    QCOMPARE(removed.size(), 0);
    monitor.scanPorts();
    QCOMPARE(arrived.size(), 1); // no change, no report

    QVERIFY(QFile::remove(m_registry->filePath(QStringLiteral("board.json"))));
    QVERIFY(QFile::remove(m_registry->filePath(QStringLiteral("adapter.json"))));
    // Removal is reported for both, adapter included: any listed port that goes is reported.
    monitor.scanPorts();
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(removed.size(), 2);
    // The two removals may come in either order, so they are sorted before comparing.
    QStringList names{removed.at(0).first().toString(), removed.at(1).first().toString()};
    names.sort();
    QCOMPARE(names, QStringList({adapter, board}));
}

void tst_SerialPortConnectionMonitor::virtualBoardComesAndGoes()
{
    SerialPortConnectionMonitor monitor;
    // Scans every 100 ms; the 5000 ms waits below leave room for many scans on a busy machine.
    monitor.setScanInterval(std::chrono::milliseconds(100));
    QSignalSpy arrived(&monitor, &SerialPortConnectionMonitor::onConnection);
    QSignalSpy removed(&monitor, &SerialPortConnectionMonitor::onDisconnection);
    kvo::vboard::BoardOptions options;
    options.name = "monitored";
    // The virtual board writes its own entry into the test's registry when plugged and takes it
    // away when unplugged.
    options.registryDir = m_registry->path().toStdString();
    options.serialNumber = "000042";
    kvo::vboard::VirtualBoard board(options);
    QVERIFY(board.plug());
    const QString port = QString::fromStdString(board.portPath());

    QVERIFY(arrived.wait(5000));
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(arrived.first().first().toString(), port);
    const std::optional<SerialPortEntry> entry = SerialPortEnumerator::findPort(port);
    QVERIFY(entry);
    QVERIFY(entry->isBoard());
    QVERIFY(entry->isVirtual);
    QCOMPARE(entry->serialNumber, QStringLiteral("000042"));
    QVERIFY(monitor.isSerialPortValidAndAvailable(port));

    board.unplug();
    QVERIFY(removed.wait(5000));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().first().toString(), port);
    QVERIFY(!SerialPortEnumerator::findPort(port));
    QCOMPARE(arrived.size(), 1);

    // Without its variable the registry is not looked at.
    setRegistryVariable({});
    QVERIFY(board.plug());
    QTest::qWait(300);
    QCOMPARE(arrived.size(), 1);
    QVERIFY(!SerialPortEnumerator::findPort(port));
}

// The periodic list is taken on the pool. A monitor deleted while a list is being taken, one that
// differs from its own, must not be touched when the list is done (the address sanitizer watches).
void tst_SerialPortConnectionMonitor::monitorGoesWhileListing()
{
    const QString board = linkTo(m_pty->slavePath(), QStringLiteral("board.tty"));
    const QString entry =
        m_registry->filePath(QStringLiteral("board") + QLatin1String(kvo::usb::ENTRY_SUFFIX));
    // Twenty rounds, each creating a monitor that scans every millisecond and deleting it 3 ms
    // later, so a list is likely in progress. Toggling the entry makes each list differ from what
    // the monitor last saw, so a finished list would want to report.
    for (int round = 0; round < 20; ++round) {
        auto monitor = std::make_unique<SerialPortConnectionMonitor>();
        monitor->setScanInterval(std::chrono::milliseconds(1));
        writeEntry(QStringLiteral("board"), boardEntry(board));
        QTest::qWait(3);
        monitor.reset();
        QVERIFY(QFile::remove(entry));
    }
    // Waits for the pool's lists to finish and delivers what they posted, so any late delivery to
    // a deleted monitor happens inside this test.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    QCoreApplication::sendPostedEvents();
}

void tst_SerialPortConnectionMonitor::parseDeviceChange_data()
{
    QTest::addColumn<QByteArray>("eventType");
    QTest::addColumn<uint>("messageId");
    QTest::addColumn<uint>("event");
    QTest::addColumn<uint>("deviceType");
    QTest::addColumn<std::optional<DeviceChange>>("expected");
    // Only the two rows named as port arrival and removal yield a change; each other row changes
    // one thing from those two (message id, event, device type or event-type name) and yields
    // none.
    const std::optional<DeviceChange> none;
    QTest::newRow("port arrival") << WINDOWS_EVENT << 0x0219u << 0x8000u << 3u
                                  << std::optional(
                                         DeviceChange{DeviceChange::Kind::Arrival, QStringLiteral("COM7")});
    QTest::newRow("port removal") << WINDOWS_EVENT << 0x0219u << 0x8004u << 3u
                                  << std::optional(
                                         DeviceChange{DeviceChange::Kind::Removal, QStringLiteral("COM7")});
    QTest::newRow("volume arrival") << WINDOWS_EVENT << 0x0219u << 0x8000u << 2u << none;
    QTest::newRow("device interface removal") << WINDOWS_EVENT << 0x0219u << 0x8004u << 5u << none;
    QTest::newRow("query remove") << WINDOWS_EVENT << 0x0219u << 0x8001u << 3u << none;
    QTest::newRow("remove pending") << WINDOWS_EVENT << 0x0219u << 0x8003u << 3u << none;
    QTest::newRow("other message") << WINDOWS_EVENT << 0x0010u << 0x8000u << 3u << none;
    QTest::newRow("other event type")
        << QByteArrayLiteral("xcb_generic_event_t") << 0x0219u << 0x8000u << 3u << none;
}

void tst_SerialPortConnectionMonitor::parseDeviceChange()
{
    QFETCH(QByteArray, eventType);
    QFETCH(uint, messageId);
    QFETCH(uint, event);
    QFETCH(uint, deviceType);
    QFETCH(std::optional<DeviceChange>, expected);
    PortMessage message(messageId, event, deviceType, QStringLiteral("COM7"));
    QCOMPARE(SerialPortConnectionMonitor::parseDeviceChange(eventType, &message.message), expected);

    // Without a record to point to, no change is reported, whatever the message's other fields
    // say.
    message.message.lParam = 0;
    QCOMPARE(SerialPortConnectionMonitor::parseDeviceChange(eventType, &message.message), std::nullopt);
}

void tst_SerialPortConnectionMonitor::nativeMessageChecksArrivingPort()
{
    SerialPortConnectionMonitor monitor;
    QSignalSpy arrived(&monitor, &SerialPortConnectionMonitor::onConnection);
    QSignalSpy removed(&monitor, &SerialPortConnectionMonitor::onDisconnection);
    const QString board = linkTo(m_pty->slavePath(), QStringLiteral("board.tty"));
    // A sentinel: each message below is passed on, the filter returning false, and the result is
    // checked unchanged at the end.
    qintptr result = 42;

    // Announced before the port list shows it: no report.
    PortMessage early(0x0219, 0x8000, 3, board);
    // An arrival announced for a port the list does not yet show brings no report.
    QVERIFY(!monitor.nativeEventFilter(WINDOWS_EVENT, &early.message, &result));
    QCOMPARE(arrived.size(), 0);

    writeEntry(QStringLiteral("board"), boardEntry(board));
    QVERIFY(monitor.isSerialPortValidAndAvailable(board));
    // The same message once the registry lists the board as a board is reported.
    QVERIFY(!monitor.nativeEventFilter(WINDOWS_EVENT, &early.message, &result));
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(arrived.first().first().toString(), board);

    // Now listed as another adapter, the port fails the check, and its arrival is again not
    // reported.
    writeEntry(QStringLiteral("board"), boardEntry(board, 0x0403));
    QVERIFY(!monitor.isSerialPortValidAndAvailable(board));
    QVERIFY(!monitor.nativeEventFilter(WINDOWS_EVENT, &early.message, &result));
    QCOMPARE(arrived.size(), 1);

    // A removal is reported for a name that was never listed; removals are not checked against the
    // list.
    PortMessage gone(0x0219, 0x8004, 3, QStringLiteral("COM9"));
    QVERIFY(!monitor.nativeEventFilter(WINDOWS_EVENT, &gone.message, &result));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().first().toString(), QStringLiteral("COM9"));
    QCOMPARE(result, 42);
}

QTEST_GUILESS_MAIN(tst_SerialPortConnectionMonitor)
#include "tst_SerialPortConnectionMonitor.moc"

/*
 * Drives a board over a serial link. It finds boards on the machine's serial ports, reads their
 * firmware version and information records, flashes MCU firmware through the boot loader and
 * combines these steps into device initialisation. Helpers in the anonymous namespace parse reply
 * bodies, which hold NUL-padded text fields in one of two information layouts. Other helpers poll
 * the port list while a restarting board drops off the bus and comes back. An upgrade runs in
 * order: boot mode, reconnect, boot-loader and device-type check, erase, block writes with a
 * chained CRC, terminate with that CRC, reconnect. m_hipComm is the state every member shares, and
 * reconnectAfterRestart replaces it.
 */
#include "hip/HipFirmware.h"

#include "hip/CommException.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "hip/SRecordReader.h"
#include "hip/SerialPortEnumerator.h"
#include "hip/fwbundle.h"
#include "hip/logging.h"
#include "model/version.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kvo::hip {

namespace {

using namespace std::chrono_literals;

// Returned by readIdent for an empty reply, a reply to some other command or a link exception, and
// used by initHipDevice when there is no connection.
const QString UNKNOWN_IDENT = QStringLiteral("<unknown>");

const std::vector<uint8_t> BOOT_ERASE_FIRMWARE{0x80, 0x00};
// Only the command byte: doFWUpgrade appends a zero byte and the two CRC bytes before sending it.
constexpr uint8_t BOOT_TERMINATE = 0x82;
constexpr std::chrono::milliseconds BOOT_ERASE_TIMEOUT{1000};
constexpr std::chrono::milliseconds BOOT_TERMINATE_TIMEOUT{100};

// Identification bytes of the version reply.
constexpr uint8_t FW_DEVELOPMENT = 0;
// readFWVersion maps 1 and 3 to DeviceType::Reader and treats 3 and 4 as boot mode; every other
// non-zero value is read as a listener.
constexpr uint8_t FW_READER = 1;
constexpr uint8_t BOOT_READER = 3;
constexpr uint8_t BOOT_LISTENER = 4;

// Information reply: common head, then one of two fixed layouts chosen by the body's length.
constexpr size_t INFO_SHORT_SIZE = 131;
// The short layout ends with the 8-byte design step at 123, and 123 + 8 = 131; the extended one
// ends with it at 171, and 171 + 8 = 179. A body of 131 to 178 bytes is parsed with the short
// layout.
constexpr size_t INFO_EXTENDED_SIZE = 179;

// After a restart the board first has to drop off the bus, then come back.
constexpr int PORT_DROP_CHECKS = 100;
// The drop check waits at most 100 × 10 ms, about one second, for the old port to vanish.
constexpr std::chrono::milliseconds PORT_DROP_PAUSE{10};
constexpr int PORT_WAIT_ROUNDS = 10;
// The return wait lasts 10 × 1 s = 10 s in all, with the port list checked every 50 ms.
constexpr std::chrono::milliseconds PORT_WAIT_ROUND{1000};
constexpr std::chrono::milliseconds PORT_WAIT_STEP{
    50}; // a returning port is taken without waiting out the round

// Chips each kind of board may carry: silicon name and design step.
std::vector<std::pair<QString, QString>> acceptedChips(DeviceType type)
{
    // initHipDevice needs an exact match of name and design step. None and Bootloader get an empty
    // list, so no chip would pass for them.
    switch (type) {
    case DeviceType::Reader:
        return {{QStringLiteral("KVO711K"), QStringLiteral("AA")},
                {QStringLiteral("KVO716K"), QStringLiteral("AA")},
                {QStringLiteral("KVO731K"), QStringLiteral("AA")},
                {QStringLiteral("KVO741K"), QStringLiteral("AA")}};
    case DeviceType::Poller230:
        return {{version::TARSOLA_POLLER_SILICON410_NAME, QStringLiteral("AA")}};
    case DeviceType::Poller240:
        return {{version::TARSOLA_POLLER_SILICON420_NAME, QStringLiteral("AA")}};
    case DeviceType::Listener:
        return {{version::TARSOLA_LISTENER_SILICON_NAME, QStringLiteral("BA")}};
    case DeviceType::None:
    case DeviceType::Bootloader:
        break;
    }
    return {};
}

// The four kinds that detectDevice and initHipDevice accept; None and Bootloader are refused
// before any port is touched.
bool isBoardKind(DeviceType type)
{
    return type == DeviceType::Reader || type == DeviceType::Poller230 || type == DeviceType::Poller240 ||
           type == DeviceType::Listener;
}

QString hexText(uint32_t value, int width)
{
    // Zero-padded and upper-cased: hexText(0x10000, 8) gives "00010000".
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

bool portValid(const SerialPortEntry &port, const QString &excludedPort)
{
    // The excluded port is skipped even when it is a board.
    return port.portName != excludedPort && port.isBoard();
}

bool portAvailable(const QString &portName)
{
    // The ports are listed afresh on every call, so each polling step pays for a full enumeration.
    const QList<SerialPortEntry> ports = SerialPortEnumerator::availablePorts();
    return std::any_of(ports.begin(), ports.end(), [&portName](const SerialPortEntry &port) {
        return port.portName == portName && portValid(port, QString());
    });
}

// Up to ten rounds of one second; a port that comes back within a round is taken at once. The
// whole wait has one deadline: listing the ports takes time of its own, more on a busy machine,
// and must not lengthen every round.
void waitForPort(const QString &portName)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + PORT_WAIT_ROUNDS * PORT_WAIT_ROUND;
    int roundsBegun = 0;
    while (!portAvailable(portName)) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return;
        // Logs at most once per started second. At t = 0 roundsBegun goes from 0 to 1, and the
        // next line waits until t ≥ 1 s.
        if (now >= start + roundsBegun * PORT_WAIT_ROUND) {
            qCDebug(lcHip) << "Waiting for serial port popping up...";
            ++roundsBegun;
        }
        // Never sleeps past the deadline: with 30 ms left it sleeps 30 ms, not 50. The loop then
        // checks the port once more before returning.
        std::this_thread::sleep_for(std::min<Clock::duration>(PORT_WAIT_STEP, deadline - now));
    }
}

// A fixed-width, NUL-padded text field of a reply body, cut at the first NUL or the body's end.
QString textField(const std::vector<uint8_t> &body, size_t offset, size_t size)
{
    // An offset at or past the end gives an empty text instead of reading out of range.
    if (offset >= body.size())
        return {};
    const uint8_t *begin = body.data() + offset;
    // The search is capped by the bytes that remain, so readIdent can pass body.size() as the
    // width and still stop at the body's end.
    const uint8_t *end = std::find(begin, begin + std::min(size, body.size() - offset), uint8_t{0});
    return QString::fromUtf8(reinterpret_cast<const char *>(begin), static_cast<qsizetype>(end - begin));
}

// One information request, parsed into data. False, with data unchanged, without a usable reply.
bool readBoard(BoardData &data, HipComm &comm, BoardType board)
{
    std::vector<uint8_t> command = GET_INFORMATION;
    // The appended board byte selects which board of the stack answers.
    command.push_back(static_cast<uint8_t>(board));
    const std::vector<uint8_t> body =
        comm.hipCommand(command, static_cast<int>(BOARD_QUERY_TIMEOUT.count()), false);
    // body[0] must echo the request's command byte, so a reply to some other command is ignored.
    if (body.size() < INFO_SHORT_SIZE || body[0] != GET_INFORMATION[0])
        return false;

    // A non-zero status still fills the fields below, but readBoardData then drops the record.
    data.dataAvailable = body[2] == 0;
    if (body.size() >= INFO_EXTENDED_SIZE) {
        // Only the extended layout carries the 16-byte type name at 3 and the antenna name at 123.
        // With the short layout, boardTypeName and antennaName keep whatever data held before.
        data.boardType = board;
        data.boardTypeName = textField(body, 3, 16);
        data.manufacturer = textField(body, 19, 32);
        data.date = textField(body, 51, 8);
        data.boardID = textField(body, 59, 8);
        data.boardName = textField(body, 67, 24);
        data.appUrl = textField(body, 91, 24);
        data.boardVersion = textField(body, 115, 8);
        data.antennaName = textField(body, 123, 32);
        data.siliconName = textField(body, 155, 16);
        data.siliconDesignStep = textField(body, 171, 8);
    } else {
        data.boardType = BoardType::Legacy;
        data.manufacturer = textField(body, 3, 32);
        data.date = textField(body, 35, 8);
        data.boardID = textField(body, 43, 8);
        data.boardName = textField(body, 51, 24);
        data.appUrl = textField(body, 75, 24);
        data.boardVersion = textField(body, 99, 8);
        data.siliconName = textField(body, 107, 16);
        data.siliconDesignStep = textField(body, 123, 8);
    }

    qCDebug(lcHip) << "boardData.dataAvailable" << (data.dataAvailable ? "true" : "false");
    qCDebug(lcHip) << "boardData.boardType" << boardTypeIds.at(data.boardType) << data.boardTypeName;
    qCDebug(lcHip) << "boardData.manufacturer" << data.manufacturer;
    qCDebug(lcHip) << "boardData.date" << data.date;
    qCDebug(lcHip) << "boardData.boardID" << data.boardID;
    qCDebug(lcHip) << "boardData.boardName" << data.boardName;
    qCDebug(lcHip) << "boardData.appUrl" << data.appUrl;
    qCDebug(lcHip) << "boardData.boardVersion" << data.boardVersion;
    qCDebug(lcHip) << "boardData.siliconName" << data.siliconName;
    qCDebug(lcHip) << "boardData.antennaName" << data.antennaName;
    qCDebug(lcHip) << "boardData.siliconDesignStep" << data.siliconDesignStep;
    return true;
}

// A boot-loader step succeeded only when its reply carries status 0: a short acknowledgement
// {id, FF, 00} or a full reply with code 0.
bool bootStepSucceeded(const std::vector<uint8_t> &reply)
{
    // For the 3-byte acknowledgement only byte 2 is checked. Replies of 0, 1, 2 or 4 bytes all
    // fail.
    if (reply.size() == 3)
        return reply[2] == 0x00;
    return reply.size() > 4 && commandSucceeded(reply, nullptr);
}

} // namespace

FirmwareImage HipFirmware::getFWImage(const QString &path, uint32_t firstAddress, uint32_t endAddress)
{
    return SRecordReader::readFile(path, firstAddress, endAddress);
}

// ---- connection and queries -------------------------------------------------------------------

HipFirmware::HipFirmware(std::unique_ptr<HipComm> hipComm)
    : m_hipComm(std::move(hipComm))
{
    initFwBundle();
}

// Defined here rather than in the header, so unique_ptr<HipComm> is destroyed where HipComm is a
// complete type.
HipFirmware::~HipFirmware() = default;

// A Qt resource path (":/"), looked up in the application's resources rather than on disk.
const QString HipFirmware::FW_IMAGE_PATH = QStringLiteral(":/data/quorvane.srec");

QString readIdent(HipComm &comm, BoardType board)
{
    try {
        std::vector<uint8_t> command = GET_IDENT;
        command.push_back(static_cast<uint8_t>(board));
        const std::vector<uint8_t> body =
            comm.hipCommand(command, static_cast<int>(BOARD_QUERY_TIMEOUT.count()), false);
        // A reply that does not start with the request's command byte counts as no reply.
        if (body.empty() || body[0] != GET_IDENT[0])
            return UNKNOWN_IDENT;
        // The text starts after the command byte and byte 1, and is cut at the first NUL.
        return textField(body, 2, body.size());
    } catch (const CommException &e) {
        qCWarning(lcHip).noquote() << QString::fromStdString(e.what());
        return UNKNOWN_IDENT;
    }
}

bool HipFirmware::switchMode(Mode mode)
{
    if (!m_hipComm)
        return false;
    try {
        const std::vector<uint8_t> reply = m_hipComm->hipCommand(
            MODE_MAP.at(mode).first, static_cast<int>(BOARD_QUERY_TIMEOUT.count()), true);
        // Any non-empty reply counts as success; its status bytes are not inspected here.
        return !reply.empty();
    } catch (const CommException &e) {
        qCWarning(lcHip).noquote() << QString::fromStdString(e.what());
        return false;
    }
}

QString HipFirmware::readFWVersion(bool &bootMode, DeviceType &deviceType)
{
    if (!m_hipComm)
        return {};
    try {
        const std::vector<uint8_t> body =
            m_hipComm->hipCommand(GET_FWVERSION, static_cast<int>(BOARD_QUERY_TIMEOUT.count()), false);
        // Bytes 3 to 6 are needed: the identification and the three version parts. A shorter body
        // returns empty and leaves both outputs untouched.
        if (body.size() < 7)
            return {};
        const uint8_t identification = body[3];
        qCDebug(lcHip) << "Device ident" << identification;
        if (identification == FW_DEVELOPMENT) {
            deviceType = DeviceType::None;
            bootMode = false;
            return DEVEL_FW_VERSION;
        }
        bootMode = identification == BOOT_READER || identification == BOOT_LISTENER;
        deviceType = identification == FW_READER || identification == BOOT_READER ? DeviceType::Reader
                                                                                  : DeviceType::Listener;
        // Each byte is printed in decimal: bytes 1, 2, 12 give "1.2.12".
        return QStringLiteral("%1.%2.%3").arg(body[4]).arg(body[5]).arg(body[6]);
    } catch (const CommException &e) {
        qCWarning(lcHip).noquote() << "readFWVersion:"
                                   << m_hipComm->portName() + QStringLiteral(": ") +
                                          QString::fromStdString(e.what());
        return {};
    }
}

QString HipFirmware::readFWVersion(bool &bootMode)
{
    // The device type is read and discarded.
    DeviceType ignored = DeviceType::None;
    return readFWVersion(bootMode, ignored);
}

bool HipFirmware::readBoardData(std::vector<BoardData> &boards)
{
    if (!m_hipComm)
        return false;
    try {
        BoardData mcu;
        // A failed read and a record marked unavailable are treated alike: the IC board is asked
        // next.
        const bool mcuRead = readBoard(mcu, *m_hipComm, BoardType::MCU);
        if (mcuRead && mcu.dataAvailable) {
            boards.push_back(mcu);
            // An MCU board that reports its own type but no chip has the chip board stacked on it.
            if (mcu.boardType == BoardType::Legacy || !mcu.siliconName.isEmpty())
                return true;
        }
        BoardData ic;
        if (readBoard(ic, *m_hipComm, BoardType::IC) && ic.dataAvailable)
            boards.push_back(ic);
        // If the IC query throws, boards keeps the MCU record already appended, yet the method
        // returns false.
        return !boards.empty();
    } catch (const CommException &e) {
        qCWarning(lcHip).noquote() << "readBoardData:"
                                   << m_hipComm->portName() + QStringLiteral(": ") +
                                          QString::fromStdString(e.what());
        return false;
    }
}

bool HipFirmware::detectDevice(std::vector<ConnectedBoardPortInfo> &boards, DeviceType type,
                               const QString &excludedPort)
{
    if (!isBoardKind(type))
        return false;
    const QStringList idents = getIdent(type);
    // Both identification lists are fetched once, before the scan.
    const QStringList bootIdents = getIdent(DeviceType::Bootloader);
    std::vector<ConnectedBoardPortInfo> found;

    const QList<SerialPortEntry> ports = SerialPortEnumerator::availablePorts();
    for (const SerialPortEntry &port : ports) {
        if (!portValid(port, excludedPort))
            continue;
        QString ident;
        try {
            // This probing connection lives only inside the try block, so it is closed before the
            // HipFirmware objects below reopen the same port. If opening or querying throws, ident
            // stays unassigned.
            HipComm comm(port.portName);
            ident = readIdent(comm, BoardType::MCU);
        } catch (const CommException &e) {
            qCWarning(lcHip).noquote()
                << port.portName + QStringLiteral(": ") + QString::fromStdString(e.what());
        }

        QString serialNumber = port.serialNumber;
        if (idents.contains(ident)) {
            // Counts the leading '0' characters: "000A12" loses three and becomes "A12".
            const qsizetype zeros = std::find_if(serialNumber.cbegin(), serialNumber.cend(),
                                                 [](QChar c) { return c != QLatin1Char('0'); }) -
                                    serialNumber.cbegin();
            // Stripped only for boards running firmware; boot-loader entries keep the serial as
            // listed.
            serialNumber.remove(0, zeros);
            // This open is outside any try block, so its CommException leaves detectDevice.
            HipFirmware firmware(std::make_unique<HipComm>(port.portName));
            bool bootMode = false;
            // A failed version query yields an empty version, but the board is still listed.
            const QString version = firmware.readFWVersion(bootMode);
            found.push_back({serialNumber, port.portName, version, ident});
        } else if (bootIdents.contains(ident)) {
            qCDebug(lcHip) << "Bootloader present without valid firmware";
            HipFirmware firmware(std::make_unique<HipComm>(port.portName));
            bool bootMode = false;
            DeviceType bootType = DeviceType::None;
            const QString version = firmware.readFWVersion(bootMode, bootType);
            // A boot loader is listed only when it reports the searched kind. Without a reply
            // bootType stays None, which never equals a board kind.
            if (bootType == type)
                found.push_back({serialNumber, port.portName, version, ident});
        }
        qCDebug(lcHip).noquote() << port.portName << "Identified board" << ident
                                 << "with serial " + serialNumber;
    }
    // The caller's list is replaced only after every port has been tried.
    boards = std::move(found);
    return !boards.empty();
}

// ---- upgrade ------------------------------------------------------------------------------------

bool HipFirmware::reconnectAfterRestart()
{
    const QString portName = m_hipComm->portName();
    // Stops as soon as the port leaves the list or the connection reports closed; after 100 checks
    // it goes on either way.
    for (int check = 0; check < PORT_DROP_CHECKS && m_hipComm->isOpen() && portAvailable(portName); ++check)
        std::this_thread::sleep_for(PORT_DROP_PAUSE);
    // The old connection holds the device and its lock; a port that returns under the same name
    // could not be opened again while it lives.
    m_hipComm.reset();
    waitForPort(portName);
    // waitForPort returns silently at its deadline, so availability is checked once more here.
    if (!portAvailable(portName)) {
        qCDebug(lcHip) << "Serial port" << portName << "did not come back";
        return false;
    }
    // If this constructor throws, m_hipComm stays empty, and the null checks of the query methods
    // then give false or empty.
    m_hipComm = std::make_unique<HipComm>(portName);
    return true;
}

bool HipFirmware::doFWUpgrade(bool bootMode, const FirmwareImage &image, DeviceType imageType)
{
    if (image.empty() || !m_hipComm)
        return false;
    // A board already in its boot loader skips the restart and reconnect.
    if (!bootMode) {
        if (!switchMode(Mode::Boot)) {
            qCDebug(lcHip) << "RESET_BOOT failed";
            return false;
        }
        if (!reconnectAfterRestart())
            return false;
    }
    try {
        DeviceType bootType = DeviceType::None;
        // Only the outputs count. Without a usable reply, bootMode keeps the caller's value and
        // bootType stays None, which fails the type check below unless imageType is None.
        readFWVersion(bootMode, bootType);
        if (!bootMode) {
            qCDebug(lcHip) << "Failed to switch to boot mode";
            return false;
        }
        // A boot loader that does not say it belongs to the image's kind of device never gets it.
        if (bootType != imageType) {
            qCDebug(lcHip) << "Boot loader of device type" << static_cast<int>(bootType)
                           << "does not take a FW image for device type" << static_cast<int>(imageType);
            return false;
        }

        if (!bootStepSucceeded(m_hipComm->hipCommand(BOOT_ERASE_FIRMWARE,
                                                     static_cast<int>(BOOT_ERASE_TIMEOUT.count()), false))) {
            qCDebug(lcHip) << "CMD_CODE_BOOT_ERASE_FIRMWARE failed";
            return false;
        }

        // Starts at 0xFFFF and is chained across each block's data in image order, so it covers
        // the bytes written but not their addresses.
        uint16_t crc = 0xFFFF;
        for (size_t index = 0; index < image.size(); ++index) {
            const auto &[address, data] = image[index];
            // The block's index goes out with its address and data; the first block that fails
            // ends the upgrade, and earlier blocks stay written.
            if (!m_hipComm->writeBlock(index, address, data)) {
                qCDebug(lcHip).noquote()
                    << "FW block" << index << "at 0x" + hexText(address, 8) << "not written";
                return false;
            }
            crc = HipComm::crc16_CCITT(data.data(), data.size(), crc);
        }

        // The CRC goes out high byte first: 0x1234 is sent as 0x12, 0x34.
        const std::vector<uint8_t> terminate{BOOT_TERMINATE, 0x00, static_cast<uint8_t>(crc >> 8),
                                             static_cast<uint8_t>(crc)};
        if (!bootStepSucceeded(
                m_hipComm->hipCommand(terminate, static_cast<int>(BOOT_TERMINATE_TIMEOUT.count()), true))) {
            qCDebug(lcHip) << "CMD_CODE_BOOT_TERMINATE failed";
            return false;
        }
        // Lower-case hex padded with spaces: 0xABC is logged as " abc".
        qCDebug(lcHip).noquote() << QStringLiteral("Reboot after successful FW upgrade... (CRC:0x%1)")
                                        .arg(crc, 4, 16, QLatin1Char(' '));
        // The board restarts after terminate, so the connection must be opened anew before the
        // caller can use it.
        if (!reconnectAfterRestart())
            return false;
    } catch (const CommException &e) {
        qCWarning(lcHip).noquote() << QString::fromStdString(e.what());
        return false;
    }
    qCDebug(lcHip) << "Flashing new FW image succeeded";
    return true;
}

// ---- device initialisation ----------------------------------------------------------------------

std::vector<BoardData> HipFirmware::initHipDevice(Mode mode, DeviceType type,
                                                  const std::function<void(bool &)> &askUpgrade,
                                                  bool debugBuild)
{
    // Without a connection the ident is UNKNOWN_IDENT, and the check below decides.
    const QString ident = m_hipComm ? readIdent(*m_hipComm, BoardType::MCU) : UNKNOWN_IDENT;
    qCDebug(lcHip) << "Identified HIP device:" << ident;
    // The type must be a board kind, and the ident must belong to that kind or to a boot loader.
    if (!isBoardKind(type) ||
        (!getIdent(type).contains(ident) && !getIdent(DeviceType::Bootloader).contains(ident)))
        throw HipCmdException(INCOMPATIBLE_BOARD);

    bool bootMode = false;
    // A board that does not answer the version request keeps the expected type and is offered
    // the upgrade below; a development firmware reports no type at all and may stay.
    DeviceType reportedType = type;
    const QString fwVersion = readFWVersion(bootMode, reportedType);
    // In boot mode the reported type is not compared; bootMode alone sends the board through the
    // upgrade path below.
    if (bootMode)
        qCWarning(lcHip) << "HIP device in boot mode already";
    else if (reportedType != type && fwVersion != DEVEL_FW_VERSION)
        throw HipCmdException(WRONG_DEVICE_TYPE);

    std::vector<BoardData> boards;
    if (readBoardData(boards)) {
        emit boardTypesReported(boards);
        // When the MCU record names a chip, readBoardData has not asked the IC board, so this
        // finds the MCU's chip; otherwise it finds the IC board's.
        const auto chip = std::find_if(boards.begin(), boards.end(),
                                       [](const BoardData &board) { return !board.siliconName.isEmpty(); });
        if (chip == boards.end())
            throw HipCmdException(BOARD_NOT_CONNECTED);
        const auto chips = acceptedChips(type);
        // Name and design step must match as a pair: a Reader carrying KVO711K at step "AB" is
        // refused.
        if (std::find(chips.begin(), chips.end(),
                      std::make_pair(chip->siliconName, chip->siliconDesignStep)) == chips.end())
            throw HipCmdException(UNSUPPORTED_SILICON);
    } else {
        // A board that gives no information records is reported as a Legacy board named "Custom
        // EB" of the expected kind, and its chip goes unchecked.
        BoardData custom;
        custom.boardType = BoardType::Legacy;
        custom.deviceType = type;
        custom.dataAvailable = true;
        custom.boardName = QStringLiteral("Custom EB");
        boards = {custom};
        emit boardTypesReported(boards);
    }

    qCDebug(lcHip).noquote() << "FW version read from device =" << fwVersion
                             << ", FW version expected by application =" << version::QUORVANE_VERSION;
    // A board at "1.2.3" under an application expecting "1.2.4" differs. An application whose
    // expected version is DEVEL_FW_VERSION never differs.
    const bool versionsDiffer =
        version::QUORVANE_VERSION != DEVEL_FW_VERSION && fwVersion != version::QUORVANE_VERSION;
    // Debug builds always take the upgrade path, as do an empty version and boot mode.
    if (debugBuild || fwVersion.isEmpty() || bootMode || versionsDiffer) {
        qCDebug(lcHip) << "Initiate FW upgrade for target FW type" << ident;
        // The image is read before the user is asked, so a missing or damaged file throws here,
        // first.
        const FirmwareImage image = getFWImage(FW_IMAGE_PATH, FW_FIRST_ADDRESS, FW_END_ADDRESS);
        bool upgraded = false;
        // The image is for one kind of device: another kind is neither asked nor sent to its
        // boot loader. A development firmware names no kind; its boot loader is checked instead.
        if (reportedType != FW_IMAGE_DEVICE_TYPE && reportedType != DeviceType::None) {
            qCWarning(lcHip) << "The FW image is not built for device type" << static_cast<int>(reportedType);
        } else {
            bool upgrade = false;
            if (askUpgrade)
                askUpgrade(upgrade);
            // If askUpgrade leaves upgrade false, doFWUpgrade is never called and the result
            // counts as not upgraded.
            upgraded = upgrade && doFWUpgrade(bootMode, image, FW_IMAGE_DEVICE_TYPE);
        }
        if (!upgraded) {
            // Debug builds and development firmware skip the throw and go on to the mode switch on
            // their current firmware.
            if (!debugBuild && fwVersion != DEVEL_FW_VERSION)
                throw HipCmdException(FW_UPGRADE_FAILED);
            qCDebug(lcHip) << "Omitting FW upgrade error dialog for debug build.";
        }
    }

    // The mode switch comes last, so after an upgrade it goes over the reconnected link.
    if (!switchMode(mode))
        throw HipCmdException(MODE_SWITCH_FAILED);
    qCDebug(lcHip).noquote() << QStringLiteral("%1 mode activated").arg(MODE_MAP.at(mode).second);
    return boards;
}

} // namespace kvo::hip

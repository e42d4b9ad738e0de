/*
 * Checks whether the board's RF configuration store already holds the DAT file's content and, when
 * not, uploads it with command 0xB0. isRFConfigUpdateRequired() reads the file, takes its CRC and
 * compares it with the CRC the QUERY sub-command returns. updateRFConfig() then reads the file
 * again and sends START with the version byte, the data in BLOCK_SIZE pieces each led by its
 * index, and END with the CRC. Every sub-command goes through transfer(), which lays out the bytes
 * as id, 0x00, sub-command, then parameters. Each failing step leaves a user text in
 * m_failureReason.
 */
#include "apps/HipRFConfigurator.h"

#include "apps/logging.h"
#include "hip/HipComm.h"
#include "model/fileutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

namespace kvo::apps {

namespace {

constexpr uint8_t RF_CONFIG = 0xB0;
// The sub-command goes in byte 2 of every 0xB0 command.
enum SubCommand : uint8_t { QUERY = 0, START = 1, BLOCK = 2, END = 3 };
// id, reply marker, status byte, CRC high, CRC low
constexpr size_t QUERY_REPLY_SIZE = 5;

QString tr(const char *text)
{
    return QCoreApplication::translate("kvo::apps::HipRFConfigurator", text);
}

} // namespace

HipRFConfigurator::HipRFConfigurator(const QString &datFilePath, kvo::hip::HipComm &comm)
    : m_datFilePath(datFilePath)
    , m_comm(comm)
{}

bool HipRFConfigurator::getRFConfigData(QByteArray &data, unsigned short &crc, unsigned char &version)
{
    const QString shownPath = QDir::toNativeSeparators(m_datFilePath);
    QFile file(m_datFilePath);
    // The file may be one the user named (--use-dat): a FIFO there must not hold the worker.
    kvo::model::OpenFailure failure;
    if (!kvo::model::openRegularFile(m_datFilePath, file, failure)) {
        m_failureReason =
            tr("Cannot read the RF configuration file \"%1\": %2").arg(shownPath, failure.text());
        return false;
    }
    // One byte past the limit tells an oversized file without reading all of a wrong one.
    QByteArray content = file.read(MAX_FILE_SIZE + 1);
    if (file.error() != QFileDevice::NoError) {
        m_failureReason =
            tr("Cannot read the RF configuration file \"%1\": %2").arg(shownPath, file.errorString());
        return false;
    }
    if (content.isEmpty()) {
        // Nothing to send: the board would be left with an empty configuration.
        m_failureReason = tr("The RF configuration file \"%1\" is empty.").arg(shownPath);
        return false;
    }
    // The text reports the larger of the file's size and the bytes read, so a 3000-byte file shows
    // 3000 rather than the 2045 that were read.
    if (static_cast<size_t>(content.size()) > MAX_FILE_SIZE) {
        m_failureReason = tr("The RF configuration file \"%1\" holds %2 bytes; the board takes at most %3.")
                              .arg(shownPath)
                              .arg(std::max<qint64>(file.size(), content.size()))
                              .arg(MAX_FILE_SIZE);
        return false;
    }
    data = std::move(content);
    // Safe to index: the empty case returned above, so data holds at least one byte.
    version = static_cast<unsigned char>(data.at(0));
    // The CRC covers every byte of the file, the version byte included, and is the value the board
    // is expected to report back.
    crc = kvo::hip::HipComm::crc16_CCITT(reinterpret_cast<const uint8_t *>(data.constData()),
                                         static_cast<size_t>(data.size()), 0xFFFF);
    return true;
}

bool HipRFConfigurator::isRFConfigUpdateRequired()
{
    QByteArray data;
    unsigned short crc = 0;
    unsigned char version = 0;
    if (!getRFConfigData(data, crc, version))
        return true;

    const std::vector<uint8_t> reply =
        m_comm.hipCommand({RF_CONFIG, 0x00, QUERY, 0x00}, static_cast<int>(COMMAND_TIMEOUT.count()), false);
    // The CRC stands where a status code would. The status byte is not looked at: boards mark
    // success there with their own system (0x20 on a reader board).
    if (reply.size() != QUERY_REPLY_SIZE || reply[0] != RF_CONFIG ||
        reply[1] != kvo::hip::HipComm::REPLY_MARKER)
        return true;
    // The board's CRC comes high byte first: bytes 0x12 and 0x34 give 0x1234.
    const uint16_t boardCrc = static_cast<uint16_t>(reply[3] << 8 | reply[4]);
    qCDebug(lcApps) << "RF config update expected CRC is" << crc << "actual CRC is" << boardCrc;
    // A board reporting NO_CONFIGURATION_CRC is always updated, even when the file's own CRC
    // happens to be that value.
    return boardCrc == NO_CONFIGURATION_CRC || boardCrc != crc;
}

kvo::hip::StatusCode HipRFConfigurator::updateRFConfig()
{
    // Cleared first so that the early success return leaves failureReason() empty.
    m_failureReason.clear();
    if (!isRFConfigUpdateRequired()) {
        qCDebug(lcApps) << "No RF config update required";
        return kvo::hip::StatusCode::gui(kvo::hip::SUCCESS);
    }
    QByteArray data;
    unsigned short crc = 0;
    unsigned char version = 0;
    // The file is read a second time here; when this read fails, getRFConfigData() has already set
    // m_failureReason.
    if (!getRFConfigData(data, crc, version)) {
        qCDebug(lcApps) << "Could not retrieve RF config data";
        return kvo::hip::StatusCode::gui(kvo::hip::GENERAL_ERROR);
    }

    qCDebug(lcApps) << "Initiating RF config update";
    kvo::hip::StatusCode status;
    // START sends a zero byte and then the version, so the command is B0 00 01 00 <version>.
    if (!transfer(START, QByteArray(1, '\0') + char(version), status)) {
        m_failureReason = tr("The RF configuration transfer failed at its start.");
        return status;
    }
    // Rounds up: a file of the maximum 2044 bytes gives (2044 + 179) / 180 = 12 blocks, the last
    // one 64 bytes. At most 12 blocks means the index always fits the unsigned char it is sent as.
    const qsizetype blocks = (data.size() + qsizetype(BLOCK_SIZE) - 1) / qsizetype(BLOCK_SIZE);
    for (qsizetype index = 0; index < blocks; ++index) {
        // mid() returns the shorter remainder for the last block.
        if (!sendCfgBlock(data.mid(index * qsizetype(BLOCK_SIZE), qsizetype(BLOCK_SIZE)),
                          static_cast<unsigned char>(index), status)) {
            m_failureReason =
                tr("The RF configuration transfer failed at block %1 of %2.").arg(index + 1).arg(blocks);
            return status;
        }
    }
    // END carries the CRC high byte first. Its status is returned whether or not the board
    // accepted it.
    if (!transfer(END, QByteArray(1, char(crc >> 8)) + char(crc & 0xFF), status))
        m_failureReason = tr("The RF configuration transfer failed at its end.");
    return status;
}

bool HipRFConfigurator::sendCfgBlock(const QByteArray &block, unsigned char index,
                                     kvo::hip::StatusCode &status)
{
    // The block index comes before the data, so a full block makes a command of 3 + 1 + 180 bytes.
    return transfer(BLOCK, QByteArray(1, char(index)) + block, status);
}

bool HipRFConfigurator::transfer(uint8_t subCommand, const QByteArray &parameters,
                                 kvo::hip::StatusCode &status)
{
    // Three fixed bytes, then the parameters copied in unchanged.
    std::vector<uint8_t> command(3 + static_cast<size_t>(parameters.size()));
    command[0] = RF_CONFIG;
    command[1] = 0x00;
    command[2] = subCommand;
    std::copy(parameters.begin(), parameters.end(), command.begin() + 3);
    const std::vector<uint8_t> reply =
        m_comm.hipCommand(command, static_cast<int>(COMMAND_TIMEOUT.count()), false);
    return kvo::hip::commandSucceeded(reply, &status);
}

} // namespace kvo::apps

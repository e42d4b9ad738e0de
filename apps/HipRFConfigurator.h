#pragma once

#include "hip/StatusCode.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kvo::hip {
class HipComm;
}

namespace kvo::apps {

// Uploads a DAT file into the board's RF configuration store (command 0xB0), only when the CRC the
// board reports differs from the file's. Lives for one updateRFConfig() on the worker that owns
// the connection, which nothing else may use meanwhile.
class HipRFConfigurator
{
public:
    // comm must outlive this object.
    HipRFConfigurator(const QString &datFilePath, kvo::hip::HipComm &comm);

    // GUI success when the board already holds the file; after an upload the status of its end
    // command; otherwise the status of the failure, with failureReason() saying what failed.
    [[nodiscard]] kvo::hip::StatusCode updateRFConfig();
    // True unless the board reports, in a well-formed reply of 5 bytes, the file's CRC, whatever
    // its status byte. Also true when the file cannot be used, so that the update runs and reports why.
    [[nodiscard]] bool isRFConfigUpdateRequired();
    // Reads the whole file: byte 0 is its format version, crc the CRC-16 over all of it from 0xFFFF.
    // False for a file that cannot be read, is empty or holds more than MAX_FILE_SIZE bytes.
    [[nodiscard]] bool getRFConfigData(QByteArray &data, unsigned short &crc, unsigned char &version);
    // Sends one data block; status receives the reply's status.
    [[nodiscard]] bool sendCfgBlock(const QByteArray &block, unsigned char index,
                                    kvo::hip::StatusCode &status);

    // What made the last updateRFConfig() or getRFConfigData() fail, for the user; empty after a success.
    [[nodiscard]] QString failureReason() const { return m_failureReason; }

    static constexpr std::size_t MAX_FILE_SIZE = 2044;
    static constexpr std::size_t BLOCK_SIZE = 180;
    static constexpr std::chrono::milliseconds COMMAND_TIMEOUT{500};
    static constexpr uint16_t NO_CONFIGURATION_CRC = 0xFFFF; // what a board without one reports

private:
    // Sends one 0xB0 sub-command; true when the board accepted it.
    bool transfer(uint8_t subCommand, const QByteArray &parameters, kvo::hip::StatusCode &status);

    const QString m_datFilePath;
    kvo::hip::HipComm &m_comm;
    QString m_failureReason;
};

} // namespace kvo::apps

#pragma once

#include "hip/BoardData.h"
#include "hip/BoardType.h"
#include "hip/ConnectedBoardPortInfo.h"
#include "hip/DeviceType.h"
#include "hip/Mode.h"
#include "hip/SRecordReader.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kvo::hip {

class HipComm;

// The board itself rather than its RF work: mode, firmware version, identification, information
// records, the MCU firmware upgrade and the initialisation that strings them together. Every call
// blocks its thread for as long as the board takes; one thread at a time uses an object.
class HipFirmware : public QObject
{
    Q_OBJECT
public:
    // Takes the connection; the port stays open as long as this object lives.
    explicit HipFirmware(std::unique_ptr<HipComm> hipComm);
    ~HipFirmware() override;

public: // board queries; a missing or short reply gives false or an empty text, never a throw
    [[nodiscard]] bool switchMode(Mode mode);
    // "major.minor.patch", DEVEL_FW_VERSION, or empty when the board gave no usable reply (then
    // bootMode and deviceType keep their values).
    QString readFWVersion(bool &bootMode, DeviceType &deviceType);
    QString readFWVersion(bool &bootMode);
    // Appends the records of the boards in the stack that report information; the IC board is
    // asked only when the MCU board leaves the chip open. True when boards is not empty.
    [[nodiscard]] bool readBoardData(std::vector<BoardData> &boards);
    // Replaces boards with the boards of that kind on this machine's serial ports, skipping
    // excludedPort. False, leaving boards alone, for a kind that is not a board. Throws
    // CommException when a port that identified itself cannot be opened for its version.
    [[nodiscard]] static bool detectDevice(std::vector<ConnectedBoardPortInfo> &boards, DeviceType type,
                                           const QString &excludedPort);

public: // firmware image and upgrade
    // Reads an S-record file and keeps the S3 records that start inside [firstAddress, endAddress).
    // Throws HipCmdException for a missing or damaged file; a damaged file gives no blocks at all.
    static FirmwareImage getFWImage(const QString &path, uint32_t firstAddress, uint32_t endAddress);
    // Restarts the board into its boot loader (unless it runs there already), erases, writes
    // the blocks and terminates with their CRC, then waits for the board to come back. The boot
    // loader must belong to imageType. False on any failure; the board stays where it stopped.
    // Throws CommException when the returning port is listed but cannot be opened.
    [[nodiscard]] bool doFWUpgrade(bool bootMode, const FirmwareImage &image,
                                   DeviceType imageType = DeviceType::Reader);

    // Makes the board on this connection ready: kind and chip check, firmware upgrade with the
    // user's consent (askUpgrade is called at most once, with false), mode switch. Throws
    // HipCmdException with a GUI status for every refusal.
    std::vector<BoardData> initHipDevice(Mode mode, DeviceType type,
                                         const std::function<void(bool &)> &askUpgrade, bool debugBuild);

    // The image this tool flashes, its address window and the device kind it is built for.
    static const QString FW_IMAGE_PATH;
    static constexpr uint32_t FW_FIRST_ADDRESS = 0x10000;
    static constexpr uint32_t FW_END_ADDRESS = 0x80000; // exclusive
    static constexpr DeviceType FW_IMAGE_DEVICE_TYPE = DeviceType::Reader;
    static constexpr size_t FW_BLOCK_SIZE = SRecordReader::BLOCK_SIZE;

signals:
    void boardTypesReported(kvo::hip::BoardTypeList boards);

private:
    // After an acknowledged restart: waits for the port to drop and come back, then opens it
    // anew. False when it did not come back.
    bool reconnectAfterRestart();

    std::unique_ptr<HipComm> m_hipComm; // empty only after the port failed to return
};

// The identification text of the addressed board, "<unknown>" when it gave none.
QString readIdent(HipComm &comm, BoardType board);

} // namespace kvo::hip

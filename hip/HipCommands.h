#pragma once

#include "hip/EmvCoConfiguration.h"
#include "hip/PollingConfiguration.h"
#include "hip/StatusCode.h"
#include "hip/SystemConfig.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

// The board commands of the applications: each builds its command, runs one transaction and
// returns the status decoded from the reply. A missing, late or refused reply is GUI / NA /
// GENERAL_ERROR, a board failure the board's own status; none throws for either. The measured
// values are written only on success.
namespace kvo::hip {

class HipComm;

// Commands that board detection, mode switching and the boot-loader step build on.
inline const std::vector<uint8_t> GET_IDENT{0xA1, 0x00}; // + one BoardType byte
inline const std::vector<uint8_t> GET_FWVERSION{0xA2, 0x00};
inline const std::vector<uint8_t> GET_INFORMATION{0xA6, 0x00}; // + one BoardType byte
inline const std::vector<uint8_t> RESET_BOOT{0xA4, 0x00, 0x01};
inline const std::vector<uint8_t> SET_MODE_IDLE{0xA3, 0x00, 0x00};
inline const std::vector<uint8_t> SET_MODE_DEFAULT{0xA3, 0x00, 0x41};
inline const std::vector<uint8_t> SET_MODE_TUNNELING{0xA3, 0x00, 0x42};
inline const std::vector<uint8_t> SET_MODE_DEBUG{0xA3, 0x00, 0x43};
inline const std::vector<uint8_t> SET_MODE_DEMO{0xA3, 0x00, 0x44};
inline const std::vector<uint8_t> SET_MODE_CHGN{0xA3, 0x00, 0x46};
inline const std::vector<uint8_t> SET_MODE_READER{0xA3, 0x00, 0x47};
inline const std::vector<uint8_t> SET_MODE_DEFAULT240{0xA3, 0x00, 0x61};
inline const std::vector<uint8_t> SET_MODE_CHGN240{0xA3, 0x00, 0x66};

// Reply time-outs of the link.
inline constexpr std::chrono::milliseconds CONFIG_WRITE_TIMEOUT{300};
inline constexpr std::chrono::milliseconds MEASUREMENT_TIMEOUT{2000}; // also application start and stop
inline constexpr std::chrono::milliseconds SIGDET_TIMEOUT{4000};
inline constexpr std::chrono::milliseconds BOARD_QUERY_TIMEOUT{
    500}; // identification, information, mode switch

// Measurements. The amplitudes are wave amplitudes in percent, high power first.
[[nodiscard]] StatusCode switchingPointMeasurement(HipComm &comm, bool start, uint8_t highPowerAmplitude,
                                                   uint8_t reducedPowerAmplitude);
[[nodiscard]] StatusCode ddpcMeasurement(HipComm &comm, uint8_t highPowerAmplitude,
                                         uint8_t reducedPowerAmplitude, uint16_t &highPowerResult,
                                         uint16_t &reducedPowerResult);
[[nodiscard]] StatusCode sigDetMeasurement(HipComm &comm, uint8_t id, uint8_t parameter, uint16_t &value);
// result receives the reply's data bytes, whatever the status; empty when the reply had none.
[[nodiscard]] StatusCode esdCalibration(HipComm &comm, std::vector<uint8_t> &result);
// Frequencies in Hz, truncated to whole numbers.
[[nodiscard]] StatusCode pollerQMeasurement(HipComm &comm, bool start, double startFreq, double stopFreq,
                                            double stepFreq);
[[nodiscard]] StatusCode pollerLpcdMeasurement(HipComm &comm, bool start, uint16_t value);
// waveform is an RF test waveform, or 0 to stop the output.
[[nodiscard]] StatusCode rfTestWave(HipComm &comm, uint8_t waveform, uint16_t vddTxVoltage, uint8_t waveLevel,
                                    bool flag);

// Configuration writes. The byte payloads go out as given; a payload that one frame cannot carry
// (more than 254 bytes) is refused with GUI / PROTOCOL_ERROR and nothing is sent.
[[nodiscard]] StatusCode writeSystemConfig(HipComm &comm, const SystemConfig &config);
[[nodiscard]] StatusCode writePollingConfig(HipComm &comm, const PollingConfiguration &config);
[[nodiscard]] StatusCode writeEMVCoConfig(HipComm &comm, const EmvCoConfiguration &config);
[[nodiscard]] StatusCode writeGpioConfig(HipComm &comm, const std::vector<uint8_t> &config);
[[nodiscard]] StatusCode writeHceConfig(HipComm &comm, const std::vector<uint8_t> &config);
// An empty message cancels a pending write.
[[nodiscard]] StatusCode writeNDEF(HipComm &comm, const std::vector<uint8_t> &message);
[[nodiscard]] StatusCode writeFelicaPerformanceConfig(HipComm &comm, bool bitrate424, uint16_t timeout,
                                                      uint16_t testCount);
[[nodiscard]] StatusCode writeFelicaRWTestConfig(HipComm &comm, uint8_t digitalTestType, uint16_t onGuardTime,
                                                 uint16_t offGuardTime);
// One hexadecimal command per entry, empty entries kept. A text holding anything but hexadecimal
// digits and blanks is the user's to mend: it throws HipCmdException naming the command, and
// nothing is sent.
[[nodiscard]] StatusCode writeFelicaGenericConfig(HipComm &comm, const QList<QString> &commands);

// Start (true) or stop (false) the board's reader applications.
[[nodiscard]] StatusCode pollerEMVCoLoopback(HipComm &comm, bool start);
[[nodiscard]] StatusCode discovery(HipComm &comm, bool start);
[[nodiscard]] StatusCode hce(HipComm &comm, bool start);
[[nodiscard]] StatusCode ndefApp(HipComm &comm, bool start);
[[nodiscard]] StatusCode felica(HipComm &comm, bool start);
[[nodiscard]] StatusCode gpioApp(HipComm &comm, bool start);

} // namespace kvo::hip

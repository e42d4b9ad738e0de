/*
 * Implements the reader's HIP commands as thin wrappers. Each builds {id, 0x00, parameters} with
 * command(), runs it once through transact on the caller's HipComm, and returns the decoded
 * StatusCode. Multi-byte parameters are sent big-endian. The readers that take data check the
 * reply length before reading values that start right after the 5-byte header. Starting and
 * stopping applications goes through command 0x9C, where stopping sends application 0 whichever
 * application was named.
 */
#include "hip/HipCommands.h"

#include "hip/FelicaPayload.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/logging.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvo::hip {

namespace {

// Applications of command 0x9C; the same values name the application in the polling record.
enum class AppId : uint8_t {
    // Sent in place of the named application whenever a start/stop wrapper is called with start
    // false.
    Stop = 0,
    EmvCo = 1,
    Discovery = 2,
    Hce = 3,
    Ndef = 4,
    Felica = 5,
    Gpio = 6,
};

constexpr uint8_t SWITCHING_POINT_MEASUREMENT = 0x84;
constexpr uint8_t DDPC_MEASUREMENT = 0x85;
constexpr uint8_t SIGDET_MEASUREMENT = 0x86;
constexpr uint8_t WRITE_GPIO_CONFIG = 0x87;
constexpr uint8_t WRITE_SYSTEM_CONFIG = 0x89;
constexpr uint8_t ESD_CALIBRATION = 0x8A;
constexpr uint8_t RF_TEST_WAVE = 0x91;
constexpr uint8_t WRITE_HCE_CONFIG = 0x93;
constexpr uint8_t WRITE_FELICA_CONFIG = 0x99;
constexpr uint8_t POLLER_Q_MEASUREMENT = 0x9B;
constexpr uint8_t START_STOP_READER_APP = 0x9C;
constexpr uint8_t WRITE_POLLING_CONFIG = 0x9D;
constexpr uint8_t WRITE_EMVCO_CONFIG = 0x9E;
constexpr uint8_t WRITE_NDEF = 0x9F;
constexpr uint8_t POLLER_LPCD_MEASUREMENT = 0xE6;

// The fixed third byte of the two DDPC commands.
constexpr uint8_t DDPC_PARAMETER = 0x03;

// A full reply: id, marker, status byte and the 16-bit code before the data.
constexpr size_t REPLY_HEADER_SIZE = 5;

// Every command carries a zero byte after its id. hipCommand sends that byte as the first data
// byte, because its length byte counts everything after the id.
std::vector<uint8_t> command(uint8_t id, const std::vector<uint8_t> &parameters = {})
{
    // Sized once: an insert into the two-byte head sends GCC 12 after array bounds that are not there.
    std::vector<uint8_t> out(2 + parameters.size());
    out[0] = id;
    out[1] = 0x00;
    std::copy(parameters.begin(), parameters.end(), out.begin() + 2);
    return out;
}

void appendBigEndian16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Sends the high half first: 123456 (0x0001E240) becomes 00 01 E2 40.
void appendBigEndian32(std::vector<uint8_t> &out, uint32_t value)
{
    appendBigEndian16(out, static_cast<uint16_t>(value >> 16));
    appendBigEndian16(out, static_cast<uint16_t>(value));
}

// The caller must already have checked that offset + 1 lies inside bytes.
uint16_t readBigEndian16(const std::vector<uint8_t> &bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// A frequency in whole Hz; a value the 32 bits cannot hold (negative, NaN, too large) is cut to
// their range rather than left to an undefined conversion.
uint32_t wholeHz(double frequency)
{
    // Every comparison with NaN is false, so NaN takes this branch together with zero and negative
    // values. trunc then drops any fraction: 13560000.9 gives 13560000.
    if (!(frequency > 0))
        return 0;
    if (frequency >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(std::trunc(frequency));
}

// One transaction; the reply is handed back for commands that read data from it. A command that
// one frame cannot carry is refused before anything is sent.
StatusCode transact(HipComm &comm, const std::vector<uint8_t> &cmd, std::chrono::milliseconds timeout,
                    std::vector<uint8_t> *reply = nullptr)
{
    std::vector<uint8_t> body;
    try {
        // Strict mode is off, so any reply that answers the id is kept. A short acknowledgement is
        // then decoded below as GENERAL_ERROR.
        body = comm.hipCommand(cmd, static_cast<int>(timeout.count()), false);
    } catch (const HipCmdException &e) {
        qCWarning(lcHip).noquote() << QString::fromUtf8(e.what());
        // Only a refusal raised inside hipCommand becomes a status here; its status is GUI /
        // PROTOCOL_ERROR. A throw while the command is being built happens before this try and
        // reaches the caller.
        return e.status();
    }
    StatusCode status;
    // The boolean result is not needed, because the decoded status already tells success from
    // failure.
    commandSucceeded(body, &status);
    // The body is handed back even on failure, so a caller may look at a short or failing reply.
    if (reply)
        *reply = std::move(body);
    return status;
}

StatusCode startStopReaderApp(HipComm &comm, AppId app)
{
    // The two bytes after the application are fixed zeros.
    return transact(comm, command(START_STOP_READER_APP, {static_cast<uint8_t>(app), 0x00, 0x00}),
                    MEASUREMENT_TIMEOUT);
}

StatusCode startOrStop(HipComm &comm, AppId app, bool start)
{
    return startStopReaderApp(comm, start ? app : AppId::Stop);
}

} // namespace

StatusCode switchingPointMeasurement(HipComm &comm, bool start, uint8_t highPowerAmplitude,
                                     uint8_t reducedPowerAmplitude)
{
    // start is sent as 0 or 1, followed by the fixed DDPC byte and the two amplitudes.
    return transact(comm,
                    command(SWITCHING_POINT_MEASUREMENT, {static_cast<uint8_t>(start), DDPC_PARAMETER,
                                                          highPowerAmplitude, reducedPowerAmplitude}),
                    MEASUREMENT_TIMEOUT);
}

StatusCode ddpcMeasurement(HipComm &comm, uint8_t highPowerAmplitude, uint8_t reducedPowerAmplitude,
                           uint16_t &highPowerResult, uint16_t &reducedPowerResult)
{
    std::vector<uint8_t> reply;
    const StatusCode status =
        transact(comm, command(DDPC_MEASUREMENT, {DDPC_PARAMETER, highPowerAmplitude, reducedPowerAmplitude}),
                 MEASUREMENT_TIMEOUT, &reply);
    // A failure keeps its own status: its text must tell what the board or the link said.
    if (status.fail()) {
        qCWarning(lcHip).noquote() << "DDPC_MEASUREMENT failed:" << QString(status);
        return status;
    }
    // Needs 4 bytes after the 5-byte header: two big-endian results, high power first. A reply of
    // exactly 5 bytes passes the status check but fails here, and both outputs stay unchanged.
    if (reply.size() < REPLY_HEADER_SIZE + 4) {
        qCWarning(lcHip) << "Corrupt DDPC_MEASUREMENT result received";
        return StatusCode::gui(PROTOCOL_ERROR);
    }
    highPowerResult = readBigEndian16(reply, REPLY_HEADER_SIZE);
    reducedPowerResult = readBigEndian16(reply, REPLY_HEADER_SIZE + 2);
    return status;
}

StatusCode sigDetMeasurement(HipComm &comm, uint8_t id, uint8_t parameter, uint16_t &value)
{
    std::vector<uint8_t> reply;
    const StatusCode status =
        transact(comm, command(SIGDET_MEASUREMENT, {id, parameter}), SIGDET_TIMEOUT, &reply);
    // On any failure the value is left unchanged and nothing is logged.
    if (status.fail())
        return status;
    // Needs 7 bytes: the header plus one big-endian 16-bit value.
    if (reply.size() < REPLY_HEADER_SIZE + 2)
        return StatusCode::gui(PROTOCOL_ERROR);
    value = readBigEndian16(reply, REPLY_HEADER_SIZE);
    return status;
}

StatusCode esdCalibration(HipComm &comm, std::vector<uint8_t> &result)
{
    std::vector<uint8_t> reply;
    const StatusCode status = transact(comm, command(ESD_CALIBRATION), MEASUREMENT_TIMEOUT, &reply);
    // The data after the header is copied whatever the status, so result may hold the bytes of a
    // failing reply. A reply of 5 bytes or fewer clears it.
    if (reply.size() > REPLY_HEADER_SIZE)
        result.assign(reply.begin() + REPLY_HEADER_SIZE, reply.end());
    else
        result.clear();
    return status;
}

StatusCode pollerQMeasurement(HipComm &comm, bool start, double startFreq, double stopFreq, double stepFreq)
{
    qCDebug(lcHip).nospace() << "Start/stop Q-Measurement: enable=" << start << " startFreq =" << startFreq
                             << " stopFreq = " << stopFreq << " stepFreq=" << stepFreq;
    // start as 0 or 1, then three 32-bit frequencies in whole Hz: 13 parameter bytes, and 15 bytes
    // for the whole command.
    std::vector<uint8_t> parameters{static_cast<uint8_t>(start)};
    appendBigEndian32(parameters, wholeHz(startFreq));
    appendBigEndian32(parameters, wholeHz(stopFreq));
    appendBigEndian32(parameters, wholeHz(stepFreq));
    return transact(comm, command(POLLER_Q_MEASUREMENT, parameters), MEASUREMENT_TIMEOUT);
}

StatusCode pollerLpcdMeasurement(HipComm &comm, bool start, uint16_t value)
{
    // start as 0 or 1, then the 16-bit value big-endian: 3 parameter bytes.
    std::vector<uint8_t> parameters{static_cast<uint8_t>(start)};
    appendBigEndian16(parameters, value);
    return transact(comm, command(POLLER_LPCD_MEASUREMENT, parameters), MEASUREMENT_TIMEOUT);
}

StatusCode rfTestWave(HipComm &comm, uint8_t waveform, uint16_t vddTxVoltage, uint8_t waveLevel, bool flag)
{
    // The order is waveform, 16-bit voltage big-endian, wave level, then the flag as 0 or 1.
    std::vector<uint8_t> parameters{waveform};
    appendBigEndian16(parameters, vddTxVoltage);
    parameters.push_back(waveLevel);
    parameters.push_back(static_cast<uint8_t>(flag));
    return transact(comm, command(RF_TEST_WAVE, parameters), MEASUREMENT_TIMEOUT);
}

StatusCode writeSystemConfig(HipComm &comm, const SystemConfig &config)
{
    return transact(comm, command(WRITE_SYSTEM_CONFIG, config.payload()), CONFIG_WRITE_TIMEOUT);
}

StatusCode writePollingConfig(HipComm &comm, const PollingConfiguration &config)
{
    return transact(comm, command(WRITE_POLLING_CONFIG, config.payload()), CONFIG_WRITE_TIMEOUT);
}

StatusCode writeEMVCoConfig(HipComm &comm, const EmvCoConfiguration &config)
{
    return transact(comm, command(WRITE_EMVCO_CONFIG, config.payload()), CONFIG_WRITE_TIMEOUT);
}

// The bytes are sent as given. Above 254 bytes the command exceeds 256, and transact returns
// PROTOCOL_ERROR without sending anything.
StatusCode writeGpioConfig(HipComm &comm, const std::vector<uint8_t> &config)
{
    return transact(comm, command(WRITE_GPIO_CONFIG, config), CONFIG_WRITE_TIMEOUT);
}

StatusCode writeHceConfig(HipComm &comm, const std::vector<uint8_t> &config)
{
    return transact(comm, command(WRITE_HCE_CONFIG, config), CONFIG_WRITE_TIMEOUT);
}

// The same size rule applies: an NDEF message longer than 254 bytes is refused before anything is
// sent.
StatusCode writeNDEF(HipComm &comm, const std::vector<uint8_t> &message)
{
    return transact(comm, command(WRITE_NDEF, message), CONFIG_WRITE_TIMEOUT);
}

StatusCode writeFelicaPerformanceConfig(HipComm &comm, bool bitrate424, uint16_t timeout, uint16_t testCount)
{
    // The performance and reader/writer test payloads are always exactly the 11-byte header.
    return transact(comm,
                    command(WRITE_FELICA_CONFIG, felicaPerformancePayload(bitrate424, timeout, testCount)),
                    CONFIG_WRITE_TIMEOUT);
}

StatusCode writeFelicaRWTestConfig(HipComm &comm, uint8_t digitalTestType, uint16_t onGuardTime,
                                   uint16_t offGuardTime)
{
    return transact(
        comm, command(WRITE_FELICA_CONFIG, felicaRWTestPayload(digitalTestType, onGuardTime, offGuardTime)),
        CONFIG_WRITE_TIMEOUT);
}

StatusCode writeFelicaGenericConfig(HipComm &comm, const QList<QString> &commands)
{
    // A command text that cannot be decoded throws from felicaGenericPayload before transact runs.
    // That HipCmdException reaches the caller instead of becoming a status.
    return transact(comm, command(WRITE_FELICA_CONFIG, felicaGenericPayload(commands)), CONFIG_WRITE_TIMEOUT);
}

StatusCode pollerEMVCoLoopback(HipComm &comm, bool start)
{
    // With start false this sends application 0, not EmvCo.
    return startOrStop(comm, AppId::EmvCo, start);
}

StatusCode discovery(HipComm &comm, bool start)
{
    return startOrStop(comm, AppId::Discovery, start);
}

StatusCode hce(HipComm &comm, bool start)
{
    return startOrStop(comm, AppId::Hce, start);
}

StatusCode ndefApp(HipComm &comm, bool start)
{
    return startOrStop(comm, AppId::Ndef, start);
}

StatusCode felica(HipComm &comm, bool start)
{
    return startOrStop(comm, AppId::Felica, start);
}

StatusCode gpioApp(HipComm &comm, bool start)
{
    return startOrStop(comm, AppId::Gpio, start);
}

} // namespace kvo::hip

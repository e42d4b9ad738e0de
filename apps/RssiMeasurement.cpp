/*
 * Runs the DDPC measurements for one amplitude pair in two ways. On the worker, customRunner has
 * the RF and system records sent, starts the board's switching-point evaluation with both
 * amplitudes, and each RSSI event is decoded into one rssiReceived; stopping sends the same
 * command switched off. On the caller's thread, runDdpcMeasurement wraps measureDdpc, which
 * switches mode, initializes the reader, configures it and asks the board once, and turns whatever
 * it throws into a single reported abort text.
 */
#include "apps/RssiMeasurement.h"

#include "apps/HipAbortException.h"
#include "apps/logging.h"
#include "hip/CommException.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "hip/StatusCode.h"

#include <exception>
#include <limits>

namespace kvo::apps {

namespace {

// The status attached to aborts that carry no board status of their own: a GUI success code next
// to the failure text.
kvo::hip::StatusCode guiSuccess()
{
    return kvo::hip::StatusCode::gui(kvo::hip::SUCCESS);
}

// Joins two bytes high byte first: 0x01, 0x2C give 0x012C = 300. The caller guarantees offset + 1
// is inside the vector.
uint16_t bigEndian16(const std::vector<uint8_t> &bytes, std::size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

} // namespace

// Registers processRssiEvent as the only event handler, for RSSI_EVENT; the amplitudes serve both
// the worker run and runDdpcMeasurement.
RssiMeasurement::RssiMeasurement(uint8_t highPowerAmplitude, uint8_t reducedPowerAmplitude)
    : HipApplication(
          kvo::hip::Mode::Default,
          {{RSSI_EVENT, [this](const std::vector<uint8_t> &payload) { return processRssiEvent(payload); }}})
    , m_highPowerAmplitude(highPowerAmplitude)
    , m_reducedPowerAmplitude(reducedPowerAmplitude)
{}

RssiMeasurement::~RssiMeasurement()
{
    // The thread is stopped and joined before members go away, so no handler or runner still uses
    // this object.
    abort();
    wait();
}

void RssiMeasurement::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                                   bool /*secondReady*/)
{
    // Only the RF and system records are required, not polling; the start command follows once
    // they are sent.
    runOnMainConnection(mainResult.second, RequiredConfiguration::Rf | RequiredConfiguration::System,
                        [this](kvo::hip::HipComm &comm) {
                            checkStartCommand(kvo::hip::switchingPointMeasurement(
                                comm, true, m_highPowerAmplitude, m_reducedPowerAmplitude));
                        });
}

void RssiMeasurement::stopMeasurement()
{
    // The stop reuses the evaluation command with false and both amplitudes zero.
    stopOnMainConnection(
        [](kvo::hip::HipComm &comm) { return kvo::hip::switchingPointMeasurement(comm, false, 0, 0); });
}

HipAbortStatus RssiMeasurement::processRssiEvent(const std::vector<uint8_t> &payload)
{
    // Longer payloads are taken; their extra bytes are ignored.
    if (!eventFits(payload, RSSI_EVENT_SIZE, std::numeric_limits<std::size_t>::max(),
                   "Corrupt RSSI_NOTIFICATION_MEASUREMENT event received"))
        return HipAbortStatus::CommunicationError;
    // Byte layout: 0–1 high-to-low threshold, 2–3 low-to-high threshold, 4–5 RSSI, all big-endian,
    // then 6 the DDPC state.
    emit rssiReceived(bigEndian16(payload, 0), bigEndian16(payload, 2), bigEndian16(payload, 4), payload[6]);
    return HipAbortStatus::NoAbort;
}

bool RssiMeasurement::runDdpcMeasurement(uint16_t &highPowerResult, uint16_t &reducedPowerResult)
{
    const auto criticalText = [](const std::exception &e) {
        // Gives exceptions that are not aborts the same CriticalError text form, so reportAbort
        // always receives one kind of message.
        return QString::fromUtf8(
            HipAbortException(HipAbortStatus::CriticalError, guiSuccess(), QString::fromUtf8(e.what()))
                .what());
    };
    // Filled only on success, so a failure leaves the caller's values alone.
    uint16_t high = highPowerResult;
    uint16_t reduced = reducedPowerResult;
    QString failure;
    try {
        measureDdpc(high, reduced);
        highPowerResult = high;
        reducedPowerResult = reduced;
        return true;
    } catch (const HipAbortException &e) {
        // An abort exception already holds its status and text, so its message is passed on
        // unchanged.
        failure = QString::fromUtf8(e.what());
    } catch (const kvo::hip::HipCmdException &e) {
        failure = criticalText(e);
    } catch (const kvo::hip::CommException &e) {
        failure = criticalText(e);
    } catch (const std::exception &e) {
        // A fault of our own must not leave the GUI thread's handler either.
        qCWarning(lcApps) << "DDPC measurement failed:" << e.what();
        failure = criticalText(e);
    }
    m_mainComm.reset();   // the board's identity stays as the status bar shows it
    reportAbort(failure); // off the worker: emitted at once
    return false;
}

void RssiMeasurement::measureDdpc(uint16_t &highPowerResult, uint16_t &reducedPowerResult)
{
    const auto check =
        switchModeWithFWUpgradeCheck(m_ports.first, kvo::hip::Mode::Default, kvo::hip::DeviceType::Reader);
    // A non-empty first element of the pair means the mode switch or firmware check failed; its
    // text becomes the abort message.
    if (!check.first.isEmpty())
        throw HipAbortException(HipAbortStatus::InitializationFailed, guiSuccess(), check.first);
    initializeDevice(kvo::hip::DeviceType::Reader);
    configureBoard(RequiredConfiguration::Rf | RequiredConfiguration::System);
    // The board's own status is kept: its text tells what the board or the link said.
    const kvo::hip::StatusCode status = kvo::hip::ddpcMeasurement(
        *m_mainComm, m_highPowerAmplitude, m_reducedPowerAmplitude, highPowerResult, reducedPowerResult);
    // Closed before the status is judged, so the connection is also released when the board
    // reports a failure.
    m_mainComm.reset();
    if (status.fail())
        throw HipAbortException(HipAbortStatus::InitializationFailed, status, QString());
}

} // namespace kvo::apps

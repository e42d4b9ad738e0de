/*
 * Runs the board's EMVCo loopback. The GUI thread queues a configuration record in m_request
 * through runCommandAction. The worker takes it either when the run starts in customRunner or
 * later in handleUpdateRequests, and writes it with writeEMVCoConfig. Log events carry a
 * big-endian microsecond stamp, counted from m_startTime, which is set once polling has started.
 * Status events are decoded byte by byte into an EmvCoStatus.
 */
#include "apps/EMVCoLoopback.h"

#include "apps/logging.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "model/EmvCoSettingsParam.h"

#include <limits>

namespace kvo::apps {

namespace {

// Guards the pending record of every EMVCo loopback between the GUI thread and the worker.
QMutex actionUpdateMutex;

// The big-endian microsecond stamp that begins each log event.
constexpr std::size_t LOG_STAMP_SIZE = 4;
constexpr std::size_t STATUS_SIZE = 8;
// Used as eventFits' upper bound to mean no limit.
constexpr std::size_t ANY_SIZE = std::numeric_limits<std::size_t>::max();

} // namespace

EMVCoLoopback::EMVCoLoopback()
    : HipApplication(
          kvo::hip::Mode::Reader,
          {{EVT_LOG, [this](const std::vector<uint8_t> &payload) { return processLogEvent(payload); }},
           {EVT_EMVCO_STATUS,
            [this](const std::vector<uint8_t> &payload) { return processStatusEvent(payload); }}})
    , m_request(actionUpdateMutex)
{
    qRegisterMetaType<kvo::apps::EmvCoStatus>("kvo::apps::EmvCoStatus");
    qRegisterMetaType<std::chrono::system_clock::time_point>("std::chrono::system_clock::time_point");
}

EMVCoLoopback::~EMVCoLoopback()
{
    abort();
    wait();
}

kvo::hip::EmvCoConfiguration EMVCoLoopback::configurationOf(const kvo::model::EmvCoSettingsParam &settings)
{
    using kvo::model::EMVCoCommands;
    kvo::hip::EmvCoConfiguration config;
    // The record holds switches as the bytes 0 and 1.
    config.interopEnable = settings.interopEnable ? 1 : 0;
    config.command = static_cast<uint8_t>(settings.command);
    config.action = static_cast<uint8_t>(settings.action);
    // Only the two wake-up actions set loopWakeUp; for any other action it keeps the record's
    // default.
    if (settings.action == EMVCoCommands::WUPA)
        config.loopWakeUp = settings.loopWupA ? 1 : 0;
    else if (settings.action == EMVCoCommands::WUPB)
        config.loopWakeUp = settings.loopWupB ? 1 : 0;
    return config;
}

void EMVCoLoopback::runCommandAction(const kvo::model::EmvCoSettingsParam *settings)
{
    // A null settings object queues nothing.
    if (!settings)
        return;
    m_request.set(configurationOf(*settings));
    dataAvailable();
}

void EMVCoLoopback::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult, bool)
{
    runOnMainConnection(
        mainResult.second,
        RequiredConfiguration::Rf | RequiredConfiguration::System | RequiredConfiguration::Polling,
        [this](kvo::hip::HipComm &comm) {
            // A choice made before the start wins; without one, the record from an earlier run (or
            // a default one) is written.
            if (const auto pending = m_request.take())
                m_config = *pending;
            // The configuration goes out before the loop is started, so the loop runs with it.
            checkStartCommand(kvo::hip::writeEMVCoConfig(comm, m_config),
                              "Could not write EMVCo configuration:");
            checkStartCommand(kvo::hip::pollerEMVCoLoopback(comm, true), "Could not start EMVCo Loopback:");
            // Set only after the start command has passed, and used as the base of every later log
            // stamp.
            m_startTime = std::chrono::system_clock::now();
            emit logReceived(m_startTime, QStringLiteral("Polling started!"));
        });
}

void EMVCoLoopback::stopMeasurement()
{
    stopOnMainConnection([](kvo::hip::HipComm &comm) { return kvo::hip::pollerEMVCoLoopback(comm, false); });
}

bool EMVCoLoopback::handleUpdateRequests(bool &ackPending)
{
    // With nothing pending the pass succeeds without touching the board.
    const auto request = m_request.take();
    if (!request)
        return true;
    m_config = *request;
    // Set as soon as a request is taken, before the outcome of the write is known.
    ackPending = true;
    // A failed write is reported to the caller as false; m_config already holds the new record.
    if (kvo::hip::writeEMVCoConfig(*m_mainComm, m_config).fail()) {
        qCDebug(lcApps) << "Error writing EMVCo app config to device";
        return false;
    }
    return true;
}

HipAbortStatus EMVCoLoopback::processLogEvent(const std::vector<uint8_t> &payload)
{
    if (!eventFits(payload, LOG_STAMP_SIZE, ANY_SIZE, "Corrupt EVT_LOG event received"))
        return HipAbortStatus::CommunicationError;
    // Big-endian: the bytes 00 00 01 F4 give 500 µs. The 32-bit count reaches at most about 71.6
    // minutes.
    const uint32_t micros = uint32_t(payload[0]) << 24 | uint32_t(payload[1]) << 16 |
                            uint32_t(payload[2]) << 8 | uint32_t(payload[3]);
    const auto time = m_startTime + std::chrono::microseconds(micros);
    // Everything after the stamp is UTF-8 text; a 4-byte event gives an empty line.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(payload.data()) + LOG_STAMP_SIZE,
                                           qsizetype(payload.size() - LOG_STAMP_SIZE));
    // The cast brings the sum back to system_clock's own duration, truncating when that duration
    // is coarser than a microsecond.
    emit logReceived(std::chrono::time_point_cast<std::chrono::system_clock::duration>(time), text);
    return HipAbortStatus::NoAbort;
}

HipAbortStatus EMVCoLoopback::processStatusEvent(const std::vector<uint8_t> &payload)
{
    // At least 8 bytes; any bytes past the eighth are ignored.
    if (!eventFits(payload, STATUS_SIZE, ANY_SIZE, "Corrupt EVT_EMVCO_STATUS event received"))
        return HipAbortStatus::CommunicationError;
    EmvCoStatus status;
    // Each byte is cast without a range check; values outside the enums pass through as they are.
    status.polling = LedState(payload[0]);
    status.activate = LedState(payload[1]);
    status.test = LedState(payload[2]);
    status.complete = LedState(payload[3]);
    status.collision = LedState(payload[4]);
    status.cardType = NFCTech(payload[5]); // the card type comes before the protocol on the wire
    status.protocol = kvo::model::NfcProtocolType(payload[6]);
    status.emv = payload[7] != 0;
    emit statusReceived(status);
    return HipAbortStatus::NoAbort;
}

} // namespace kvo::apps

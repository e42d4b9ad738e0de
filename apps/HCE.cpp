/*
 * Runs the board's host card emulation on top of HipApplication. The constructor registers the
 * handler for the HCE notification event. The GUI thread leaves an NDEF message pending. The
 * worker writes that message before starting the emulation loop, and again whenever a new one is
 * pending during the run. Each notification's single byte is emitted as an HCEEvents value.
 */
#include "apps/HCE.h"

#include "apps/logging.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"

#include <QMutex>

namespace kvo::apps {

namespace {

constexpr uint8_t EVT_HCE_NTF = 0xE3;

// Shared by every HCE object: guards the pending message between the GUI thread and the worker.
QMutex ndefUpdateMutex;

} // namespace

HCE::HCE()
    : HipApplication(kvo::hip::Mode::Reader,
                     {{EVT_HCE_NTF,
                       [this](const std::vector<uint8_t> &payload) { return processStatusEvent(payload); }}})
    , m_ndefMessage(ndefUpdateMutex, {}, true)
{}

HCE::~HCE()
{
    abort();
    wait();
}

bool HCE::setNdefMessage(const std::vector<uint8_t> &message)
{
    // Checked before set(), so a refused message leaves the pending one untouched; 254 bytes are
    // accepted, 255 refused.
    if (message.size() > MAX_MESSAGE_SIZE) {
        qCWarning(lcApps).noquote() << "HCE NDEF message of" << message.size()
                                    << "bytes refused: one board command carries at most" << MAX_MESSAGE_SIZE;
        return false;
    }
    m_ndefMessage.set(message);
    return true;
}

void HCE::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult, bool)
{
    runOnMainConnection(
        mainResult.second,
        RequiredConfiguration::Rf | RequiredConfiguration::System | RequiredConfiguration::Polling,
        [this](kvo::hip::HipComm &comm) {
            // take() clears the pending state, so the first loop pass does not write the same
            // message again; with nothing pending, an empty message is written.
            const std::vector<uint8_t> message = m_ndefMessage.take().value_or(std::vector<uint8_t>());
            checkStartCommand(kvo::hip::writeHceConfig(comm, message), "Could not write HCE configuration:");
            checkStartCommand(kvo::hip::hce(comm, true), "Could not start HCE Loop:");
        });
}

bool HCE::handleUpdateRequests(bool &ackPending)
{
    const auto message = m_ndefMessage.take();
    if (!message)
        return true;
    ackPending = true;
    // A refused write returns false, which runMeasurementLoop turns into a communication error
    // that ends the run.
    if (kvo::hip::writeHceConfig(*m_mainComm, *message).fail()) {
        qCDebug(lcApps) << "Error writing HCE Config to device";
        return false;
    }
    return true;
}

void HCE::stopMeasurement()
{
    stopOnMainConnection([](kvo::hip::HipComm &comm) { return kvo::hip::hce(comm, false); });
}

HipAbortStatus HCE::processStatusEvent(const std::vector<uint8_t> &payload)
{
    // Exactly one byte; any other size ends the run with a communication error.
    if (!eventFits(payload, 1, 1, "Corrupt EVT_HCE_NTF event received"))
        return HipAbortStatus::CommunicationError;
    emit statusReceived(HCEEvents(payload[0]));
    return HipAbortStatus::NoAbort;
}

} // namespace kvo::apps

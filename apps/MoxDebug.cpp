#include "apps/MoxDebug.h"

#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "model/BoardIdent.h"

#include <QMetaType>

namespace kvo::apps {

namespace {

// Guards the pending RF output of every MoxDebug between the GUI thread and the worker; the
// worker takes it only inside its pass lock.
std::mutex updateMtx;

} // namespace

MoxDebug::MoxDebug(kvo::model::commands::IKvoCommandExecutor &executor)
    : HipApplication(kvo::hip::Mode::Default, {})
    , m_executor(executor)
    , m_output(updateMtx, RfOutput(), true)
{
    qRegisterMetaType<kvo::model::RfTestWaveform>("kvo::model::RfTestWaveform");
}

MoxDebug::~MoxDebug()
{
    abort();
    wait();
}

void MoxDebug::setRfOutput(kvo::model::RfTestWaveform waveform, uint16_t vddTx, uint8_t amplitude)
{
    m_output.set(RfOutput{waveform, vddTx, amplitude});
    dataAvailable();
}

void MoxDebug::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                            bool /*secondReady*/)
{
    initializeDevice(kvo::hip::DeviceType::Reader);
    configureBoard(RequiredConfiguration::Rf | RequiredConfiguration::System);
    updateBoardIdent(mainResult.second, {});
    emit measurementStarted();
    dataAvailable(); // the first pass switches the output on without waiting for the board
    runMeasurementLoop({*m_mainComm});
}

bool MoxDebug::handleUpdateRequests(bool &ackPending)
{
    const auto output = m_output.take();
    if (!output)
        return true;
    ackPending = true;
    return kvo::hip::rfTestWave(*m_mainComm, static_cast<uint8_t>(output->waveform), output->vddTx,
                                output->amplitude, true)
        .success();
}

void MoxDebug::stopMeasurement()
{
    // Without an identified board there is nobody to switch off; a lost one is reported.
    const bool lost = m_mainLost || (m_mainComm && !m_mainComm->isOpen());
    if (!lost && !kvo::model::BoardIdent::instance()->isSet()) {
        m_mainComm.reset();
        return;
    }
    stopOnMainConnection(
        [](kvo::hip::HipComm &comm) { return kvo::hip::rfTestWave(comm, 0, IDLE_VDD_TX, IDLE_LEVEL, true); });
}

} // namespace kvo::apps

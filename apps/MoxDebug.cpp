#include "apps/MoxDebug.h"

#include "hip/HipComm.h"
#include "hip/HipCommands.h"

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
    // No start command: the first pass switches the output on, without waiting for the board.
    runOnMainConnection(mainResult.second, RequiredConfiguration::Rf | RequiredConfiguration::System,
                        [this](kvo::hip::HipComm &) { dataAvailable(); });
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
    stopOnMainConnection(
        [](kvo::hip::HipComm &comm) { return kvo::hip::rfTestWave(comm, 0, IDLE_VDD_TX, IDLE_LEVEL, true); },
        StopCondition::BoardIdentified);
}

} // namespace kvo::apps

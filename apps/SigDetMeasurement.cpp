/*
 * Measures one signal-detector threshold per object. The constructor keeps the type and parameter
 * and registers NfcType so measurementReceived can carry it across threads. customRunner maps the
 * type to the board's id, opens the main connection with only the RF record, sends one
 * sigDetMeasurement and emits the returned value. No event handlers are registered and stopping
 * sends nothing.
 */
#include "apps/SigDetMeasurement.h"

#include "apps/HipAbortException.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"

#include <QMetaType>

#include <map>

namespace kvo::apps {

namespace {

using kvo::model::NfcType;

// The board's signal-detector technology id: technology in the high nibble (1 A, 2 B, 4 F, 8 V),
// bit rate in the low one.
const std::map<NfcType, uint8_t> idMap{
    {NfcType::TypeA_106, 0x10}, {NfcType::TypeA_212, 0x11}, {NfcType::TypeA_424, 0x12},
    {NfcType::TypeA_848, 0x13}, {NfcType::TypeB_106, 0x20}, {NfcType::TypeB_212, 0x21},
    {NfcType::TypeB_424, 0x22}, {NfcType::TypeB_848, 0x23}, {NfcType::TypeF_212, 0x41},
    {NfcType::TypeF_424, 0x42}, {NfcType::TypeV_026, 0x80}, {NfcType::TypeV_053, 0x81},
    {NfcType::TypeV_106, 0x82},
};

} // namespace

SigDetMeasurement::SigDetMeasurement(kvo::model::NfcType type, uint8_t parameter)
    : HipApplication(kvo::hip::Mode::Default, {})
    , m_type(type)
    , m_parameter(parameter)
{
    // Without this registration a queued connection could not copy the NfcType argument of
    // measurementReceived.
    qRegisterMetaType<kvo::model::NfcType>("NfcType");
}

SigDetMeasurement::~SigDetMeasurement()
{
    abort();
    wait();
}

void SigDetMeasurement::customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                                     bool /*secondReady*/)
{
    const auto id = idMap.find(m_type);
    // A type missing from idMap ends the run before anything is sent to the board.
    if (id == idMap.end()) {
        throw HipAbortException(HipAbortStatus::InitializationFailed,
                                kvo::hip::StatusCode::gui(kvo::hip::GENERAL_ERROR), QString());
    }
    // No start callback: the single command below is the measurement.
    startOnMainConnection(mainResult.second, RequiredConfiguration::Rf, {});

    uint16_t value = 0;
    const kvo::hip::StatusCode status =
        kvo::hip::sigDetMeasurement(*m_mainComm, id->second, m_parameter, value);
    // A failed board status ends the run as CriticalError, keeping the board's status for the
    // message.
    if (status.fail())
        throw HipAbortException(HipAbortStatus::CriticalError, status, QString());
    emit measurementReceived(m_type, value);
}

void SigDetMeasurement::stopMeasurement()
{
    // The measurement ends by itself: nothing to send.
    stopOnMainConnection({});
}

} // namespace kvo::apps

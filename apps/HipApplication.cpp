#include "apps/HipApplication.h"

#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "apps/HipRFConfigurator.h"
#include "apps/logging.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/SystemConfig.h"

#include <QString>

#include <utility>

namespace kvo::apps {

namespace {

// Sends the cached record of that type when there is one; a refusal ends the start.
template <typename Record, typename Write> void sendRecord(Write write, const char *refusalText)
{
    const auto status = Cache::instance()->sendPending<Record>(write);
    if (!status || status->success())
        return;
    qCDebug(lcApps).noquote() << refusalText << QString(*status);
    throw HipAbortException(HipAbortStatus::InitializationFailed, *status, QString());
}

} // namespace

HipApplication::HipApplication(kvo::hip::Mode mode, Handlers &&handlers)
    : HipMeasurement(Cache::instance()->get<std::pair<QString, QString>>(), mode, std::move(handlers))
{}

void HipApplication::configureBoard(RequiredConfiguration required)
{
    if (!m_mainComm)
        throw kvo::hip::HipCmdException(tr("No connection to the board is open."));
    kvo::hip::HipComm &comm = *m_mainComm;
    if (includes(required, RequiredConfiguration::Rf)) {
        QString reason;
        const auto status =
            Cache::instance()->sendPending<kvo::hip::RfConfiguration>([&](const kvo::hip::RfConfiguration &record) {
                HipRFConfigurator configurator(record.datFilePath, comm);
                const kvo::hip::StatusCode result = configurator.updateRFConfig();
                reason = configurator.failureReason();
                return result;
            });
        if (status && status->fail())
            throw HipAbortException(HipAbortStatus::RfConfigFailed, *status, reason);
    }
    if (includes(required, RequiredConfiguration::System)) {
        sendRecord<kvo::hip::SystemConfig>(
            [&comm](const kvo::hip::SystemConfig &record) { return kvo::hip::writeSystemConfig(comm, record); },
            "Could not write system configuration:");
    }
    if (includes(required, RequiredConfiguration::Polling)) {
        sendRecord<kvo::hip::PollingConfiguration>(
            [&comm](const kvo::hip::PollingConfiguration &record) {
                return kvo::hip::writePollingConfig(comm, record);
            },
            "Could not write polling configuration:");
    }
}

} // namespace kvo::apps

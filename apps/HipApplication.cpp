/*
 * Gives HipApplication its port pair from the Cache and its board configuration step.
 * configureBoard runs on the worker once the main connection is open, before an application's
 * start commands. It sends each required record through Cache::sendPending, and acts on a status
 * only when sendPending returns one. An RF failure aborts with its own reason; a system or polling
 * failure goes through checkStartCommand.
 */
#include "apps/HipApplication.h"

#include "apps/BoardPlug.h"
#include "apps/Cache.h"
#include "apps/HipAbortException.h"
#include "apps/HipRFConfigurator.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"
#include "hip/PollingConfiguration.h"
#include "hip/RfConfiguration.h"
#include "hip/SystemConfig.h"

#include <QString>

#include <utility>

namespace kvo::apps {

HipApplication::HipApplication(kvo::hip::Mode mode, Handlers &&handlers)
    : HipMeasurement(Cache::instance()->get<std::pair<QString, QString>>(), mode, std::move(handlers))
{}

void HipApplication::configureBoard(RequiredConfiguration required)
{
    // The connection comes from initializeDevice; without it there is no board to configure.
    if (!m_mainComm)
        throw kvo::hip::HipCmdException(tr("No connection to the board is open."));
    kvo::hip::HipComm &comm = *m_mainComm;
    // Done before any sendPending, so records this board may not hold are due again.
    Cache::instance()->useBoard(BoardPlug::of(m_ports.first));
    if (includes(required, RequiredConfiguration::Rf)) {
        QString reason;
        const auto status = Cache::instance()->sendPending<kvo::hip::RfConfiguration>(
            [&](const kvo::hip::RfConfiguration &record) {
                HipRFConfigurator configurator(record.datFilePath, comm);
                const kvo::hip::StatusCode result = configurator.updateRFConfig();
                // Taken inside the lambda because the configurator lives only there; the reason
                // becomes the abort's detail.
                reason = configurator.failureReason();
                return result;
            });
        // An RF failure aborts as RfConfigFailed with the configurator's reason, while system and
        // polling refusals abort as InitializationFailed through checkStartCommand.
        if (status && status->fail())
            throw HipAbortException(HipAbortStatus::RfConfigFailed, *status, reason);
    }
    // A record the cache does not hold went to this board before and has not changed since.
    if (includes(required, RequiredConfiguration::System)) {
        if (const auto status = Cache::instance()->sendPending<kvo::hip::SystemConfig>(
                [&comm](const kvo::hip::SystemConfig &record) {
                    return kvo::hip::writeSystemConfig(comm, record);
                }))
            checkStartCommand(*status, "Could not write system configuration:");
    }
    if (includes(required, RequiredConfiguration::Polling)) {
        if (const auto status = Cache::instance()->sendPending<kvo::hip::PollingConfiguration>(
                [&comm](const kvo::hip::PollingConfiguration &record) {
                    return kvo::hip::writePollingConfig(comm, record);
                }))
            checkStartCommand(*status, "Could not write polling configuration:");
    }
}

} // namespace kvo::apps

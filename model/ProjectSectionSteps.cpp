#include "model/ProjectSections.h"

#include "model/AppConfigDebug.h"
#include "model/AppConfigListenerOemParams.h"
#include "model/AppConfigPollerParams.h"
#include "model/AppConfigPollingSetting.h"
#include "model/CardModeSetting.h"
#include "model/EmvCoSettingsParam.h"
#include "model/FeliCaSettingsParam.h"
#include "model/GpioSetting.h"
#include "model/RxSetting.h"
#include "model/SystemConfig.h"
#include "model/TxSettingsSection.h"

namespace kvo::model {

// To add a section: write its two steps (signatures in ProjectSections.h) beside its settings
// class, include their header here and add one line below; a section whose values are read
// other than in the shared value forms adds its reading rule, and a step that keeps one member's
// text as the file holds it names that member. The key must be one of
// sectionLayouts(); a section that several settings classes share gets one line per class, in
// the order their keys are read. Example:
//     {QLatin1StringView("RX_settings"), &readRxSettings, &writeRxSettings},
const std::vector<SectionStep> &sectionSteps()
{
    static const std::vector<SectionStep> steps{
        {QLatin1StringView("AppConfig"), &readSystemConfig, &writeSystemConfig},
        {QLatin1StringView("AppConfig"), &readGpioSettings, &writeGpioSettings},
        {QLatin1StringView("AppConfigPolling"), &readAppConfigPolling, &writeAppConfigPolling},
        {QLatin1StringView("CardMode_settings"), &readCardModeSettings, &writeCardModeSettings},
        {QLatin1StringView("RX_settings"), &readRxSettings, &writeRxSettings},
        {QLatin1StringView("TX_settings"), &readTxSettings, &writeTxSettings, &readingOfTxSettingsValue},
        {QLatin1StringView("EmvCo_settings"), &readEmvCoSettings, &writeEmvCoSettings},
        {QLatin1StringView("FeliCa_settings"), &readFelicaSettings, &writeFelicaSettings},
        {QLatin1StringView("FeliCa_settings"), &readFelicaCommands, &writeFelicaCommands, nullptr,
         FELICA_COMMANDS_KEY},
        {QLatin1StringView("ListenerSettings"), nullptr, &writeListenerSettings},
        {QLatin1StringView("AppConfigPollerParams"), &readAppConfigPollerParams, &writeAppConfigPollerParams,
         &readingOfPollerValue},
        {QLatin1StringView("AppConfigListenerOemParams"), &readAppConfigListenerOemParams,
         &writeAppConfigListenerOemParams, &readingOfListenerOemValue},
        {QLatin1StringView("AppConfigWLCDebug"), &readAppConfigDebug, &writeAppConfigDebug},
    };
    return steps;
}

} // namespace kvo::model

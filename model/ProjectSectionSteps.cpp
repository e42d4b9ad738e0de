#include "model/ProjectSections.h"

#include "model/GpioSetting.h"
#include "model/RxSetting.h"
#include "model/SystemConfig.h"
#include "model/TxSettingsSection.h"

namespace kvo::model {

// To add a section: write its two steps (signatures in ProjectSections.h) beside its settings
// class, include their header here and add one line below. The key must be one of
// sectionLayouts(); a section that several settings classes share gets one line per class, in
// the order their keys are read. Example:
//     {QLatin1StringView("RX_settings"), &readRxSettings, &writeRxSettings},
const std::vector<SectionStep> &sectionSteps()
{
    static const std::vector<SectionStep> steps{
        {QLatin1StringView("AppConfig"), &readSystemConfig, &writeSystemConfig},
        {QLatin1StringView("AppConfig"), &readGpioSettings, &writeGpioSettings},
        {QLatin1StringView("RX_settings"), &readRxSettings, &writeRxSettings},
        {QLatin1StringView("TX_settings"), &readTxSettings, &writeTxSettings},
    };
    return steps;
}

} // namespace kvo::model

/*
 * Holds the fixed table of supported evaluation set-ups and the list of serial device names for
 * this product line. Both are built from constants, so every caller sees the same values.
 */
#include "config/boardsetups.h"

#include "config/settingskeys.h"
#include "model/version.h"

namespace kvo::config {

namespace {

// These names are shared by several rows so that the rows cannot drift apart in spelling.
const QString KVO711K_MCU_MB = QStringLiteral("KVO711K-MCU-MB");
const QString ANTENNA_36X36 = QStringLiteral("36x36_T3_W050_G025");
const QString ANTENNA_50X50 = QStringLiteral("50x50_T2_W075_G025");

// Row 1's antenna is lower case on purpose: it names an existing default project.
const std::vector<SetupEntry> supportedSetupList{
    {QStringLiteral("KVO711K-MCU-MB KVO711K 50x50mm"),
     {KVO711K_MCU_MB, QStringLiteral("KVO711K"), QStringLiteral("50x50_t2_w075_g025")}},
    {QStringLiteral("KVO711K-MCU-MB KVO711K 24x40mm"),
     {KVO711K_MCU_MB, QStringLiteral("KVO711K"), QStringLiteral("24x40mm")}},
    {QStringLiteral("KVO716K for IoT KVO716K 36x36mm"),
     {version::TARSOLA_SUPPORTED_EB_KVO716IOT_LEGACY, QStringLiteral("KVO716K"), ANTENNA_36X36}},
    {QStringLiteral("KVO716KIOTEB KVO716K 36x36mm"),
     {version::TARSOLA_SUPPORTED_EB_KVO716IOT, QStringLiteral("KVO716K"), ANTENNA_36X36}},
    {QStringLiteral("KVO7XXKEB KVO731K 50x50mm"),
     {version::TARSOLA_SUPPORTED_EB_KVO7XXKEB, QStringLiteral("KVO731K"), ANTENNA_50X50}},
    {QStringLiteral("KVO7XXKEB KVO741K 50x50mm"),
     {version::TARSOLA_SUPPORTED_EB_KVO7XXKEB, QStringLiteral("KVO741K"), ANTENNA_50X50}},
};

} // namespace

// The reference stays valid for the whole program, because the table is a namespace-scope object
// that nothing changes.
const std::vector<SetupEntry> &supportedSetups()
{
    return supportedSetupList;
}

// A single-entry list, so first() and last() name the same device.
QStringList getSerialDeviceNames()
{
    return {DEVICE_NAME_EVALBOARD};
}

} // namespace kvo::config

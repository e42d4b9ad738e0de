/*
 * Holds the per-type Miller widths; a change marks the configuration, then emits correctSettings()
 * before settingsUpdated().
 */
#include "model/TxPowerSettings.h"

#include "model/KvoConfig.h"

namespace kvo::model {

TxPowerSettings::TxPowerSettings(QObject *parent)
    : QObject(parent)
{}

void TxPowerSettings::setMillerWidth(NfcType type, unsigned char width)
{
    if (width == millerWidth(type))
        return;
    m_millerWidth.insert(type, width);
    KvoConfig::markUpdated(this);
    emit correctSettings();
    emit settingsUpdated();
}

} // namespace kvo::model

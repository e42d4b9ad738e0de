#include "model/TxSettingLpcd.h"

#include "model/KvoConfig.h"

#include <QMetaType>

namespace kvo::model {

TxSettingLpcd::TxSettingLpcd(QObject *parent)
    : QObject(parent)
    , m_lpcdThreshold(this, 0.0)
{
    // Lets 8-bit values travel in queued signal arguments under this name.
    qRegisterMetaType<uint8_t>("uint8_t");
    connect(&m_lpcdThreshold, &SettableEntity::valueChanged, this, [this] {
        KvoConfig::markUpdated(this);
        emit settingsUpdated();
    });
}

} // namespace kvo::model

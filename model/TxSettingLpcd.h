#pragma once

#include "model/SettableEntity.h"

#include <QObject>

#include <cstdint>

namespace kvo::model {

// Low-power card detection (LPCD) and impedance change detection (ICD). The values come from
// the project file; before one is read they are 0.
class TxSettingLpcd : public QObject
{
    Q_OBJECT
public:
    explicit TxSettingLpcd(QObject *parent = nullptr);

    // The detection threshold; a change of it marks the configuration and emits settingsUpdated().
    SettableEntity *lpcdThreshold() { return &m_lpcdThreshold; }
    const SettableEntity *lpcdThreshold() const { return &m_lpcdThreshold; }

    // Fields are changed only through setSetting().
    int8_t gainCalibrationThreshold = 0;
    uint8_t settlingTime = 0; // µs; the editor allows 7..255
    uint8_t ldoSettling = 0;
    int8_t icdGainCalibrationThreshold = 0;
    uint8_t icdThreshold = 0; // the editor allows 0x01..0x3F

signals:
    void settingsUpdated();
    void correctSettings();

private:
    SettableEntity m_lpcdThreshold;
};

} // namespace kvo::model

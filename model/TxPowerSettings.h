#pragma once

#include "model/TypeNames.h"

#include <QMap>
#include <QObject>

#include <cstdint>

namespace kvo::model {

// The transmitter's power settings: Miller pulse widths, antenna output, phase offset,
// power-amplifier mode, dynamic power control thresholds and the maximum antenna voltage.
class TxPowerSettings : public QObject
{
    Q_OBJECT
public:
    explicit TxPowerSettings(QObject *parent = nullptr);

    // 0 for a type without an entry; only the types that have a Miller pulse get one.
    uint8_t millerWidth(NfcType type) const { return m_millerWidth.value(type, 0); }
    const QMap<NfcType, uint8_t> &millerWidth() const { return m_millerWidth; }
    // A setter like the others; a width of 0 for a type without an entry adds none.
    void setMillerWidth(NfcType type, unsigned char width);

    // Fields are changed only through setSetting().
    bool singleEnded = false;  // needs a hardware change on the board
    int32_t txPhaseOffset = 0; // steps of 1/fc, relative to the receiver
    PowerAmplifierMode powerAmplifierMode = PowerAmplifierMode::Standard;
    int32_t txDpcUpperThreshold = 0;
    int32_t txDpcLowerThreshold = 0;
    int32_t maxAntennaVoltage = 0;

signals:
    void settingsUpdated();
    void correctSettings();

private:
    QMap<NfcType, uint8_t> m_millerWidth;
};

} // namespace kvo::model

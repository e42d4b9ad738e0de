#pragma once

#include <QObject>

#include <cstdint>

namespace kvo::model {

// Timing and power parameters of the KMB61420 wireless-charging poller chip. This line neither
// reads nor writes them, so they keep these defaults for the life of the configuration.
class AppConfigQuenmarshSetting : public QObject
{
    Q_OBJECT
public:
    explicit AppConfigQuenmarshSetting(QObject *parent);

    // Leading bytes of the chip's parameter block that no project file names.
    uint8_t reserved1 = 0;
    uint8_t reserved2 = 0;
    uint8_t reserved3 = 0;
    uint8_t reserved4 = 0;
    uint8_t discoveryIdleTime = 0x01;
    uint8_t lpcdHybridMode = 0x00;
    uint8_t icdEn = 0x01;
    uint8_t lstRstTime = 0x00;
    uint8_t wptTxWaveMax = 0x8E;
    uint8_t wptTxWaveMin = 0x2C;
    uint8_t wptTxWaveInit = 0x3E;
    uint8_t wptPostTxWave = 0x00;
    uint8_t wptPostTxWaveMax = 0x59;
    uint8_t pwrAdjStepSel = 0x00;
    uint8_t pwrClass = 0x03;
    uint8_t tempErrTh = 0x78;
    uint8_t xtalTrim = 0x0C;
    uint8_t waitPcPeriod = 0x0A;

signals:
    void settingsUpdated();
    void correctSettings();
};

} // namespace kvo::model

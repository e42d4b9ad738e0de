/*
 * Holds the OEM parameter set of a wireless-charging listener as plain fields, all zero when
 * default-constructed. The defaulted equality lets code check whether a set has changed.
 */
#pragma once

#include <cstdint>

namespace kvo::hip {

// OEM parameters of a wireless-charging listener, each the model's value unchanged. Kept current
// for that product line; no command of the reader line sends them.
struct ListenerOemParamsConfiguration
{
    uint8_t chargeCurrent = 0;
    uint8_t chargeCurrentCold = 0;
    uint8_t chargeCurrentHot = 0;
    uint8_t terminationCurrent = 0;
    uint8_t trickleChargeVoltage = 0;
    uint8_t terminationVoltage = 0;
    uint8_t terminationVoltageCold = 0;
    uint8_t terminationVoltageHot = 0;
    uint8_t rechargeVoltage = 0;
    uint8_t underVoltageLockout = 0;
    uint8_t deadBatteryDetection = 0;
    uint8_t chargerEnable = 0;
    uint8_t powerRegulationLoop = 0;
    uint8_t trickleChargeSupplyCurrent = 0;
    uint8_t ntcMode = 0;
    uint8_t ntcBeta = 0;
    uint8_t vddcHighThreshold = 0;
    uint8_t vddcLowThreshold = 0;
    uint8_t vdBatOffsetHigh = 0;
    uint8_t vdBatOffsetLow = 0;
    uint8_t hostWptDurationInt = 0;
    uint8_t hostWptDurationIntForce = 0;
    uint8_t adjWptDurationInt = 0;
    uint8_t tcmWptDurationInt = 0;
    uint8_t ccmWptDurationInt = 0;
    uint8_t cvmWptDurationInt = 0;
    uint8_t tcmTimeout = 0;
    uint8_t ccmTimeout = 0;
    uint8_t cvmTimeout = 0;
    uint8_t gpio1Configuration = 0;
    uint8_t gpio0Configuration = 0;
    uint8_t capWtInt = 0;
    uint8_t i2cAddress = 0;
    uint8_t irqPolarity = 0;
    uint8_t smMinPressTime = 0;
    uint8_t vdMcuMode = 0;
    uint8_t vdMcuLdoSel = 0;
    uint8_t vdSysEn = 0;
    uint8_t vdSysGuardTime = 0;
    uint8_t resistiveMod = 0;
    uint8_t resistiveSet = 0;
    // The one 16-bit field; every other parameter is a single byte.
    uint16_t icOverpowerThreshold = 0;
    uint8_t wlcCapRecord = 0;
    uint8_t wptReqSel = 0;
    uint8_t ntcThresholdOffsetHot = 0;
    uint8_t ntcThresholdOffsetCold = 0;
    uint8_t enableChargingDuringCommunication = 0;

    // A defaulted operator== compares every field in declaration order, so two sets are equal only
    // when all of their values match.
    friend bool operator==(const ListenerOemParamsConfiguration &,
                           const ListenerOemParamsConfiguration &) = default;
};

} // namespace kvo::hip

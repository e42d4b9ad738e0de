/*
 * Each convertConfig overload reads one settings object and fills the matching board structure,
 * keeping nothing between calls. The polling overload derives its enable, listen-mode and wake-up
 * flags from combinations of settings. The system and poller overloads send 0 for a temperature
 * shutdown that is switched off. The poller overload also turns percentage levels into register
 * codes through amplitudeCode, while the listener overload copies every field unchanged. lowByte
 * narrows the wider index and temperature settings to the board's one-byte fields.
 */
#include "apps/PollingConfigConverter.h"

#include "model/AppConfigListenerOemParams.h"
#include "model/AppConfigPollerParams.h"
#include "model/AppConfigPollingSetting.h"
#include "model/SystemConfig.h"
#include "model/utils.h"

#include <cmath>

namespace kvo::apps {

namespace {

uint8_t lowByte(int32_t value)
{
    // Keeps the low 8 bits, so out-of-range values wrap: 300 (0x12C) becomes 44 (0x2C), and −1
    // becomes 255.
    return static_cast<uint8_t>(value & 0xFF);
}

// A level in percent as a wave-amplitude register code. Percentages outside 0 to 100 (a hand-edited
// project has no editor to keep them in range) take the nearest end, so they never wrap in the byte.
uint8_t amplitudeCode(double percent)
{
    // NaN is tested first because every comparison with NaN is false, so it would otherwise pass
    // both range checks and reach the conversion.
    if (std::isnan(percent) || percent <= 0.0)
        return 0;
    if (percent >= 100.0)
        return static_cast<uint8_t>(kvo::model::waveAmpToRegister(100.0));
    return static_cast<uint8_t>(kvo::model::waveAmpToRegister(percent));
}

} // namespace

kvo::hip::PollingConfiguration convertConfig(const kvo::model::AppConfigPollingSetting *setting)
{
    // setting is dereferenced without a check and must not be null.
    const auto &s = *setting;
    // Polling is enabled by any poll type being selected, not by a switch of its own.
    const bool polling = s.pollsAnyType();
    // A pollIdleTime of 0 means the cycle has no idle phase, which switches off the wake-up
    // sources below.
    const bool idles = s.pollIdleTime != 0;
    // Field detection needs a listen phase that offers something, and time without polling.
    const bool lpfdAllowed = s.listensAsCard() && (!polling || idles);

    kvo::hip::PollingConfiguration r;
    r.appId = s.readerApplication;
    r.pollEnabled = polling ? 1 : 0;
    r.pollMode = static_cast<uint8_t>(s.pollMode);
    r.enableDdpc = s.enableDDPC;
    r.pollCycle = s.pollCycle;
    r.enableLpcdNotification = s.enableLPCDNotification;
    r.pollIdleTime = static_cast<uint32_t>(s.pollIdleTime);
    r.pollTypeA = s.pollTypeA;
    r.pollFreqA = s.pollFreqA;
    r.pollTypeADeviceLimit = s.pollTypeADeviceLimit;
    r.pollTypeB = s.pollTypeB;
    r.pollFreqB = s.pollFreqB;
    r.pollTypeBDeviceLimit = s.pollTypeBDeviceLimit;
    r.pollTypeF212 = s.pollTypeF212;
    r.pollTypeF424 = s.pollTypeF424;
    r.pollFreqF = s.pollFreqF;
    r.pollTypeFDeviceLimit = s.pollTypeFDeviceLimit;
    r.pollTypeV = s.pollTypeV;
    r.pollFreqV = s.pollFreqV;
    r.pollTypeVDeviceLimit = s.pollTypeVDeviceLimit;
    r.disableIsoDep = s.disableIsoDep;
    r.disableNfcDep = s.disableNfcDep;
    r.pollIsoDepHbrIdx = lowByte(s.pollIsoDepHbrIdx);
    r.pollNfcDepHbrIdx = lowByte(s.pollNfcDepHbrIdx);
    // 0 when not listening; when listening, 3 with RF notifications and 1 without.
    r.listenMode = !s.listening ? 0 : (s.listenRfNtf ? 3 : 1);
    r.listenTypeA = s.listenTypeA;
    r.listenTypeB = s.listenTypeB;
    r.listenTypeF212 = s.listenTypeF212;
    r.listenTypeF424 = s.listenTypeF424;
    r.listenIsoDepIdx = lowByte(s.listenIsoDepIdx);
    r.listenNfcDepIdx = lowByte(s.listenNfcDepIdx);
    r.bailOutIdx = lowByte(s.bailOutIdx);
    // Wake-up sources act only during an idle time.
    r.wakeUpTimer = idles && s.wakeUpTimer;
    // Also needs lpfdAllowed. With polling on and an idle time of 0, field-detection wake-up is
    // sent off even when selected. The same holds when the listen phase offers no card type.
    r.wakeUpLpfd = lpfdAllowed && s.wakeUpLPFD;
    r.wakeUpHif = idles && s.wakeUpHIF;
    r.wakeUpByGpio = idles && s.wakeUpByGpio;
    r.pollAcm = s.pollAcm;
    r.pollAcmBitRate = lowByte(s.pollAcmBitRate);
    return r;
}

kvo::hip::SystemConfig convertConfig(const kvo::model::SystemConfig *setting)
{
    kvo::hip::SystemConfig r;
    r.peripheralsEnable = setting->peripheralsEnable;
    r.dcdcVoltage = setting->vddtxVoltage;
    // 0 when the shutdown is switched off; otherwise only its low byte goes out, so 300 would be
    // sent as 44.
    r.shutdownTemp = setting->shutdownTempEnabled ? lowByte(setting->shutdownTemp) : 0;
    r.spiClockFrequency = static_cast<uint32_t>(setting->spiClockFrequency);
    return r;
}

kvo::hip::PollerParamsConfiguration convertConfig(const kvo::model::AppConfigPollerParams *setting)
{
    const auto &s = *setting;
    kvo::hip::PollerParamsConfiguration r;
    r.idleTime = static_cast<uint32_t>(s.idleTime);
    r.sleepInterval = static_cast<uint32_t>(s.sleepInterval);
    // Mode 2 runs the card detection for a number of loops; every other mode but 0 is mode 1.
    r.pollingMode = s.pollingMode == 0 ? 0 : (s.pollingMode == 2 ? s.lpcdLoops : 1);
    // Set to 1 whatever the settings hold.
    r.pollerEnabled = 1;
    // Inverted: pollType true gives 0 and false gives 1, and all three flags always carry the same
    // value.
    const uint8_t pollTypeFlag = s.pollType ? 0 : 1;
    r.pollTypeFlag1 = pollTypeFlag;
    r.pollTypeFlag2 = pollTypeFlag;
    r.pollTypeFlag3 = pollTypeFlag;
    r.wptIcdEnable = s.wptIcdEnable;
    r.wptPostPwrOption = s.wptPostPwrOption;
    // A level at or below 0 (or NaN) is sent as 0, and one at or above 100 as the code of 100.
    r.wptPowerLevelMin = amplitudeCode(s.wptPowerLevelMin);
    r.wptPowerLevelMax = amplitudeCode(s.wptPowerLevelMax);
    r.wptPowerLevelInitial = amplitudeCode(s.wptPowerLevelInitial);
    r.wptPostPwrLevel = amplitudeCode(s.wptPostPwrLevel);
    r.wptPostPwrThreshold = amplitudeCode(s.wptPostPwrThreshold);
    // 0 when the shutdown is disabled, as in the system overload, but here the value is copied
    // without lowByte.
    r.temperatureShutdown = s.temperatureShutdownEnabled ? s.temperatureShutdown : 0;
    r.peripheralsEnable = s.peripheralsEnable;
    r.vddtxVoltage = s.vddtxVoltage;
    return r;
}

kvo::hip::ListenerOemParamsConfiguration convertConfig(const kvo::model::AppConfigListenerOemParams *setting)
{
    const auto &s = *setting;
    kvo::hip::ListenerOemParamsConfiguration r;
    // Field-by-field copy with no conversion, clamping or range check.
    r.chargeCurrent = s.chargeCurrent;
    r.chargeCurrentCold = s.chargeCurrentCold;
    r.chargeCurrentHot = s.chargeCurrentHot;
    r.terminationCurrent = s.terminationCurrent;
    r.trickleChargeVoltage = s.trickleChargeVoltage;
    r.terminationVoltage = s.terminationVoltage;
    r.terminationVoltageCold = s.terminationVoltageCold;
    r.terminationVoltageHot = s.terminationVoltageHot;
    r.rechargeVoltage = s.rechargeVoltage;
    r.underVoltageLockout = s.underVoltageLockout;
    r.deadBatteryDetection = s.deadBatteryDetection;
    r.chargerEnable = s.chargerEnable;
    r.powerRegulationLoop = s.powerRegulationLoop;
    r.trickleChargeSupplyCurrent = s.trickleChargeSupplyCurrent;
    r.ntcMode = s.ntcMode;
    r.ntcBeta = s.ntcBeta;
    r.vddcHighThreshold = s.vddcHighThreshold;
    r.vddcLowThreshold = s.vddcLowThreshold;
    r.vdBatOffsetHigh = s.vdBatOffsetHigh;
    r.vdBatOffsetLow = s.vdBatOffsetLow;
    r.hostWptDurationInt = s.hostWptDurationInt;
    r.hostWptDurationIntForce = s.hostWptDurationIntForce;
    r.adjWptDurationInt = s.adjWptDurationInt;
    r.tcmWptDurationInt = s.tcmWptDurationInt;
    r.ccmWptDurationInt = s.ccmWptDurationInt;
    r.cvmWptDurationInt = s.cvmWptDurationInt;
    r.tcmTimeout = s.tcmTimeout;
    r.ccmTimeout = s.ccmTimeout;
    r.cvmTimeout = s.cvmTimeout;
    r.gpio1Configuration = s.gpio1Configuration;
    r.gpio0Configuration = s.gpio0Configuration;
    r.capWtInt = s.capWtInt;
    r.i2cAddress = s.i2cAddress;
    r.irqPolarity = s.irqPolarity;
    r.smMinPressTime = s.smMinPressTime;
    r.vdMcuMode = s.vdMcuMode;
    r.vdMcuLdoSel = s.vdMcuLdoSel;
    r.vdSysEn = s.vdSysEn;
    r.vdSysGuardTime = s.vdSysGuardTime;
    r.resistiveMod = s.resistiveMod;
    r.resistiveSet = s.resistiveSet;
    r.icOverpowerThreshold = s.icOverpowerThreshold;
    r.wlcCapRecord = s.wlcCapRecord;
    r.wptReqSel = s.wptReqSel;
    r.ntcThresholdOffsetHot = s.ntcThresholdOffsetHot;
    r.ntcThresholdOffsetCold = s.ntcThresholdOffsetCold;
    r.enableChargingDuringCommunication = s.enableChargingDuringCommunication;
    return r;
}

} // namespace kvo::apps

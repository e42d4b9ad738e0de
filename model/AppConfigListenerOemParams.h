#pragma once

#include "model/jsonvalues.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QStringView>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// The OEM parameters of the wireless-charging listener (the device being charged). This line has
// no editor for them; they are kept so that a project passes through without losing them. Fields
// change through setSetting().
class AppConfigListenerOemParams : public QObject
{
    Q_OBJECT
public:
    explicit AppConfigListenerOemParams(QObject *parent);

    uint8_t chargeCurrent = 0;
    uint8_t chargeCurrentCold = 0;
    uint8_t chargeCurrentHot = 0;
    uint8_t terminationCurrent = 0;
    uint8_t trickleChargeVoltage = 0;
    uint8_t terminationVoltage = 0;
    uint8_t terminationVoltageCold = 0;
    uint8_t terminationVoltageHot = 0;
    uint8_t rechargeVoltage = 0;
    bool underVoltageLockout = false;
    bool deadBatteryDetection = false;
    bool chargerEnable = false;
    uint8_t powerRegulationLoop = 0;
    uint8_t trickleChargeSupplyCurrent = 0;
    uint8_t ntcMode = 0;
    uint8_t ntcBeta = 0;
    uint8_t vddcHighThreshold = 0;
    uint8_t vddcLowThreshold = 0;
    uint8_t vdBatOffsetHigh = 0;
    uint8_t vdBatOffsetLow = 0;
    uint8_t hostWptDurationInt = 0;
    bool hostWptDurationIntForce = false;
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
    bool vdSysEn = false;
    bool enableChargingDuringCommunication = false;
    uint8_t vdSysGuardTime = 0;
    uint8_t resistiveMod = 0;
    uint8_t resistiveSet = 0;
    uint16_t icOverpowerThreshold = 0;
    bool wlcCapRecord = false;
    uint8_t wptReqSel = 0;
    uint8_t ntcThresholdOffsetHot = 0;
    uint8_t ntcThresholdOffsetCold = 0;

signals:
    void settingsUpdated();
    void correctSettings();
};

// The steps of the section "AppConfigListenerOemParams" (content: the section's object). Every
// value is base-16 text, and is spelled as one ("af" is "AF").
void readAppConfigListenerOemParams(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeAppConfigListenerOemParams(const KvoConfig &config, QJsonObject &content);
ValueReading readingOfListenerOemValue(QStringView member, const QJsonValue &fileValue,
                                       const QJsonValue &saved);

// The writing step of the section "ListenerSettings": an empty charge-load sequence. This line
// never reads the section.
void writeListenerSettings(const KvoConfig &config, QJsonObject &content);

} // namespace kvo::model

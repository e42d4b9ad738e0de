/*
 * Maps each listener OEM field to its JSON key in one table, so that reading and writing walk the
 * same 47 entries in the same order. Reading converts every value from base-16 text through
 * readHexParam and writing back through writeHexParam, each chosen by the field's own type (bool,
 * 8 or 16 bits). The comparison of a file value with a saved one treats every key alike as hex
 * text. The second section, ListenerSettings, is written here but has no reading step in this
 * file.
 */
#include "model/AppConfigListenerOemParams.h"

#include "model/KvoConfig.h"
#include "model/fieldkeys.h"
#include "model/jsonvalues.h"

#include <QJsonArray>

#include <array>

namespace kvo::model {

namespace {

using Setting = AppConfigListenerOemParams;

using ListenerOemKey = FieldKey<Setting, bool, uint8_t, uint16_t>;

// In reading order, which puts "EnableChargingDuringCommunication" last.
const std::array<ListenerOemKey, 47> LISTENER_OEM_KEYS{{
    {"ChargeCurrent", &Setting::chargeCurrent},
    {"ChargeCurrentCold", &Setting::chargeCurrentCold},
    {"ChargeCurrentHot", &Setting::chargeCurrentHot},
    {"TerminationCurrent", &Setting::terminationCurrent},
    {"TrickleChargeVoltage", &Setting::trickleChargeVoltage},
    {"TerminationVoltage", &Setting::terminationVoltage},
    {"TerminationVoltageCold", &Setting::terminationVoltageCold},
    {"TerminationVoltageHot", &Setting::terminationVoltageHot},
    {"RechargeVoltage", &Setting::rechargeVoltage},
    {"UnderVoltageLockout", &Setting::underVoltageLockout},
    {"DeadBatteryDetection", &Setting::deadBatteryDetection},
    {"ChargerEnable", &Setting::chargerEnable},
    {"PowerRegulationLoop", &Setting::powerRegulationLoop},
    {"TrickleChargeSupplyCurrent", &Setting::trickleChargeSupplyCurrent},
    {"NtcMode", &Setting::ntcMode},
    {"NtcBeta", &Setting::ntcBeta},
    {"VddcHighThreshold", &Setting::vddcHighThreshold},
    {"VddcLowThreshold", &Setting::vddcLowThreshold},
    {"VdBatOffsetHigh", &Setting::vdBatOffsetHigh},
    {"VdBatOffsetLow", &Setting::vdBatOffsetLow},
    {"HostWptDurationInt", &Setting::hostWptDurationInt},
    {"HostWptDurationIntForce", &Setting::hostWptDurationIntForce},
    {"AdjWptDurationInt", &Setting::adjWptDurationInt},
    {"TcmWptDurationInt", &Setting::tcmWptDurationInt},
    {"CcmWptDurationInt", &Setting::ccmWptDurationInt},
    {"CvmWptDurationInt", &Setting::cvmWptDurationInt},
    {"TcmTimeout", &Setting::tcmTimeout},
    {"CcmTimeout", &Setting::ccmTimeout},
    {"CvmTimeout", &Setting::cvmTimeout},
    {"Gpio1Configuration", &Setting::gpio1Configuration},
    {"Gpio0Configuration", &Setting::gpio0Configuration},
    {"CapWtInt", &Setting::capWtInt},
    {"I2cAddress", &Setting::i2cAddress},
    {"IrqPolarity", &Setting::irqPolarity},
    {"SmMinPressTime", &Setting::smMinPressTime},
    {"VdMcuMode", &Setting::vdMcuMode},
    {"VdMcuLdoSel", &Setting::vdMcuLdoSel},
    {"VdSysEn", &Setting::vdSysEn},
    {"VdSysGuardTime", &Setting::vdSysGuardTime},
    {"ResistiveMod", &Setting::resistiveMod},
    {"ResistiveSet", &Setting::resistiveSet},
    {"IcOverpowerThreshold", &Setting::icOverpowerThreshold},
    {"WlcCapRecord", &Setting::wlcCapRecord},
    {"WptReqSel", &Setting::wptReqSel},
    {"NtcThresholdOffsetHot", &Setting::ntcThresholdOffsetHot},
    {"NtcThresholdOffsetCold", &Setting::ntcThresholdOffsetCold},
    {"EnableChargingDuringCommunication", &Setting::enableChargingDuringCommunication},
}};

} // namespace

// Holds only plain fields; they start at zero or false until a project is read, and the read step
// sets them through the key table.
AppConfigListenerOemParams::AppConfigListenerOemParams(QObject *parent)
    : QObject(parent)
{}

// A missing key or text that is no base-16 number reads as 0, and is stored as such. A number
// beyond its field keeps the field's low bits.
void readAppConfigListenerOemParams(const QJsonObject &content, KvoConfig &config, ReadNotes &)
{
    // The lambda's T cannot be deduced from its arguments, so readFieldKeys must name it
    // explicitly for each table entry; readHexParam then parses that key's text into a value of
    // that type, which ends up in the entry's member.
    readFieldKeys(config.appConfigListenerOemParams(), LISTENER_OEM_KEYS, content,
                  []<typename T>(const QJsonObject &object, QLatin1StringView key) {
                      return readHexParam<T>(object, key);
                  });
}

// The member name is ignored: every listener value is hex text, so one comparison serves all 47
// keys alike.
ValueReading readingOfListenerOemValue(QStringView, const QJsonValue &fileValue, const QJsonValue &saved)
{
    return hexReadingOf(fileValue, saved);
}

void writeAppConfigListenerOemParams(const KvoConfig &config, QJsonObject &content)
{
    // The generic lambda lets writeHexParam be chosen by each field's type, bool, uint8_t or
    // uint16_t, so the written text matches the field's width.
    writeFieldKeys(config.appConfigListenerOemParams(), LISTENER_OEM_KEYS, content,
                   [](auto value) { return writeHexParam(value); });
}

// The configuration is not consulted; the written sequence is always empty.
void writeListenerSettings(const KvoConfig & /*config*/, QJsonObject &content)
{
    // An empty array keeps the key present in the saved file.
    content.insert(QLatin1StringView("ChargeLoadSequence"), QJsonArray());
}

} // namespace kvo::model

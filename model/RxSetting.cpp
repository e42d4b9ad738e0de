/*
 * Reads and writes the receiver settings of every NFC type in nfcTypeMap, each as an object under
 * the type's name. Reading stores gain, threshold and input resistance through setSetting only
 * where the file gives a readable value. Writing rebuilds every type's object from the current
 * values, with units on gain and resistance and a bare number for the threshold.
 */
#include "model/RxSetting.h"

#include "model/KvoConfig.h"
#include "model/TypeNames.h"
#include "model/jsonvalues.h"
#include "model/settingsutils.h"
#include "model/utils.h"

#include <QLatin1StringView>

namespace kvo::model {

namespace {

const QLatin1StringView GAIN("Gain");
const QLatin1StringView RX_THRESHOLD("Rx_Threshold");
const QLatin1StringView RX_INPUT_RESISTANCE("Rx_Input_Resistance");
// Not a setting: the conversion rules read it for the V types, so it is always written there.
const QLatin1StringView SLICER_THRESHOLD_SELECTION("SlicerThresholdSelection");
// The fixed text written as the selection for the V types; reading never takes it back.
const QLatin1StringView SLICER_THRESHOLD("peak - 93.8%");

void readRxBaseTypes(const QJsonObject &object, RxSetting *settings)
{
    // A key that readIntQuantity yields nothing for leaves its field unchanged.
    if (const auto gain = readIntQuantity(object, GAIN, gainUnit))
        setSetting(settings, settings->gain, *gain);
    if (const auto threshold = readIntQuantity(object, RX_THRESHOLD))
        setSetting(settings, settings->rxThreshold, *threshold);
    if (const auto resistance = readIntQuantity(object, RX_INPUT_RESISTANCE, resistanceUnit))
        setSetting(settings, settings->rxInputResistance, *resistance);
}

} // namespace

RxSetting::RxSetting(QObject *parent)
    : QObject(parent)
{}

void readRxSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &)
{
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        const QJsonObject object = content.value(QLatin1StringView(it.value())).toObject();
        // A type whose member is absent, not an object, or empty is skipped and keeps its values.
        if (!object.isEmpty())
            readRxBaseTypes(object, config.rxSettings(it.key()));
    }
}

void writeRxSettings(const KvoConfig &config, QJsonObject &content)
{
    for (auto it = nfcTypeMap.cbegin(); it != nfcTypeMap.cend(); ++it) {
        const RxSetting *settings = config.rxSettings(it.key());
        QJsonObject object{
            {GAIN, unitValueString(settings->gain, gainUnit)},
            {RX_INPUT_RESISTANCE, unitValueString(settings->rxInputResistance, resistanceUnit)},
            {RX_THRESHOLD, QString::number(settings->rxThreshold)},
        };
        if (nfcBaseTypeMap.value(it.key()) == NfcBaseType::V)
            object.insert(SLICER_THRESHOLD_SELECTION, SLICER_THRESHOLD);
        // Inserting replaces any object already under the type's name.
        content.insert(QLatin1StringView(it.value()), object);
    }
}

} // namespace kvo::model

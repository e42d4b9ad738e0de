#include "model/AppConfigDebug.h"

#include "model/KvoConfig.h"
#include "model/jsonvalues.h"
#include "model/settingsutils.h"
#include "model/utils.h"

namespace kvo::model {

AppConfigDebug::AppConfigDebug(QObject *parent)
    : QObject(parent)
{}

// A value that does not parse, an amplitude above 255 included, leaves its field as it is; the
// voltage keeps the low 16 bits of its number.
void readAppConfigDebug(const QJsonObject &content, KvoConfig &config, ReadNotes &)
{
    AppConfigDebug *setting = config.appConfigDebug();
    if (const auto amplitude = readByteQuantity(content, QLatin1StringView("Amplitude"), percentUnit))
        setSetting(setting, setting->amplitude, *amplitude);
    if (const auto voltage = readIntQuantity(content, QLatin1StringView("Voltage"), milliVoltsUnit))
        setSetting(setting, setting->voltage, static_cast<uint16_t>(*voltage));
}

void writeAppConfigDebug(const KvoConfig &config, QJsonObject &content)
{
    const AppConfigDebug *setting = config.appConfigDebug();
    content.insert(QLatin1StringView("Amplitude"), unitValueString(int32_t(setting->amplitude), percentUnit));
    content.insert(QLatin1StringView("Voltage"), unitValueString(int32_t(setting->voltage), milliVoltsUnit));
}

} // namespace kvo::model

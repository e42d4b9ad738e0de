#include "model/CardModeSetting.h"

#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/jsonvalues.h"
#include "model/settingsutils.h"
#include "model/utils.h"

namespace kvo::model {

namespace {

// Plain decimal texts; a missing key or text that is no 32-bit number reads as 0.
int32_t decimal(const QJsonObject &content, const char *key)
{
    return readIntQuantity(content, QLatin1StringView(key)).value_or(0);
}

// Held to 0 to 100 %, and kept as a save writes it.
double amplitude(const QJsonObject &content, const char *key, ReadNotes &notes)
{
    const double percent = readDoubleQuantity(content, QLatin1StringView(key), percentUnit).value_or(0.0);
    return keptPercent(percent, notes, QString::fromLatin1(key));
}

} // namespace

CardModeSetting::CardModeSetting(QObject *parent)
    : QObject(parent)
    , m_modAmpRp(this, 0.0)
    , m_modAmpHp(this, 0.0)
{
    connect(&m_modAmpRp, &SettableEntity::valueChanged, this, &CardModeSetting::onAmplitudeChanged);
    connect(&m_modAmpHp, &SettableEntity::valueChanged, this, &CardModeSetting::onAmplitudeChanged);
}

// An amplitude has no correctSettings(): nothing is corrected for it.
void CardModeSetting::onAmplitudeChanged()
{
    KvoConfig::markUpdated(this);
    emit settingsUpdated();
}

// Every key is read: a missing one gives 0 or false, not the constructor's default.
void readCardModeSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes)
{
    CardModeSetting *setting = config.cardModeSetting();
    setting->modAmpRp()->setValue(amplitude(content, "CwModRp", notes));
    setting->modAmpHp()->setValue(amplitude(content, "CwModHp", notes));
    setSetting(setting, setting->gainIdx, decimal(content, "GainIdx"));
    setSetting(setting, setting->deQEnabled, content.value(QLatin1StringView("DeQEnabled")).toBool(false));
    setSetting(setting, setting->fdThreshold,
               heldTo<uint16_t>(decimal(content, "FdThreshold"), 0, CardModeSetting::FD_THRESHOLD_MAX, notes,
                                QStringLiteral("FdThreshold")));
    setSetting(setting, setting->frameDelayTime, decimal(content, "FrameDelayTime"));
    setSetting(setting, setting->almPowerAverage, decimal(content, "ALM_PowerAverage"));
    setSetting(setting, setting->almPowerThreshold, decimal(content, "ALM_PowerThreshold"));
}

void writeCardModeSettings(const KvoConfig &config, QJsonObject &content)
{
    const CardModeSetting *setting = config.cardModeSetting();
    content.insert(QLatin1StringView("CwModRp"), unitValueString(setting->modAmpRp()->value, percentUnit));
    content.insert(QLatin1StringView("CwModHp"), unitValueString(setting->modAmpHp()->value, percentUnit));
    content.insert(QLatin1StringView("DeQEnabled"), setting->deQEnabled);
    // The chip's tuning DAC is not configurable from here; the register conversion needs the key.
    content.insert(QLatin1StringView("TuneDACVal"), QStringLiteral("0"));
    content.insert(QLatin1StringView("GainIdx"), QString::number(setting->gainIdx));
    content.insert(QLatin1StringView("FrameDelayTime"), QString::number(setting->frameDelayTime));
    content.insert(QLatin1StringView("FdThreshold"), QString::number(setting->fdThreshold));
    content.insert(QLatin1StringView("ALM_PowerAverage"), QString::number(setting->almPowerAverage));
    content.insert(QLatin1StringView("ALM_PowerThreshold"), QString::number(setting->almPowerThreshold));
}

} // namespace kvo::model

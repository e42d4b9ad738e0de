#include "model/GpioSetting.h"

#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/settingsutils.h"

#include <QLatin1StringView>

#include <type_traits>

namespace kvo::model {

namespace {

const QLatin1StringView GPIO("Gpio");
const QLatin1StringView INPUT("Input");
const QLatin1StringView VALUE("Value");
const QLatin1StringView PULL_UP("PullUp");
const QLatin1StringView GLITCH_FILTER("GlitchFilter");
const QLatin1StringView STRENGTH("Strength");

} // namespace

GpioSetting::GpioSetting(int32_t pinNumber, QObject *parent)
    : QObject(parent)
    , pinNumber(pinNumber)
{}

int GpioSetting::getFlagByte() const
{
    if (input) {
        int flags = pullUp ? 0x01 : 0x00;
        if (hasExtraOptions() && glitchFilter)
            flags |= 0x02;
        return flags;
    }
    // Strength 0, and any number outside 0..3 that a project file brought, sets no bit.
    if (hasExtraOptions() && strength >= 1 && strength <= 3)
        return 1 << (4 + strength);
    return 0x00;
}

// Unlike "System", a key missing from a pin object gives its default: a pin object always
// describes the whole pin. A pin without a pull-up, glitch filter and drive strength keeps their
// defaults, as the view shows it and a save writes it; a file's other value there is named.
void readGpioSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes)
{
    const QJsonObject gpio = content.value(GPIO).toObject();
    if (gpio.isEmpty())
        return;
    for (GpioSetting *pin : config.gpioSettings()) {
        const QString number = QString::number(pin->pinNumber);
        const QJsonObject object = gpio.value(number).toObject();
        if (object.isEmpty())
            continue;
        const auto option = [&](auto &field, QLatin1StringView key, auto read) {
            using T = std::remove_cvref_t<decltype(field)>;
            if (!pin->hasExtraOptions()) {
                if (read != T{})
                    notes.changed(QString(GPIO) + QLatin1Char('/') + number + QLatin1Char('/') + key,
                                  ReadNotes::valueText(QJsonValue::Undefined), ChangeCause::HeldToPage);
                read = T{};
            }
            setSetting(pin, field, read);
        };
        setSetting(pin, pin->input, object.value(INPUT).toBool(true));
        option(pin->pullUp, PULL_UP, object.value(PULL_UP).toBool(false));
        option(pin->glitchFilter, GLITCH_FILTER, object.value(GLITCH_FILTER).toBool(false));
        option(pin->strength, STRENGTH, object.value(STRENGTH).toInt(0));
        setSetting(pin, pin->value, object.value(VALUE).toBool(false));
    }
}

void writeGpioSettings(const KvoConfig &config, QJsonObject &content)
{
    QJsonObject gpio;
    for (const GpioSetting *pin : config.gpioSettings()) {
        QJsonObject object;
        if (pin->hasExtraOptions()) {
            object.insert(PULL_UP, pin->pullUp);
            object.insert(GLITCH_FILTER, pin->glitchFilter);
            object.insert(STRENGTH, pin->strength);
        }
        object.insert(INPUT, pin->input);
        if (!pin->input)
            object.insert(VALUE, pin->value);
        gpio.insert(QString::number(pin->pinNumber), object);
    }
    content.insert(GPIO, gpio);
}

} // namespace kvo::model

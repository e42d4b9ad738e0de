/*
 * Each pin becomes a configure call naming the pin, its direction and the flags that flags()
 * builds; an output then gets a write of its level, and every pin's block ends with a blank line.
 * An input's flags list its pull-up and glitch filter; an output's name at most one drive
 * strength, picked from STRENGTH_NAMES.
 */
#include "model/CodeGenGpio.h"

#include "model/GpioSetting.h"

#include <array>

namespace kvo::model {

namespace {

// Indexed by the pin's strength: 0 names the weakest driver, 3 the strongest.
constexpr std::array<const char *, 4> STRENGTH_NAMES{
    "Weakest_Driver_Strength",
    "Weak_Driver_Strength",
    "Strong_Driver_Strength",
    "Strongest_Driver_Strength",
};

const QByteArray FLAG_PREFIX = "kvo_MOX_GPIOFlags_";
const QByteArray NO_FLAGS = FLAG_PREFIX + "None";

QByteArray flags(const GpioSetting &pin)
{
    if (pin.input) {
        QByteArrayList set;
        if (pin.pullUp)
            set << FLAG_PREFIX + "Internal_Pull_Resistor";
        if (pin.glitchFilter)
            set << FLAG_PREFIX + "InputGlitchFilter";
        // With neither option the input gets NO_FLAGS; with both, the two names in this order,
        // joined as a C bitwise or.
        return set.isEmpty() ? NO_FLAGS : set.join(" | ");
    }
    // A strength outside the table comes only from a project file; the board then gets no
    // strength bit (see getFlagByte()), and the code says the same.
    if (pin.hasExtraOptions() && pin.strength >= 0 && size_t(pin.strength) < STRENGTH_NAMES.size())
        return FLAG_PREFIX + STRENGTH_NAMES[size_t(pin.strength)];
    return NO_FLAGS;
}

} // namespace

QByteArray generateInitCodeSnippet(const QList<GpioSetting *> &settings)
{
    QByteArray text;
    for (const GpioSetting *pin : settings) {
        const QByteArray number = "kvo_MOX_GPIONbr_" + QByteArray::number(pin->pinNumber);
        text += "kvo_MOX_ConfigGPIO(&mox, " + number + ", kvo_MOX_GPIODir_" +
                (pin->input ? "Input" : "Output") + ", " + flags(*pin) + ");\n";
        // Only outputs get a level line; an input's value is not written.
        if (!pin->input)
            text += "kvo_MOX_WriteGPIO(&mox, " + number + ", kvo_MOX_GPIOValue_" +
                    (pin->value ? "High" : "Low") + ");\n";
        text += '\n';
    }
    return text;
}

} // namespace kvo::model

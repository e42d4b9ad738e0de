#pragma once

#include <QJsonObject>
#include <QObject>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// One of the eight GPIO pins of the evaluation board. Pins 4, 6, 7 and 8 also have a pull-up,
// a glitch filter and a drive strength.
class GpioSetting : public QObject
{
    Q_OBJECT
public:
    static constexpr int32_t PIN_COUNT = 8;

    GpioSetting(int32_t pinNumber, QObject *parent);

    static bool hasExtraOptions(int32_t pinNumber) { return pinNumber == 4 || pinNumber > 5; }
    bool hasExtraOptions() const { return hasExtraOptions(pinNumber); }

    // The pin's flags as the board takes them, in the low 8 bits. An input has the pull-up in
    // bit 0 and the glitch filter in bit 1; an output only its strength 1..3 as bit 4 + strength.
    // The level (value) is not part of it.
    int getFlagByte() const;

    const int32_t pinNumber; // 1..8

    // Fields are changed only through setSetting().
    bool input = true;
    bool value = false; // output level: true is high
    bool pullUp = false;
    bool glitchFilter = false;
    int32_t strength = 0; // output drive strength 0..3; a project file can hold any number

signals:
    void settingsUpdated();
    void correctSettings();
};

// The step of "Gpio" in the section "AppConfig": one object per pin, under its number.
void readGpioSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeGpioSettings(const KvoConfig &config, QJsonObject &content);

} // namespace kvo::model

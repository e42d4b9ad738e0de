/*
 * Moves the "System" object of the project file into SystemConfig and back. Reading passes each
 * present key through readPresent with a converter, so absent keys keep their defaults or earlier
 * values; only the voltage is narrowed, with a note, to its 16-bit field. Writing always emits all
 * five fields as JSON numbers and booleans.
 */
#include "model/SystemConfig.h"

#include "model/KvoConfig.h"
#include "model/ReadNotes.h"
#include "model/settingsutils.h"

#include <QLatin1StringView>

namespace kvo::model {

namespace {

const QLatin1StringView SYSTEM("System");
const QLatin1StringView VDDTX_VOLTAGE("VddtxVoltage");
const QLatin1StringView SPI_CLOCK_FREQUENCY("SpiClockFrequency");
const QLatin1StringView SHUTDOWN_TEMP("ShutdownTemp");
const QLatin1StringView SHUTDOWN_TEMP_ENABLED("ShutdownTempEnabled");
const QLatin1StringView PERIPHERALS_ENABLE("PeripheralsEnable");

// A present key is taken whatever it holds: a value of another JSON type, or a number that is
// not a whole 32-bit one, gives 0 or false. An absent key leaves the field alone.
template <typename T, typename Convert>
void readPresent(SystemConfig *system, T &field, const QJsonObject &object, QLatin1StringView key,
                 Convert convert)
{
    if (object.contains(key))
        setSetting(system, field, convert(object.value(key)));
}

int32_t wholeNumber(const QJsonValue &value)
{
    return value.toInt(0);
}

bool flag(const QJsonValue &value)
{
    return value.toBool(false);
}

} // namespace

SystemConfig::SystemConfig(QObject *parent)
    : QObject(parent)
{}

void readSystemConfig(const QJsonObject &content, KvoConfig &config, ReadNotes &notes)
{
    const QJsonObject system = content.value(SYSTEM).toObject();
    // An absent, non-object or empty "System" leaves every field as it was.
    if (system.isEmpty())
        return;
    SystemConfig *settings = config.systemConfig();
    // The lambda captures notes so lowBits can report under "System/VddtxVoltage" while narrowing
    // the whole number to the uint16_t field; keeping the low bits, 70000 would become 4464.
    readPresent(settings, settings->vddtxVoltage, system, VDDTX_VOLTAGE, [&notes](const QJsonValue &value) {
        return lowBits<uint16_t>(wholeNumber(value), notes,
                                 QString(SYSTEM) + QLatin1Char('/') + VDDTX_VOLTAGE);
    });
    // These fields are 32-bit or bool, so the converters' results go in unchanged.
    readPresent(settings, settings->spiClockFrequency, system, SPI_CLOCK_FREQUENCY, wholeNumber);
    readPresent(settings, settings->shutdownTemp, system, SHUTDOWN_TEMP, wholeNumber);
    readPresent(settings, settings->shutdownTempEnabled, system, SHUTDOWN_TEMP_ENABLED, flag);
    readPresent(settings, settings->peripheralsEnable, system, PERIPHERALS_ENABLE, flag);
}

void writeSystemConfig(const KvoConfig &config, QJsonObject &content)
{
    const SystemConfig *settings = config.systemConfig();
    // Inserting replaces any earlier "System" object; since every key is written, reading the
    // result back sets each field.
    content.insert(SYSTEM, QJsonObject{
                               {VDDTX_VOLTAGE, int(settings->vddtxVoltage)},
                               {SPI_CLOCK_FREQUENCY, settings->spiClockFrequency},
                               {SHUTDOWN_TEMP, settings->shutdownTemp},
                               {SHUTDOWN_TEMP_ENABLED, settings->shutdownTempEnabled},
                               {PERIPHERALS_ENABLE, settings->peripheralsEnable},
                           });
}

} // namespace kvo::model

#include "model/FeliCaSettingsParam.h"

#include "model/KvoConfig.h"
#include "model/PageValues.h"
#include "model/ReadNotes.h"
#include "model/jsonvalues.h"
#include "model/settingsutils.h"
#include "model/utils.h"

namespace kvo::model {

namespace {

// The numbers are texts: one that does not parse as a 32-bit number leaves its field as it is. An
// 8-bit field keeps the low 8 bits.
template <typename T>
void setNumber(FeliCaSettingsParam *setting, T &field, const QJsonObject &content, const char *key,
               ReadNotes &notes, const QString &unit = {})
{
    if (const auto number = readIntQuantity(content, QLatin1StringView(key), unit))
        setSetting(setting, field, lowBits<T>(*number, notes, QString::fromLatin1(key)));
}

// A tab or an entry of a list of the view: a number beyond them is held to the nearest one, as the
// view shows it, and not cut to its low 8 bits ("-1" is the first, not the last).
void setIndex(FeliCaSettingsParam *setting, uint8_t &field, const QJsonObject &content, const char *key,
              const ValueRange &entries, ReadNotes &notes)
{
    if (const auto number = readIntQuantity(content, QLatin1StringView(key))) {
        setSetting(setting, field,
                   heldTo<uint8_t>(*number, uint8_t(entries.low), uint8_t(entries.high), notes,
                                   QString::fromLatin1(key), ChangeCause::HeldToPage));
    }
}

} // namespace

FeliCaSettingsParam::FeliCaSettingsParam(QObject *parent)
    : QObject(parent)
{}

void readFelicaSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes)
{
    FeliCaSettingsParam *setting = config.felicaSettingsParams();
    setIndex(setting, setting->digitalTestType, content, "digitalTestType",
             PageValues::FELICA_DIGITAL_TEST_TYPE, notes);
    setIndex(setting, setting->testType, content, "testType", PageValues::FELICA_TEST_TYPE, notes);
    setSetting(setting, setting->bitrate424, content.value(QLatin1StringView("bitrate424")).toBool(false));
    setNumber(setting, setting->timeout, content, "timeout", notes, millisecondsUnit);
    setNumber(setting, setting->onGuardTime, content, "onGuardTime", notes, millisecondsUnit);
    setNumber(setting, setting->offGuardTime, content, "offGuardTime", notes, millisecondsUnit);
    setNumber(setting, setting->testCount, content, "testCount", notes);
    setNumber(setting, setting->maxLines, content, "maxLines", notes);
    setSetting(setting, setting->autoScroll, content.value(QLatin1StringView("autoScroll")).toBool(false));
}

void readFelicaCommands(const QJsonObject &content, KvoConfig &config, ReadNotes &)
{
    FeliCaSettingsParam *setting = config.felicaSettingsParams();
    // A missing list empties the view's list.
    setSetting(setting, setting->genericCommands, content.value(FELICA_COMMANDS_KEY).toString());
}

void writeFelicaSettings(const KvoConfig &config, QJsonObject &content)
{
    const FeliCaSettingsParam *setting = config.felicaSettingsParams();
    content.insert(QLatin1StringView("testType"), QString::number(setting->testType));
    content.insert(QLatin1StringView("digitalTestType"), QString::number(setting->digitalTestType));
    content.insert(QLatin1StringView("bitrate424"), setting->bitrate424);
    content.insert(QLatin1StringView("testCount"), QString::number(setting->testCount));
    content.insert(QLatin1StringView("timeout"), unitValueString(setting->timeout, millisecondsUnit));
    content.insert(QLatin1StringView("onGuardTime"), unitValueString(setting->onGuardTime, millisecondsUnit));
    content.insert(QLatin1StringView("offGuardTime"),
                   unitValueString(setting->offGuardTime, millisecondsUnit));
    content.insert(QLatin1StringView("maxLines"), QString::number(setting->maxLines));
    content.insert(QLatin1StringView("autoScroll"), setting->autoScroll);
}

void writeFelicaCommands(const KvoConfig &config, QJsonObject &content)
{
    content.insert(FELICA_COMMANDS_KEY, config.felicaSettingsParams()->genericCommands);
}

} // namespace kvo::model

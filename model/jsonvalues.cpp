#include "model/jsonvalues.h"

#include "model/utils.h"

namespace kvo::model {

namespace {

QString textOf(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toString();
}

int32_t hexNumber(const QJsonObject &object, QLatin1StringView key)
{
    bool ok = false;
    const int32_t value = textOf(object, key).toInt(&ok, 16);
    return ok ? value : 0;
}

template <typename T> std::optional<T> parsed(bool ok, T value)
{
    return ok ? std::optional<T>(value) : std::nullopt;
}

QString hexText(uint32_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

std::optional<int32_t> readIntQuantity(const QJsonObject &object, QLatin1StringView key, const QString &unit)
{
    bool ok = false;
    const int32_t value = intFromUnitString(textOf(object, key), unit, &ok);
    return parsed(ok, value);
}

std::optional<uint8_t> readByteQuantity(const QJsonObject &object, QLatin1StringView key, const QString &unit)
{
    bool ok = false;
    const uint8_t value = byteFromUnitString(textOf(object, key), unit, &ok);
    return parsed(ok, value);
}

std::optional<double> readDoubleQuantity(const QJsonObject &object, QLatin1StringView key,
                                         const QString &unit)
{
    bool ok = false;
    const double value = doubleFromUnitString(textOf(object, key), unit, &ok);
    return parsed(ok, value);
}

double asWritten(double value)
{
    return doubleFromUnitString(unitValueString(value, QString()), QString());
}

template <> uint8_t readHexParam<uint8_t>(const QJsonObject &object, QLatin1StringView key)
{
    return static_cast<uint8_t>(hexNumber(object, key) & 0xFF);
}

template <> uint16_t readHexParam<uint16_t>(const QJsonObject &object, QLatin1StringView key)
{
    return static_cast<uint16_t>(hexNumber(object, key) & 0xFFFF);
}

template <> bool readHexParam<bool>(const QJsonObject &object, QLatin1StringView key)
{
    return hexNumber(object, key) != 0;
}

QString writeHexParam(uint8_t value)
{
    return hexText(value, 2);
}

QString writeHexParam(uint16_t value)
{
    return hexText(value, 4);
}

QString writeHexParam(bool value)
{
    return hexText(value ? 1 : 0, 2);
}

} // namespace kvo::model

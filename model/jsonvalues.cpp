#include "model/jsonvalues.h"

#include "model/utils.h"

#include <QRegularExpression>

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

// The unit of a text that a save writes for a number: what follows the number's digits ("%" of
// "80%", nothing of "-56"); none for any other text.
std::optional<QString> unitOfNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d+(?:\\.\\d+)?(?:e[-+]\\d+)?([^\\d\\s.]*)$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// value as a number in unit: a JSON number, a flag as 0 or 1 (also as the text "true" or "false"
// where flag allows it), or a text that is a number once every unit in it is removed.
std::optional<double> numberIn(const QJsonValue &value, const QString &unit, bool flag)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::String: {
        QString text = value.toString();
        if (flag) {
            // A flag's word means the same in any letter case.
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return 1.0;
            if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return 0.0;
        }
        if (!unit.isEmpty())
            text.remove(unit);
        bool ok = false;
        const double number = text.toDouble(&ok);
        return parsed(ok, number);
    }
    default:
        return std::nullopt;
    }
}

// Whether text is a whole number once every unit in it is removed: a sign and decimal digits,
// blanks around them allowed, as the readers of whole numbers take them.
bool wholeNumberText(const QString &text, const QString &unit)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
    return whole.match(unit.isEmpty() ? text : QString(text).remove(unit)).hasMatch();
}

// A value of another JSON type than a save writes is a form the reader does not take: it reads
// as 0 or is left alone.
ValueReading otherValue(const QJsonValue &fileValue, const QJsonValue &saved)
{
    return fileValue.type() == saved.type() ? ValueReading::Changed : ValueReading::FormNotRead;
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

ValueReading readingOf(const QJsonValue &fileValue, const QJsonValue &saved, bool flag)
{
    if (fileValue == saved)
        return ValueReading::Same;
    const std::optional<QString> unit = saved.isString() ? unitOfNumber(saved.toString()) : QString();
    if (!unit) // a name or other text
        return otherValue(fileValue, saved);
    flag = flag || saved.isBool();
    const std::optional<double> number = numberIn(fileValue, *unit, flag);
    if (!number)
        return ValueReading::FormNotRead;
    if (number == numberIn(saved, *unit, flag))
        return ValueReading::Same;
    // Where a save writes a whole number the reader takes only one: a fraction or an exponent reads
    // as 0 or leaves the value alone. The amplitudes, which keep fractions, note what they keep of
    // a file's number as they read it.
    if (fileValue.isString() && saved.isString() && wholeNumberText(saved.toString(), *unit) &&
        !wholeNumberText(fileValue.toString(), *unit))
        return ValueReading::FormNotRead;
    return otherValue(fileValue, saved);
}

ValueReading hexReadingOf(const QJsonValue &fileValue, const QJsonValue &saved)
{
    if (fileValue == saved)
        return ValueReading::Same;
    bool savedOk = false;
    const int32_t kept = saved.toString().toInt(&savedOk, 16);
    if (!savedOk)
        return otherValue(fileValue, saved);
    std::optional<double> number;
    if (fileValue.isString()) {
        // Beyond 32 bits it reads as 0, but it is a number.
        bool ok = false;
        const qint64 hex = fileValue.toString().toLongLong(&ok, 16);
        number = parsed(ok, double(hex));
    } else {
        number = numberIn(fileValue, QString(), false);
    }
    if (!number)
        return ValueReading::FormNotRead;
    return *number == kept ? ValueReading::Same : otherValue(fileValue, saved);
}

bool sameValue(const QJsonValue &fileValue, const QJsonValue &saved)
{
    return readingOf(fileValue, saved) == ValueReading::Same;
}

} // namespace kvo::model

#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <optional>

// The value forms that the sections of a project file share.
namespace kvo::model {

// Quantities: text of a number directly followed by its unit ("80%", "5000mV"); with an empty
// unit a plain decimal text ("500"). A missing member or one that is not a JSON string reads as
// empty text, and text that does not parse gives no value.
std::optional<int32_t> readIntQuantity(const QJsonObject &object, QLatin1StringView key,
                                       const QString &unit = {});
// Any 32-bit value up to 255, negative ones included, keeping its low 8 bits.
std::optional<uint8_t> readByteQuantity(const QJsonObject &object, QLatin1StringView key,
                                        const QString &unit);
std::optional<double> readDoubleQuantity(const QJsonObject &object, QLatin1StringView key,
                                         const QString &unit);
// The number that a file holds of value: a double is written with six significant digits.
double asWritten(double value);

// Bytes and flags as base-16 text. Text that does not parse as a signed 32-bit number, a missing
// member and a member that is not a JSON string all read as 0; a byte keeps the low 8 bits
// ("1FF" gives 255), a 16-bit value the low 16, a flag is whether the number is not 0.
template <typename T> T readHexParam(const QJsonObject &object, QLatin1StringView key);
template <> uint8_t readHexParam<uint8_t>(const QJsonObject &object, QLatin1StringView key);
template <> uint16_t readHexParam<uint16_t>(const QJsonObject &object, QLatin1StringView key);
template <> bool readHexParam<bool>(const QJsonObject &object, QLatin1StringView key);

// Upper-case base 16, zero-padded: two digits for a byte or a flag ("0A", "01"), four for a
// 16-bit value ("0000").
QString writeHexParam(uint8_t value);
QString writeHexParam(uint16_t value);
QString writeHexParam(bool value);

// How a load takes a file's value, set against what a save then writes for it.
enum class ValueReading {
    Same,        // one value, spelled the same or otherwise
    Changed,     // another value of the form a save writes: another number, name or text
    FormNotRead, // not a number where one belongs: a text where a save writes a JSON number, a JSON
                 // number where it writes text, a text that is no number
};

// A text that a save writes as a number with its unit ("80%", "-56", "8/fc") is the same as any
// text that is that number once every unit in it is removed, the way the readers take it ("80.0%",
// " 80", "+80%"); a JSON number, a flag (as 0 or 1) and a text of a number are the same where their
// numbers are; any other value is the same only as itself. The text "true" or "false", in any
// letter case, is a flag's value only where the member is a flag: where a save writes a JSON
// boolean, or where flag says so. A text of a number with a fraction or an exponent where a save
// writes a whole number ("9.0" for "7") is a form the reader does not take.
ValueReading readingOf(const QJsonValue &fileValue, const QJsonValue &saved, bool flag = false);
// The same for base-16 texts: "af" and "AF", "1" and "01"; a JSON number or flag is its number.
ValueReading hexReadingOf(const QJsonValue &fileValue, const QJsonValue &saved);
// Whether the two are one value spelled two ways.
bool sameValue(const QJsonValue &fileValue, const QJsonValue &saved);

} // namespace kvo::model

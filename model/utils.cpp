/*
 * Formats numbers with their unit suffix and parses such texts back, converts amplitude percents
 * to chip codes, lists the phase-offset choices and normalizes text the way a plain-text editor
 * keeps it. Each parser first strips the unit, then parses the rest in the C locale. All parsers
 * hand their outcome to one helper, which sets the optional flag and turns any failure into a zero
 * result.
 */
#include "model/utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvo::model {

namespace {

// Every occurrence of the unit goes, not only a trailing one, and an empty unit leaves the text as
// it is.
QString withoutUnit(const QString &text, const QString &unit)
{
    QString rest = text;
    if (!unit.isEmpty())
        rest.remove(unit, Qt::CaseSensitive);
    return rest;
}

template <typename T> T report(bool *ok, bool success, T value)
{
    if (ok)
        *ok = success;
    return success ? value : T{};
}

} // namespace

QString unitValueString(int32_t value, const QString &unit)
{
    return QString::number(value) + unit;
}

QString unitValueString(double value, const QString &unit)
{
    return QString::number(value, 'g', 6) + unit;
}

int32_t intFromUnitString(const QString &text, const QString &unit, bool *ok)
{
    bool parsed = false;
    // The text is parsed as a 64-bit number first, so an out-of-range value fails instead of
    // wrapping: "3000000000" parses but fails the range check and gives 0.
    const qlonglong value = withoutUnit(text, unit).toLongLong(&parsed, 10);
    const bool fits = parsed && value >= std::numeric_limits<int32_t>::min() &&
                      value <= std::numeric_limits<int32_t>::max();
    return report(ok, fits, static_cast<int32_t>(value));
}

uint8_t byteFromUnitString(const QString &text, const QString &unit, bool *ok)
{
    bool parsed = false;
    const qlonglong value = withoutUnit(text, unit).toLongLong(&parsed, 10);
    const bool fits = parsed && value >= std::numeric_limits<int32_t>::min() && value <= 255;
    // Masking keeps the low byte, so "-1" gives 255, while "256" fails the upper bound and gives
    // 0.
    return report(ok, fits, static_cast<uint8_t>(value & 0xFF));
}

double doubleFromUnitString(const QString &text, const QString &unit, bool *ok)
{
    bool parsed = false;
    const double value = withoutUnit(text, unit).toDouble(&parsed);
    return report(ok, parsed, value);
}

int32_t waveAmpToRegister(double percent)
{
    // For example, 50 percent gives 88.5, which the default rounding mode turns into 88, and 100
    // percent gives 177.
    return static_cast<int32_t>(std::nearbyint(percent / 100.0 * 177.0));
}

QStringList txPhaseOffsetValues()
{
    QStringList values;
    values.reserve(64);
    for (int32_t i = 0; i < 64; ++i) {
        // 5.625 degrees is 360/64, so entry 3 reads "3/fc (16.875°)" and the last entry stops
        // short of 360 degrees.
        values << unitValueString(i, phaseOffsetUnit) + QStringLiteral(" (") +
                      QString::number(i * 5.625, 'f', 3) + QStringLiteral("°)");
    }
    return values;
}

QString plainEditorText(const QString &text)
{
    // All a plain-text editor changes is a carriage return or one of a few characters above ASCII.
    const auto changes = [](QChar c) {
        const char16_t u = c.unicode();
        // Testing u >= Nbsp first lets ASCII text through with one comparison per character; only
        // a carriage return needs its own test.
        return u == u'\r' ||
               (u >= QChar::Nbsp && (u == QChar::Nbsp || u == QChar::LineSeparator ||
                                     u == QChar::ParagraphSeparator || u == 0xfdd0 || u == 0xfdd1));
    };
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    const QChar *at = std::find_if(begin, end, changes);
    // A text a load hands over may be megabytes long: what needs no change is shared, not copied.
    if (at == end)
        return text;

    // Each input character writes at most one output character, so the input's size is enough. A
    // CR LF pair writes one character, and the resize below drops the unused tail: "a\r\nb" fills
    // 3 of 4 places.
    QString plain(text.size(), Qt::Uninitialized);
    QChar *out = std::copy(begin, at, plain.data());
    for (; at < end; ++at) {
        switch (at->unicode()) {
        case u'\r':
            // The bound check stops a lone carriage return at the very end from reading past the
            // text.
            if (at + 1 < end && at[1] == u'\n')
                ++at;
            *out++ = u'\n';
            break;
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0: // the document's marks of a frame's beginning and end
        case 0xfdd1:
            *out++ = u'\n';
            break;
        case QChar::Nbsp:
            *out++ = u' ';
            break;
        default:
            *out++ = *at;
        }
    }
    plain.resize(out - plain.constData());
    return plain;
}

} // namespace kvo::model

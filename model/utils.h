#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kvo::model {

// Unit texts, appended to a number without a blank in the project file and in the views.
inline const QString gainUnit = QStringLiteral("dB");
inline const QString resistanceUnit = QStringLiteral("kOhm");
inline const QString phaseOffsetUnit = QStringLiteral("/fc");
inline const QString millisecondsUnit = QStringLiteral("ms");
inline const QString milliVoltsUnit = QStringLiteral("mV");
inline const QString percentUnit = QStringLiteral("%");

QString unitValueString(int32_t value, const QString &unit);
// Shortest 'g' form with six significant digits and '.' whatever the locale.
QString unitValueString(double value, const QString &unit);

// The unit is removed wherever it stands (case-sensitive); the rest must be a C-locale number,
// blanks around it allowed. A failure gives 0 and sets *ok to false; ok may be null.
int32_t intFromUnitString(const QString &text, const QString &unit, bool *ok = nullptr);
// Accepts any 32-bit value up to 255, negative ones included, and returns its low 8 bits.
uint8_t byteFromUnitString(const QString &text, const QString &unit, bool *ok = nullptr);
double doubleFromUnitString(const QString &text, const QString &unit, bool *ok = nullptr);

// Percent to the chip's 0..177 amplitude code, rounded half to even, not clamped.
int32_t waveAmpToRegister(double percent);
// Amplitudes run from 0 to this many percent: the chip's amplitude codes end there.
inline constexpr double AMPLITUDE_PERCENT_MAX = 100.0;

// The 64 phase-offset choices; entry i stands for the offset i/fc.
QStringList txPhaseOffsetValues();

// Text as a plain-text editor keeps it: every kind of line break a line feed, a no-break space a
// space.
QString plainEditorText(const QString &text);

} // namespace kvo::model

/*
 * Builds the amplitude rule as a regular expression, "off" or one to three digits with "%", and
 * completes unfinished entries by dropping any "%" and choosing "off", "100%" or the text with "%"
 * appended.
 */
#include "ui/fields/WaveAmplitudeValidator.h"

#include <QRegularExpression>

namespace kvo::ui {

namespace {

const QString OFF = QStringLiteral("off");

} // namespace

WaveAmplitudeValidator::WaveAmplitudeValidator(QObject *parent)
    : QRegularExpressionValidator(QRegularExpression(QStringLiteral("off|\\d{1,3}[%]")), parent)
{}

WaveAmplitudeValidator::~WaveAmplitudeValidator() = default;

void WaveAmplitudeValidator::fixup(QString &input) const
{
    // Stripped first, so "150%" and "150" both reach the number test and give "100%", while "%"
    // alone becomes empty and gives "off".
    input.remove(QLatin1Char('%'));
    if (input.isEmpty()) {
        input = OFF;
        return;
    }
    bool isNumber = false;
    const int amplitude = input.toInt(&isNumber, 10); // beyond 32 bits is no number
    if (isNumber && amplitude > 100) {
        input = QStringLiteral("100%");
        return;
    }
    // "off" fails toInt, so it arrives here unchanged and must not gain a "%".
    if (input == OFF)
        return;
    input += QLatin1Char('%');
}

} // namespace kvo::ui

#pragma once

#include <QRegularExpressionValidator>

namespace kvo::ui {

// The input rule of one wave-step amplitude: the word "off" or a whole percentage ("45%").
// Texts that cannot become either are refused keystroke by keystroke; the range 0 to 100 is the
// amplitude list's to enforce.
class WaveAmplitudeValidator : public QRegularExpressionValidator
{
    Q_OBJECT
public:
    explicit WaveAmplitudeValidator(QObject *parent = nullptr);
    ~WaveAmplitudeValidator() override;

    // Completes an unfinished entry: no digits give "off", a number above 100 gives "100%", any
    // other text gets its "%".
    void fixup(QString &input) const override;
};

} // namespace kvo::ui

#include "model/ValueRange.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace kvo::model {

double ValueRange::shown(double value) const
{
    if (std::isnan(value))
        return low;
    // As QDoubleSpinBox rounds: through the decimal text, so 2.675 at two decimals is 2.67 as
    // there, the nearest double being a little below it.
    const double rounded = std::isfinite(value) ? QString::number(value, 'f', decimals).toDouble() : value;
    return std::clamp(rounded, low, high);
}

} // namespace kvo::model

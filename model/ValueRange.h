#pragma once

namespace kvo::model {

// The values a control of an editor page can show: low to high, rounded to a number of decimals.
struct ValueRange
{
    double low = 0.0;
    double high = 0.0;
    int decimals = 0; // digits after the point that a box shows; 0 for whole numbers

    // The value as a box of this range shows it: rounded the way a spin box rounds, then held to
    // the range. NaN shows as low.
    [[nodiscard]] double shown(double value) const;
};

} // namespace kvo::model

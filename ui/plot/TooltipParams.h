#pragma once

#include <QColor>
#include <QString>

namespace kvo::ui {

// What one step chart of an SvgTooltip looks like.
struct TooltipParams
{
    QString title;           // rich text after the picture
    int pointCount = 0;      // points drawn, left to right
    double maxValue = 100.0; // the value at the top of the plot area; 0 lies on the axis
    bool reverse = false;    // draw the value slots from the last to the first
    bool grid = false;
    int highlightIndex = -1; // the value slot whose step takes highlightColor
    QColor highlightColor;
    float scale = 1.0f; // 1.0 renders 402 x 211 pixels
};

} // namespace kvo::ui

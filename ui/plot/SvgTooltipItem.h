#pragma once

#include "ui/plot/TooltipParams.h"

#include <QString>

#include <vector>

class QColor;
class QImage;
class QRectF;

namespace kvo::ui {

// One step chart over the value and category slots of an SvgTooltip: written as an SVG document,
// rendered to PNG and embedded as Base64 in a rich-text tool tip.
class SvgTooltipItem
{
public:
    explicit SvgTooltipItem(const TooltipParams &params);

    const TooltipParams &params() const { return m_params; }

    // "<img src='data:image/png;base64, ...'>" followed by the title.
    QString getHtml(const std::vector<double> &values, const std::vector<QString> &categories) const;
    // The chart as an SVG document. Slots the vectors lack are drawn as 0 with no label.
    QString svg(const std::vector<double> &values, const std::vector<QString> &categories) const;
    // The document drawn on white, at the size the scale gives.
    QImage render(const QString &svg) const;
    // One line element from (x, y) to (x + w, y + h); a horizontal line is lengthened by half its
    // stroke width at each end, so that it meets the lines it joins.
    QString line(const QRectF &rect, const QColor &color, float width, int index, const QString &name,
                 bool dotted) const;

private:
    TooltipParams m_params;
};

} // namespace kvo::ui

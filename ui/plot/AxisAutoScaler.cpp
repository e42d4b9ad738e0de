#include "ui/plot/AxisAutoScaler.h"

#include <QValueAxis>
#include <QXYSeries>

#include <cmath>
#include <limits>

namespace kvo::ui {

namespace {

// The smallest of 1, 2, 5 and 10 times a power of ten that is not below x (> 0). A fraction a
// rounding error above 1, 2 or 5 counts as that value.
double ceil125(double x)
{
    constexpr double fuzz = 1e-9;
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    const double fraction = x / power;
    if (fraction <= 1.0 + fuzz)
        return power;
    if (fraction <= 2.0 + fuzz)
        return 2 * power;
    if (fraction <= 5.0 + fuzz)
        return 5 * power;
    return 10 * power;
}

} // namespace

AxisAutoScaler::AxisAutoScaler(QValueAxis *axis, Qt::Orientation orientation)
    : m_axis(axis)
    , m_orientation(orientation)
{}

void AxisAutoScaler::addSeries(QXYSeries *series)
{
    m_series.append(series);
}

AxisAutoScaler::Range AxisAutoScaler::niceRange(double min, double max, int maxSteps)
{
    if (max < min)
        std::swap(min, max);
    if (max == min) {
        const double half = min == 0 ? 0.5 : std::abs(0.5 * min);
        min -= half;
        max += half;
    }
    const double step = ceil125((max - min) / std::max(maxSteps, 1));
    // Values a hair past a step are rounding, not data: they do not cost a whole step more.
    const double fuzz = 1e-6;
    return {std::floor(min / step + fuzz) * step, std::ceil(max / step - fuzz) * step, step};
}

void AxisAutoScaler::rescale() const
{
    if (!m_axis)
        return;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const QPointer<QXYSeries> &series : m_series) {
        if (!series || !series->isVisible())
            continue;
        for (const QPointF &point : series->points()) {
            const double v = m_orientation == Qt::Vertical ? point.y() : point.x();
            if (!std::isfinite(v))
                continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    if (low > high)
        return;
    const Range range = niceRange(low, high);
    m_axis->setRange(range.min, range.max);
    m_axis->setTickCount(int(std::lround((range.max - range.min) / range.step)) + 1);
}

} // namespace kvo::ui

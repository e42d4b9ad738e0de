#include "ui/plot/AkimaInterpolator.h"

#include <algorithm>
#include <cmath>

namespace kvo::ui {

namespace {

// The cubic of one interval, from its end points and their tangents, at t = 0 to 1.
double hermite(const QPointF &a, const QPointF &b, double tangentA, double tangentB, double t)
{
    const double h = b.x() - a.x();
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * a.y() + (t3 - 2 * t2 + t) * h * tangentA + (-2 * t3 + 3 * t2) * b.y() +
           (t3 - t2) * h * tangentB;
}

} // namespace

AkimaInterpolator::AkimaInterpolator(const QList<QPointF> &points)
{
    for (const QPointF &point : points) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            continue;
        if (!m_points.isEmpty() && point.x() <= m_points.constLast().x())
            continue;
        m_points.append(point);
    }
    const auto n = std::size_t(m_points.size());
    m_tangents.assign(n, 0.0);
    if (n < 2)
        return;

    // Slopes of the intervals, two more made up at each end by continuing their differences:
    // slope[k + 2] belongs to the interval from point k to point k + 1.
    std::vector<double> slope(n + 3);
    for (std::size_t k = 0; k + 1 < n; ++k)
        slope[k + 2] = (m_points[k + 1].y() - m_points[k].y()) / (m_points[k + 1].x() - m_points[k].x());
    if (n == 2) {
        m_tangents = {slope[2], slope[2]};
        return;
    }
    slope[1] = 2 * slope[2] - slope[3];
    slope[0] = 2 * slope[1] - slope[2];
    slope[n + 1] = 2 * slope[n] - slope[n - 1];
    slope[n + 2] = 2 * slope[n + 1] - slope[n];

    for (std::size_t i = 0; i < n; ++i) {
        // Point i lies between slope[i + 1] and slope[i + 2]; each side's slope weighs as much as
        // the far side's slopes differ.
        const double left = std::abs(slope[i + 3] - slope[i + 2]);
        const double right = std::abs(slope[i + 1] - slope[i]);
        m_tangents[i] = left + right > 0 ? (left * slope[i + 1] + right * slope[i + 2]) / (left + right)
                                         : (slope[i + 1] + slope[i + 2]) / 2;
    }
}

double AkimaInterpolator::value(double x) const
{
    if (m_points.isEmpty())
        return 0.0;
    if (x <= m_points.constFirst().x())
        return m_points.constFirst().y();
    if (x >= m_points.constLast().x())
        return m_points.constLast().y();
    const auto after = std::upper_bound(m_points.cbegin(), m_points.cend(), x,
                                        [](double at, const QPointF &point) { return at < point.x(); });
    const auto i = std::size_t(after - m_points.cbegin()) - 1;
    const QPointF &a = m_points[i];
    const QPointF &b = m_points[i + 1];
    return hermite(a, b, m_tangents[i], m_tangents[i + 1], (x - a.x()) / (b.x() - a.x()));
}

QList<QPointF> AkimaInterpolator::densified(int steps) const
{
    steps = std::max(steps, 1);
    QList<QPointF> result;
    if (m_points.isEmpty())
        return result;
    result.reserve((m_points.size() - 1) * steps + 1);
    for (qsizetype i = 0; i + 1 < m_points.size(); ++i) {
        const QPointF &a = m_points[i];
        const QPointF &b = m_points[i + 1];
        result.append(a);
        for (int s = 1; s < steps; ++s) {
            const double t = double(s) / steps;
            result.append({a.x() + t * (b.x() - a.x()), hermite(a, b, m_tangents[i], m_tangents[i + 1], t)});
        }
    }
    result.append(m_points.constLast());
    return result;
}

} // namespace kvo::ui

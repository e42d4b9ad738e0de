#pragma once

#include <QList>
#include <QPointF>

#include <vector>

namespace kvo::ui {

// Akima's piecewise cubic through a series of points. Unlike a natural spline it takes its
// tangents from the neighbouring slopes only, so it stays flat beside a sharp step or peak instead
// of overshooting. Points that are not finite, or whose x does not exceed the x before, are left
// out.
class AkimaInterpolator
{
public:
    explicit AkimaInterpolator(const QList<QPointF> &points);

    // The points the curve passes through.
    const QList<QPointF> &points() const { return m_points; }
    // The curve at x; outside the points it holds the end value. 0 without points.
    double value(double x) const;
    // The points with `steps` - 1 more on each interval between them: ready for a line series.
    QList<QPointF> densified(int steps) const;

private:
    QList<QPointF> m_points;
    std::vector<double> m_tangents; // dy/dx at each point
};

} // namespace kvo::ui

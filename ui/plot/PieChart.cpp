#include "ui/plot/PieChart.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kvo::ui {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double WRAP_ANGLE = 359.99; // an end angle past this is the full circle, taken as 0
// Gap between neighbouring slices, in degrees at the outer edge; twice that at the inner edge.
constexpr double GAP = 1.6;
constexpr double OUTER_RADIUS = 0.46;     // of the chart square's side
constexpr double HIGHLIGHT_RADIUS = 0.49; // of the side
constexpr double INNER_RADIUS = 0.2;      // of the side
constexpr int COUNT_FONT_DIVISOR = 10;
constexpr int LABEL_FONT_DIVISOR = 15;
constexpr int LABEL_BOX = 40; // pixels, centred on the label point
constexpr int OUTLINE_DARKER = 120;
constexpr int HIGHLIGHT_OUTLINE_DARKER = 150;

const std::pair<QString, int> &defaultSlice()
{
    static const std::pair<QString, int> slice{QString(), 1};
    return slice;
}

// Pixel sizes of 0 are refused by QFont with a warning on every paint of a tiny chart.
QFont withPixelSize(QFont font, int pixelSize)
{
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

QRectF arcRect(QPoint centre, double radius)
{
    return QRectF(std::trunc(centre.x() - radius), std::trunc(centre.y() - radius), std::trunc(2 * radius),
                  std::trunc(2 * radius));
}

} // namespace

PieChart::PieChart(QWidget *parent)
    : QWidget(parent)
    , m_colors{QColor(0x44, 0x71, 0xA9), QColor(0x66, 0x99, 0x33), QColor(0xD7, 0x00, 0x00),
               QColor(0xBF, 0x96, 0x00)}
    , m_slices{defaultSlice()}
{}

PieChart::~PieChart() = default;

int PieChart::centerCount() const
{
    return m_centerCount;
}

bool PieChart::showCenterCount() const
{
    return m_showCenterCount;
}

int PieChart::hightlightIndex() const
{
    return m_hightlightIndex;
}

void PieChart::setData(const std::vector<std::pair<QString, int>> &data)
{
    if (&data != &m_slices) {
        if (data.empty())
            m_slices = {defaultSlice()};
        else
            m_slices = data;
    }
    update();
}

template <typename T> void PieChart::changeValue(T &field, T value, void (PieChart::*changed)(T))
{
    if (value == field)
        return;
    field = value;
    emit(this->*changed)(value);
    update();
}

void PieChart::setCenterCount(int centerCount)
{
    changeValue(m_centerCount, centerCount, &PieChart::centerCountChanged);
}

void PieChart::setShowCenterCount(bool showCenterCount)
{
    changeValue(m_showCenterCount, showCenterCount, &PieChart::showCenterCountChanged);
}

void PieChart::setHightlightIndex(int hightlightIndex)
{
    changeValue(m_hightlightIndex, hightlightIndex, &PieChart::hightlightIndexChanged);
}

void PieChart::setColors(const std::vector<QColor> &colors)
{
    m_colors = colors;
    update();
}

double PieChart::deg2ragNorth(double deg) const
{
    return PI * (deg + 90.0) / 180.0;
}

QPoint PieChart::pointAt(QPoint centre, double phi, double radius) const
{
    return QPoint(centre.x() + static_cast<int>(std::lround(radius * std::sin(phi))),
                  centre.y() + static_cast<int>(std::lround(radius * std::cos(phi))));
}

std::vector<double> PieChart::calcAngles() const
{
    int64_t sum = 0; // wide, so that large counts cannot overflow
    for (const auto &slice : m_slices)
        sum += slice.second;
    // Several slices of which one holds the whole total (all counts 0 included) would all collapse
    // onto the top: they are drawn as equal slices instead.
    const bool equalSlices =
        m_slices.size() > 1 && std::any_of(m_slices.cbegin(), m_slices.cend(),
                                           [sum](const auto &slice) { return slice.second == sum; });
    double total = static_cast<double>(sum);
    if (equalSlices)
        total = static_cast<double>(m_slices.size());
    else if (sum == 0)
        total = 1.0;

    std::vector<double> angles;
    angles.reserve(m_slices.size());
    double acc = 0.0;
    for (const auto &slice : m_slices) {
        const int count = equalSlices ? 1 : slice.second;
        acc += count * 360.0 / total;
        if (acc > WRAP_ANGLE)
            acc = 0.0;
        angles.push_back(acc);
    }
    // The last end angle is 0 here, so this centres slice 0 on the top.
    const double shift = 90.0 - (angles.back() + angles.front()) / 2.0;
    for (double &angle : angles)
        angle += shift;
    return angles;
}

void PieChart::paintEvent(QPaintEvent * /*event*/)
{
    const int side = std::min(width(), height());
    const int left = width() > height() ? (width() - height()) / 2 : 0;
    const int top = width() > height() ? 0 : (height() - width()) / 2;
    const QPoint centre((left + left + side - 1) / 2, (top + top + side - 1) / 2);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QTextOption centred(Qt::AlignCenter);

    if (m_showCenterCount) {
        painter.save();
        painter.setFont(withPixelSize(painter.font(), side / COUNT_FONT_DIVISOR));
        // Centred in the whole widget, not in the chart square.
        painter.drawText(QRectF(rect()), QString::number(m_centerCount, 10), centred);
        painter.restore();
    }
    painter.setFont(withPixelSize(painter.font(), side / LABEL_FONT_DIVISOR));

    std::vector<double> angles = calcAngles();
    double start = angles.back();
    if (angles.size() == 1) {
        // A full ring, with the gap at the bottom.
        start = -90.0;
        angles.front() = 270.0;
    }

    const double innerRadius = INNER_RADIUS * side;
    for (std::size_t i = 0; i < m_slices.size(); ++i) {
        painter.save();
        double end = angles[i];
        if (end < start)
            end += 360.0;
        const bool highlighted = static_cast<int64_t>(i) == m_hightlightIndex;
        const double outerRadius = (highlighted ? HIGHLIGHT_RADIUS : OUTER_RADIUS) * side;

        QPainterPath path;
        path.moveTo(pointAt(centre, deg2ragNorth(end - GAP / 2), outerRadius));
        path.arcTo(arcRect(centre, outerRadius), end - GAP / 2, (start + GAP / 2) - (end - GAP / 2));
        path.lineTo(pointAt(centre, deg2ragNorth(start + GAP), innerRadius));
        path.arcTo(arcRect(centre, innerRadius), start + GAP, (end - GAP) - (start + GAP));
        path.closeSubpath();

        const QColor colour = i < m_colors.size() ? m_colors[i] : QColor(Qt::blue);
        painter.setBrush(colour);
        painter.setPen(QPen(colour.darker(highlighted ? HIGHLIGHT_OUTLINE_DARKER : OUTLINE_DARKER), 2.0,
                            Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawPath(path);

        const double labelAngle = (deg2ragNorth(start + GAP / 2) + deg2ragNorth(end - GAP / 2)) / 2.0;
        const QPoint labelPoint = pointAt(centre, labelAngle, (outerRadius + innerRadius) / 2.0);
        painter.setPen(Qt::black);
        painter.drawText(
            QRectF(labelPoint.x() - LABEL_BOX / 2, labelPoint.y() - LABEL_BOX / 2, LABEL_BOX, LABEL_BOX),
            m_slices[i].first, centred);
        painter.restore();
        start = end;
    }
}

} // namespace kvo::ui

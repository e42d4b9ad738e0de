#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace kvo::ui {

// A ring of labelled slices (a doughnut chart), with an optional number in its hole and one slice
// drawn larger as the highlighted one. Shows only; it takes no input.
class PieChart : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int centerCount READ centerCount WRITE setCenterCount NOTIFY centerCountChanged)
    Q_PROPERTY(
        bool showCenterCount READ showCenterCount WRITE setShowCenterCount NOTIFY showCenterCountChanged)
    Q_PROPERTY(
        int hightlightIndex READ hightlightIndex WRITE setHightlightIndex NOTIFY hightlightIndexChanged)
public:
    explicit PieChart(QWidget *parent = nullptr);
    ~PieChart() override;

    int centerCount() const;
    bool showCenterCount() const;
    int hightlightIndex() const;

signals:
    void centerCountChanged(int centerCount);
    void showCenterCountChanged(bool showCenterCount);
    void hightlightIndexChanged(int hightlightIndex);

public slots:
    // Slices in drawing order, counts not negative; an empty list gives the one default slice.
    void setData(const std::vector<std::pair<QString, int>> &data);
    void setCenterCount(int centerCount);
    void setShowCenterCount(bool showCenterCount);
    // An index outside the slices highlights nothing.
    void setHightlightIndex(int hightlightIndex);
    // Slice i takes colour i; slices beyond the list are blue.
    void setColors(const std::vector<QColor> &colors);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Stores a new value, reports it and repaints; an equal value does nothing.
    template <typename T> void changeValue(T &field, T value, void (PieChart::*changed)(T));
    // Each slice's end angle in degrees, counter-clockwise from the right; slice 0 centred at the top.
    std::vector<double> calcAngles() const;
    // Radians of an angle in degrees, for pointAt().
    double deg2ragNorth(double deg) const;
    // The point at distance radius from centre in the direction of phi (from deg2ragNorth), in
    // whole pixels.
    QPoint pointAt(QPoint centre, double phi, double radius) const;

    int m_centerCount = 0;
    bool m_showCenterCount = true;
    std::vector<QColor> m_colors;
    std::vector<std::pair<QString, int>> m_slices; // never empty
    int m_hightlightIndex = -1;
};

} // namespace kvo::ui

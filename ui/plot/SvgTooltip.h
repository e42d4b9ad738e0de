#pragma once

#include "ui/plot/SvgTooltipItem.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace kvo::ui {

// Step-chart tool tips over one shared series of values with category labels. Each chart is an
// item stored under a key; every request draws it anew from the slots as they are then. The
// value and category set for index j live in slot n - 1 - j. GUI thread only.
class SvgTooltip : public QObject
{
public:
    SvgTooltip(std::uint64_t pointCount, QObject *parent);
    ~SvgTooltip() override;

    // An index outside 0 to n - 1 is ignored.
    void setValue(int index, double value);
    void setCategory(int index, const QString &text);
    // Replaces whatever item the key held.
    void addTooltip(int key, const TooltipParams &params);
    // The rich-text fragment of the item under the key; empty for a key never added.
    QString toolTip(int key) const;
    // The SVG document that toolTip(key) renders; empty for a key never added.
    QString svgDocument(int key) const;

private:
    // The slot of an index, or -1 when there is none.
    int slotOf(int index) const;

    std::vector<double> m_values;
    std::vector<QString> m_categories;
    std::map<int, SvgTooltipItem> m_items;
};

} // namespace kvo::ui

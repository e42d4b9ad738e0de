/*
 * Keeps one array of values and one of category labels, sized at construction and filled with
 * zeros and empty strings, and passes both to the chart item stored under a requested key. Writes
 * go through an index that is stored mirrored, so index 0 lands in the last slot. Each request by
 * key draws the chart again from the slots as they are at that moment.
 */
#include "ui/plot/SvgTooltip.h"

#include "ui/logging.h"
#include "ui/plot/TooltipParams.h"

namespace kvo::ui {

SvgTooltip::SvgTooltip(std::uint64_t pointCount, QObject *parent)
    : QObject(parent)
    , m_values(pointCount, 0.0)
    , m_categories(pointCount)
{}

SvgTooltip::~SvgTooltip() = default;

int SvgTooltip::slotOf(int index) const
{
    if (index < 0 || std::size_t(index) >= m_values.size()) {
        qCWarning(lcUi) << "Tool-tip chart has no point" << index;
        return -1;
    }
    // With four points, index 0 maps to slot 3 and index 3 maps to slot 0.
    return int(m_values.size()) - 1 - index;
}

void SvgTooltip::setValue(int index, double value)
{
    if (const int slot = slotOf(index); slot >= 0)
        m_values[slot] = value;
}

void SvgTooltip::setCategory(int index, const QString &text)
{
    if (const int slot = slotOf(index); slot >= 0)
        m_categories[slot] = text;
}

void SvgTooltip::addTooltip(int key, const TooltipParams &params)
{
    m_items.insert_or_assign(key, SvgTooltipItem(params));
}

QString SvgTooltip::toolTip(int key) const
{
    const auto item = m_items.find(key);
    return item == m_items.end() ? QString() : item->second.getHtml(m_values, m_categories);
}

QString SvgTooltip::svgDocument(int key) const
{
    const auto item = m_items.find(key);
    return item == m_items.end() ? QString() : item->second.svg(m_values, m_categories);
}

} // namespace kvo::ui

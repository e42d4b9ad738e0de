#include "model/ReadNotes.h"

#include "model/utils.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace kvo::model {

QString ReadNotes::line(const QString &path, const QString &fileValue, const QString &keptValue)
{
    return QObject::tr("%1: %2 is now %3").arg(path, fileValue, keptValue);
}

double heldPercent(double percent, ReadNotes &notes, const QString &member)
{
    if (percent >= 0.0 && percent <= AMPLITUDE_PERCENT_MAX)
        return percent;
    const double kept = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, AMPLITUDE_PERCENT_MAX);
    notes.changed(member, unitValueString(percent, percentUnit), unitValueString(kept, percentUnit));
    return kept;
}

void ReadNotes::changed(const QString &member, const QString &fileValue, const QString &keptValue)
{
    m_lines.append(line(m_section + QLatin1Char('/') + member, fileValue, keptValue));
}

} // namespace kvo::model

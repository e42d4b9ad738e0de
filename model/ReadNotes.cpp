#include "model/ReadNotes.h"

#include "model/utils.h"

#include <QObject>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace kvo::model {

QString ReadNotes::line(const QString &path, const QString &fileValue, const QString &keptValue)
{
    return QObject::tr("%1: %2 is now %3").arg(path, fileValue, keptValue);
}

QString ReadNotes::valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Undefined:
        return QObject::tr("nothing");
    case QJsonValue::Object:
        return QObject::tr("an object");
    case QJsonValue::Array:
        return QObject::tr("a list");
    default:
        return value.toVariant().toString();
    }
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

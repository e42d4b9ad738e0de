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

QStringList ReadNotes::lines(const QList<ValueChange> &changes)
{
    QStringList lines;
    lines.reserve(changes.size());
    for (const ValueChange &change : changes)
        lines.append(line(change.path, change.fileValue, change.keptValue));
    return lines;
}

void ReadNotes::changed(const QString &member, const QString &fileValue, const QString &keptValue)
{
    m_changes.append({m_section + QLatin1Char('/') + member, fileValue, keptValue});
}

QList<ValueChange> ReadNotes::foldIn(const QList<ValueChange> &later)
{
    QList<ValueChange> others;
    for (const ValueChange &change : later) {
        const auto noted = std::ranges::find(m_changes, change.path, &ValueChange::path);
        if (noted != m_changes.end())
            noted->keptValue = change.keptValue;
        else
            others.append(change);
    }
    return others;
}

QString ReadNotes::warning() const
{
    if (m_changes.isEmpty())
        return {};
    return QObject::tr("These values are out of range and were changed:\n%1\n")
        .arg(lines().join(QLatin1Char('\n')));
}

} // namespace kvo::model

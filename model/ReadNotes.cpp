#include "model/ReadNotes.h"

#include "model/jsonvalues.h"
#include "model/utils.h"

#include <QJsonArray>
#include <QObject>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace kvo::model {

namespace {

// How much of a shortened value comes before its first difference from the other value.
constexpr qsizetype CONTEXT_CHARACTERS = 8;
constexpr QChar ELLIPSIS(0x2026);

bool showsAsItself(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Separator_Space:
        return code == U' ';
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return QChar::isPrint(code);
    }
}

// Appends the character at i of value (a surrogate pair is one character) as a line shows it;
// returns the index past it.
qsizetype appendShown(QString &shown, QStringView value, qsizetype i)
{
    qsizetype length = 1;
    char32_t code = value.at(i).unicode();
    if (value.at(i).isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(value.at(i), value.at(i + 1));
        length = 2;
    }
    if (showsAsItself(code)) {
        shown.append(value.sliced(i, length));
        return i + length;
    }
    for (const QChar unit : value.sliced(i, length)) {
        switch (unit.unicode()) {
        case u'\t':
            shown.append(u"\\t");
            break;
        case u'\n':
            shown.append(u"\\n");
            break;
        case u'\r':
            shown.append(u"\\r");
            break;
        default:
            shown.append(QStringLiteral("\\u%1").arg(unit.unicode(), 4, 16, QLatin1Char('0')));
        }
    }
    return i + length;
}

// The character at i of value as a line shows it, and the index past it.
std::pair<QString, qsizetype> shownAt(QStringView value, qsizetype i)
{
    QString shown;
    const qsizetype next = appendShown(shown, value, i);
    return {shown, next};
}

// Where the character before index i of value begins: a surrogate pair is one character.
qsizetype characterBefore(QStringView value, qsizetype i)
{
    return i >= 2 && value.at(i - 1).isLowSurrogate() && value.at(i - 2).isHighSurrogate() ? i - 2 : i - 1;
}

// value as a line shows it whole; nothing when that is longer than a line shows.
std::optional<QString> shownWhole(QStringView value)
{
    if (value.size() > ReadNotes::SHOWN_CHARACTERS)
        return std::nullopt;
    QString shown;
    for (qsizetype i = 0; i < value.size();)
        i = appendShown(shown, value, i);
    if (shown.size() > ReadNotes::SHOWN_CHARACTERS)
        return std::nullopt;
    return shown;
}

// Where the part of value that a line shows begins: a little before difference, where it first
// differs from the other value, or as early as the room allows where the part reaches its end. The
// part is measured as it is shown, escapes included, so that the character that differs is always
// in it.
qsizetype partStart(QStringView value, qsizetype difference)
{
    // Room for the character that differs (none where value ends there) and a little before it.
    qsizetype start = difference;
    qsizetype width = difference < value.size() ? shownAt(value, difference).first.size() : 0;
    for (qsizetype context = 0; start > 0 && context < CONTEXT_CHARACTERS;) {
        const qsizetype before = characterBefore(value, start);
        const qsizetype characterWidth = shownAt(value, before).first.size();
        if (width + characterWidth > ReadNotes::SHOWN_CHARACTERS)
            break;
        width += characterWidth;
        context += characterWidth;
        start = before;
    }
    qsizetype end = start;
    width = 0;
    while (end < value.size()) {
        const auto [character, next] = shownAt(value, end);
        if (width + character.size() > ReadNotes::SHOWN_CHARACTERS)
            return start;
        width += character.size();
        end = next;
    }
    // A part that reaches the end begins as early as its room allows.
    while (start > 0) {
        const qsizetype before = characterBefore(value, start);
        const qsizetype characterWidth = shownAt(value, before).first.size();
        if (width + characterWidth > ReadNotes::SHOWN_CHARACTERS)
            break;
        width += characterWidth;
        start = before;
    }
    return start;
}

// The part of value from start that a line shows, with "…" for what is left out.
QString shownPart(QStringView value, qsizetype start)
{
    QString part;
    qsizetype end = start;
    while (end < value.size()) {
        const auto [character, next] = shownAt(value, end);
        if (part.size() + character.size() > ReadNotes::SHOWN_CHARACTERS)
            break;
        part.append(character);
        end = next;
    }
    QString shown;
    if (start > 0)
        shown.append(ELLIPSIS);
    shown.append(part);
    if (end < value.size())
        shown.append(ELLIPSIS);
    return shown;
}

// Whether two texts, as a line shows them, would read the same but for blanks or letter case.
bool differsInBlanksOrCaseOnly(const QString &one, const QString &other)
{
    if (one == other)
        return false;
    QString first = one;
    QString second = other;
    first.remove(QLatin1Char(' '));
    second.remove(QLatin1Char(' '));
    return first.compare(second, Qt::CaseInsensitive) == 0;
}

} // namespace

QString ReadNotes::line(const QString &path, const QString &fileValue, const QString &keptValue)
{
    std::optional<QString> file = shownWhole(fileValue);
    std::optional<QString> kept = shownWhole(keptValue);
    if (!file || !kept) {
        // Both parts begin at the same index, no later than where the two values first differ, so
        // that what they leave out before them is the same and they differ where the values do, also
        // within a run of one character longer than a part.
        const qsizetype difference =
            std::mismatch(fileValue.begin(), fileValue.end(), keptValue.begin(), keptValue.end()).first -
            fileValue.begin();
        qsizetype start = 0;
        if (!file)
            start = partStart(fileValue, difference);
        if (!kept)
            start = std::max(start, partStart(keptValue, difference));
        if (!file)
            file = shownPart(fileValue, start);
        if (!kept)
            kept = shownPart(keptValue, start);
    }
    // An empty text is shown as one, and so is one that ends in a blank, lest the line seem to end
    // too soon.
    const bool quoted = differsInBlanksOrCaseOnly(*file, *kept);
    const auto quote = [quoted](QString &side) {
        if (quoted || side.isEmpty() || side.endsWith(QLatin1Char(' ')))
            side = QLatin1Char('"') + side + QLatin1Char('"');
    };
    quote(*file);
    quote(*kept);
    return QObject::tr("%1: %2 is now %3").arg(path, *file, *kept);
}

QString ReadNotes::valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Undefined:
        return QObject::tr("nothing");
    case QJsonValue::Null:
        return QStringLiteral("null");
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
    notes.changed(member, unitValueString(kept, percentUnit));
    return kept;
}

double keptPercent(double percent, ReadNotes &notes, const QString &member)
{
    const double held = heldPercent(percent, notes, member);
    const double kept = asWritten(held);
    if (kept != held)
        notes.changed(member, unitValueString(kept, percentUnit));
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

void ReadNotes::changed(const QString &member, const QString &keptValue, ChangeCause cause)
{
    const QString path = m_section + QLatin1Char('/') + member;
    const QJsonValue held = fileValue(path);
    add({path, valueText(held), keptValue, held.isUndefined() ? ChangeCause::NotInFile : cause});
}

void ReadNotes::compare(const QJsonObject &fileContent, const QJsonObject &saved, ReadingRule reading)
{
    if (fileContent == saved)
        return;
    for (auto it = fileContent.begin(); it != fileContent.end(); ++it)
        compareValues(it.value(), saved.value(it.key()), it.key(), reading);
}

void ReadNotes::compareValues(const QJsonValue &fileValue, const QJsonValue &saved, const QString &member,
                              ReadingRule reading)
{
    if (saved.isUndefined())
        return;
    // Most of a file is as a save writes it. An object or a list is compared whole first, as it is
    // stored, which copies no text; only one that differs is looked into.
    if (fileValue.isObject() && saved.isObject()) {
        const QJsonObject file = fileValue.toObject();
        const QJsonObject kept = saved.toObject();
        if (file == kept)
            return;
        for (auto it = file.begin(); it != file.end(); ++it)
            compareValues(it.value(), kept.value(it.key()), member + QLatin1Char('/') + it.key(), reading);
        return;
    }
    if (fileValue.isArray() && saved.isArray()) {
        const QJsonArray file = fileValue.toArray();
        const QJsonArray kept = saved.toArray();
        if (file == kept)
            return;
        for (qsizetype i = 0; i < file.size() && i < kept.size(); ++i)
            compareValues(file.at(i), kept.at(i), member + QLatin1Char('/') + QString::number(i), reading);
        return;
    }
    const ValueReading read = reading(member, fileValue, saved);
    const QString path = m_section + QLatin1Char('/') + member;
    if (read != ValueReading::Same && !names(path)) {
        add({path, valueText(fileValue), valueText(saved), causeOf(read)});
    }
}

void ReadNotes::add(ValueChange change)
{
    if (change.fileValue != change.keptValue)
        m_changes.append(std::move(change));
}

bool ReadNotes::names(const QString &path) const
{
    return std::ranges::find(m_changes, path, &ValueChange::path) != m_changes.end();
}

QJsonValue ReadNotes::fileValue(const QString &path) const
{
    static const QString ROOT = QStringLiteral("/kvo-config/");
    if (!path.startsWith(ROOT))
        return QJsonValue::Undefined;
    QJsonValue node = m_file;
    for (const QStringView step : QStringView(path).sliced(ROOT.size()).tokenize(QLatin1Char('/'))) {
        if (node.isArray()) {
            bool index = false;
            const qsizetype at = step.toLongLong(&index);
            node = index ? node.toArray().at(at) : QJsonValue(QJsonValue::Undefined);
        } else {
            node = node.toObject().value(step);
        }
        if (node.isUndefined())
            break;
    }
    return node;
}

void ReadNotes::foldIn(const QList<ValueChange> &later)
{
    for (const ValueChange &change : later) {
        const auto noted = std::ranges::find(m_changes, change.path, &ValueChange::path);
        if (noted == m_changes.end()) {
            const QJsonValue held = fileValue(change.path);
            add({change.path, valueText(held), change.keptValue,
                 held.isUndefined() ? ChangeCause::NotInFile : ChangeCause::HeldToPage});
        } else if (sameValue(fileValue(change.path), change.keptValue)) {
            // Back at what the file meant: a text "1" where a number belongs reads as 0, which a page
            // then holds to 1.
            m_changes.erase(noted);
        } else {
            noted->keptValue = change.keptValue;
        }
    }
}

QString ReadNotes::warning() const
{
    // Marked for translation here, translated as they are used; each ends in a line feed.
    // What the file lacks and what the reader could not take come first: the values after a
    // waveshaping step missing or not taken, and its edge's count, follow from that step. A value
    // that a later one of the file replaced comes after those the reader changed for what they
    // hold, and what the pages held comes last: they hold values once reading is done.
    static const std::array<std::pair<ChangeCause, const char *>, 5> headings{{
        {ChangeCause::NotInFile,
         QT_TRANSLATE_NOOP("QObject", "These values are not in the file and were set:\n%1\n")},
        {ChangeCause::FormNotRead,
         QT_TRANSLATE_NOOP("QObject",
                           "These values are in a form this tool does not read and were changed:\n%1\n")},
        {ChangeCause::OutOfRange,
         QT_TRANSLATE_NOOP("QObject", "These values are out of range and were changed:\n%1\n")},
        {ChangeCause::Replaced,
         QT_TRANSLATE_NOOP("QObject",
                           "These values are replaced by a later value in the file and were changed:\n%1\n")},
        {ChangeCause::HeldToPage,
         QT_TRANSLATE_NOOP(
             "QObject",
             "These values lie beyond what the pages show and were changed to what they show:\n%1\n")},
    }};
    QString text;
    for (const auto &[cause, heading] : headings) {
        QStringList lines;
        for (const ValueChange &change : m_changes) {
            if (change.cause == cause)
                lines.append(line(change.path, change.fileValue, change.keptValue));
        }
        if (!lines.isEmpty())
            text += QObject::tr(heading).arg(lines.join(QLatin1Char('\n')));
    }
    return text;
}

} // namespace kvo::model

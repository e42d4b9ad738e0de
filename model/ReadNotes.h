#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <limits>
#include <type_traits>

namespace kvo::model {

// One value that a load changed; path runs from the document's root.
struct ValueChange
{
    QString path;
    QString fileValue;
    QString keptValue;
};

// Whether a file's value of a member (its path in the section's content) and what a save writes
// for it are one value spelled two ways.
using SameValue = bool (*)(QStringView member, const QJsonValue &fileValue, const QJsonValue &saved);

// The values of a project file that reading does not keep as the file holds them, for the user's
// load warning: one line each, "/kvo-config/CardMode_settings/0/FdThreshold: 70000 is now 32767".
// Each is named from what the file holds there, whatever a note says it held.
class ReadNotes
{
public:
    // The longest a value is shown in a line, in characters, so that a line with both values
    // fits a box's line; a longer one is shown in part, from a little before where it first
    // differs from the other value, with "…" for what is left out.
    static constexpr qsizetype SHOWN_CHARACTERS = 20;

    // The line of one value; path runs from the document's root. Also used for what the editor
    // pages change when they are bound to a new configuration. A character that would break the
    // line or not be seen (a line break, a control or format character, a space other than the
    // plain one) is shown as its JSON escape: "\r", "\n", "\t", "\u00a0". Takes time in
    // proportion to the values' common beginning, not to their lengths beyond it.
    static QString line(const QString &path, const QString &fileValue, const QString &keptValue);
    static QStringList lines(const QList<ValueChange> &changes);
    // A file's value as a line names it: a text as it is, "nothing" for a missing one.
    static QString valueText(const QJsonValue &value);

    // The main object of the file being read ("kvo-config"), as its upgrades left it.
    void setFile(const QJsonObject &main) { m_file = main; }
    // The section being read, as a path from the root ("/kvo-config/TX_settings/0").
    void setSection(const QString &path) { m_section = path; }
    // member: the value's path within the section ("Transmitter_LPCD/Threshold").
    void changed(const QString &member, const QString &fileValue, const QString &keptValue);
    // Names each value of the section that the file holds (fileContent) and a save writes (saved)
    // where the two differ other than in spelling, unless a note names it already. A value that a
    // save leaves out is not named: the section does not keep it.
    void compare(const QJsonObject &fileContent, const QJsonObject &saved, SameValue same);

    const QList<ValueChange> &changes() const { return m_changes; }
    QStringList lines() const { return lines(m_changes); }
    // Takes in what a later step of the load changed (keptValue as a save writes it): a value noted
    // here ends at the later step's value, so that the warning names it once, from what the file
    // held, and not at all where that is what the file meant. Returns the later changes of values
    // not noted here, named from what the file held where it held them.
    [[nodiscard]] QList<ValueChange> foldIn(const QList<ValueChange> &later);
    // The paragraph of the load warning that lists the changes; empty when there are none.
    [[nodiscard]] QString warning() const;

private:
    void compareValues(const QJsonValue &fileValue, const QJsonValue &saved, const QString &member,
                       SameValue same);
    bool names(const QString &path) const;
    // What the file holds at path (from the root); undefined where it holds nothing.
    QJsonValue fileValue(const QString &path) const;
    // The same as a line names it; fallback where the file holds nothing.
    QString fileText(const QString &path, const QString &fallback) const;

    QJsonObject m_file;
    QString m_section;
    QList<ValueChange> m_changes;
};

// The low bits of a file's number that a field of T keeps, the way project files have always been
// read ("300" gives the byte 44). A number that T's bits cannot hold, taken as signed or as
// unsigned, is noted: it is not the value the file meant.
template <typename T> T lowBits(int64_t number, ReadNotes &notes, const QString &member)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    const auto kept = static_cast<T>(number);
    if (number < int64_t(std::numeric_limits<std::make_signed_t<T>>::min()) ||
        (number > 0 && uint64_t(number) > uint64_t(std::numeric_limits<std::make_unsigned_t<T>>::max()))) {
        notes.changed(member, QString::number(number), QString::number(kept));
    }
    return kept;
}

// A file's amplitude held to 0 to AMPLITUDE_PERCENT_MAX; one outside, or not a number, is noted.
double heldPercent(double percent, ReadNotes &notes, const QString &member);
// The same, then kept as a save writes it; a kept value that differs from the file's (fileValue)
// is noted too.
double keptPercent(double percent, const QJsonValue &fileValue, ReadNotes &notes, const QString &member);

// A file's number held to [low, high]; one outside is noted.
template <typename T> T heldTo(int64_t number, T low, T high, ReadNotes &notes, const QString &member)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (number >= int64_t(low) && number <= int64_t(high))
        return static_cast<T>(number);
    const T kept = number < int64_t(low) ? low : high;
    notes.changed(member, QString::number(number), QString::number(kept));
    return kept;
}

} // namespace kvo::model

#pragma once

#include "model/jsonvalues.h"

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

// Why a load changed a value; the warning names each cause under a heading of its own.
enum class ChangeCause {
    NotInFile,   // the file does not hold it: what a reader or a page set is named from nothing
    OutOfRange,  // beyond what the member holds (low bits, a limit), a name outside its table, a
                 // value written fixed, a waveshaping step not in use
    FormNotRead, // held in a form the reader does not take, so read as 0 or left as it was
    HeldToPage,  // beyond what a page shows, and held to what it shows
    Replaced,    // set again by a later member of the file, whose value holds
};

// The cause under which a value read so is named.
constexpr ChangeCause causeOf(ValueReading reading)
{
    return reading == ValueReading::FormNotRead ? ChangeCause::FormNotRead : ChangeCause::OutOfRange;
}

// One value that a load changed; path runs from the document's root.
struct ValueChange
{
    QString path;
    QString fileValue;
    QString keptValue;
    ChangeCause cause = ChangeCause::OutOfRange;
};

// How a section reads a file's value of a member (its path in the section's content), set against
// what a save writes for it.
using ReadingRule = ValueReading (*)(QStringView member, const QJsonValue &fileValue,
                                     const QJsonValue &saved);

// The values of a project file that reading does not keep as the file holds them, for the user's
// load warning: one line each, "/kvo-config/CardMode_settings/0/FdThreshold: 70000 is now 32767".
// Each is named from what the file holds there, whatever a note says it held.
class ReadNotes
{
public:
    // The longest a value is shown in a line, in characters as shown (an escape such as "\r" counts
    // as two), so that a line with both values fits a box's line; a longer one is shown in part,
    // from a little before where it first differs from the other value, with "…" for what is left
    // out.
    static constexpr qsizetype SHOWN_CHARACTERS = 20;

    // The line of one value; path runs from the document's root. Also used for what the editor
    // pages change when they are bound to a new configuration. A character that would break the
    // line or not be seen (a line break, a control or format character, a space other than the
    // plain one) is shown as its JSON escape: "\r", "\n", "\t", "\u00a0". Two values that differ
    // only in blanks or letter case are shown in double quotes, and so is an empty text and one that
    // ends in a blank. Takes time in proportion to the values' common beginning, not to their
    // lengths beyond it.
    static QString line(const QString &path, const QString &fileValue, const QString &keptValue);
    static QStringList lines(const QList<ValueChange> &changes);
    // A file's value as a line names it: a text as it is, "nothing" for a missing one.
    static QString valueText(const QJsonValue &value);

    // The main object of the file being read ("kvo-config"), as its upgrades left it.
    void setFile(const QJsonObject &main) { m_file = main; }
    // The section being read, as a path from the root ("/kvo-config/TX_settings/0").
    void setSection(const QString &path) { m_section = path; }
    // member: the value's path within the section ("Transmitter_LPCD/Threshold"), named from what
    // the file holds there; where it holds nothing, as a value not in the file, whatever the cause.
    void changed(const QString &member, const QString &keptValue,
                 ChangeCause cause = ChangeCause::OutOfRange);
    // Names each value of the section that the file holds (fileContent) and a save writes (saved)
    // where the two differ other than in spelling, unless a note names it already. A value that a
    // save leaves out is not named: the section does not keep it.
    void compare(const QJsonObject &fileContent, const QJsonObject &saved, ReadingRule reading);

    const QList<ValueChange> &changes() const { return m_changes; }
    // Takes in what a later step of the load changed (keptValue as a save writes it): a value noted
    // here ends at the later step's value, so that the warning names it once, from what the file
    // held, and not at all where that is what the file meant. The later changes of values not noted
    // here are named as held to a page, from what the file held, or as not in the file.
    void foldIn(const QList<ValueChange> &later);
    // The paragraphs of the load warning that list the changes, one per cause; empty when there are
    // none.
    [[nodiscard]] QString warning() const;

private:
    void compareValues(const QJsonValue &fileValue, const QJsonValue &saved, const QString &member,
                       ReadingRule reading);
    // Adds a line, unless its two sides read the same: that names no change.
    void add(ValueChange change);
    bool names(const QString &path) const;
    // What the file holds at path (from the root); undefined where it holds nothing.
    QJsonValue fileValue(const QString &path) const;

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
        notes.changed(member, QString::number(kept));
    }
    return kept;
}

// A file's amplitude held to 0 to AMPLITUDE_PERCENT_MAX; one outside, or not a number, is noted.
double heldPercent(double percent, ReadNotes &notes, const QString &member);
// The same, then kept as a save writes it; a kept value that differs from the file's is noted too.
double keptPercent(double percent, ReadNotes &notes, const QString &member);

// A file's number held to [low, high]; one outside is noted under cause.
template <typename T>
T heldTo(int64_t number, T low, T high, ReadNotes &notes, const QString &member,
         ChangeCause cause = ChangeCause::OutOfRange)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (number >= int64_t(low) && number <= int64_t(high))
        return static_cast<T>(number);
    const T kept = number < int64_t(low) ? low : high;
    notes.changed(member, QString::number(kept), cause);
    return kept;
}

} // namespace kvo::model

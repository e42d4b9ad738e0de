#pragma once

#include "model/KvoConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace kvo::test {

// One saved field: its key, a value in the file, and what the field holds after that value was
// read. The value must leave the field different from what a section without the key gives.
struct SectionField
{
    const char *key;
    QJsonValue fileValue;
    QVariant expected;
    std::function<QVariant(const kvo::model::KvoConfig &)> get;
    bool written = true; // false: read from a file but never saved
};

using SectionFields = std::vector<SectionField>;

// One QVariant type per kind of field, so that fields of different widths compare with the
// values of a table: flags, doubles and texts as themselves, every integer and enum as int.
template <typename T> QVariant fieldVariant(const T &value)
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, QString>)
        return QVariant(value);
    else
        return QVariant(int(value));
}

// What a fresh configuration saves, with the content of one section replaced: wrapped as an
// array of one for the array sections given an object, or left out when content is null.
QJsonDocument projectWith(QLatin1StringView section, const QJsonValue &content);
// Reads document as a file the user opens; null when the reader refuses it.
std::unique_ptr<kvo::model::KvoConfig> readProject(const QJsonDocument &document,
                                                   QString *errorText = nullptr);
std::unique_ptr<kvo::model::KvoConfig> readSection(QLatin1StringView section, const QJsonValue &content,
                                                   QString *errorText = nullptr);
// The content of a section as config saves it: element 0 for array sections.
QJsonObject writtenSection(const kvo::model::KvoConfig &config, QLatin1StringView section);

// The checks that every section of a settings object passes; each test of a section derives
// from it and gives its key, its fields and the rows of its lenient values and missing forms.
// A section is read and written through the project-file reader and writer, inside a complete
// project of the current version.
class SectionTest : public QObject
{
    Q_OBJECT
protected:
    virtual QLatin1StringView section() const = 0;
    virtual const SectionFields &fields() const = 0;

    const SectionField &field(const QString &key) const;
    QVariantList fieldValues(const kvo::model::KvoConfig &config) const;

    // Columns of lenientValues: the section's content, the key of the field to look at, what it
    // holds after reading, and what a save writes for it (undefined: not checked).
    static void addLenientColumns();
    // Columns of missingSection: the member as the file holds it (null: no member), the user's
    // message, and the log warning (empty: none at all).
    static void addMissingColumns();

private slots:
    // A section holding only one key changes that key's field and no other.
    void keyReachesItsField_data();
    void keyReachesItsField();
    // Every field read from one section, saved, and read from the saved project again.
    void roundTrip();
    virtual void lenientValues_data() = 0;
    void lenientValues();
    // The load goes on and the fields keep the constructor's values.
    virtual void missingSection_data() = 0;
    void missingSection();
};

} // namespace kvo::test

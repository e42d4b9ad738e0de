/*
 * Holds the helpers and the shared checks that each section test inherits. A section's JSON is put
 * into the project a default KvoConfig saves, read back through KvoJsonReader as a loaded project
 * file, and compared field by field through the subclass's table of getters. keyReachesItsField
 * sets one key at a time against a baseline read. roundTrip reads every key, checks what the
 * writer emits for each, and reads the saved project once more. lenientValues and missingSection
 * run the rows a subclass supplies for odd values and absent sections.
 */
#include "model/SectionTest.h"

#include "model/KvoJsonReader.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectSections.h"
#include "model/ReadNotes.h"

#include <QJsonArray>
#include <QTest>

#include <algorithm>

using namespace kvo::model;

namespace kvo::test {

QJsonDocument projectWith(QLatin1StringView section, const QJsonValue &content)
{
    // The section must have an entry in sectionLayouts(); its shape decides below whether an
    // object is wrapped in an array.
    const auto &layouts = sectionLayouts();
    const auto layout = std::ranges::find(layouts, section, &SectionLayout::key);
    Q_ASSERT(layout != layouts.end());

    // Starting from what a default configuration saves keeps every other section present and at
    // its default, so only the section under test differs.
    QJsonObject main =
        writers::KvoJsonWriter().writeJson(KvoConfig()).object().value("kvo-config").toObject();
    // A null content removes the member. An object for an ArrayOfOne section becomes an array of
    // one, so {"A": 1} is stored as [{"A": 1}]. Any other value, such as an array or a number,
    // goes in as given, so rows can feed the reader a wrong shape.
    if (content.isNull())
        main.remove(section);
    else if (layout->shape == SectionShape::ArrayOfOne && content.isObject())
        main.insert(section, QJsonArray{content});
    else
        main.insert(section, content);
    return QJsonDocument(QJsonObject{{QLatin1String("kvo-config"), main}});
}

std::unique_ptr<KvoConfig> readProject(const QJsonDocument &document, QString *errorText)
{
    // upgraded is passed to the reader but not looked at afterwards; only the text and the notes'
    // warning reach the caller.
    QString text;
    bool upgraded = false;
    KvoJsonReader reader;
    std::unique_ptr<KvoConfig> config =
        reader.readJson(document, text, QStringLiteral("MOX"), upgraded, true);
    // As a project file's load words it.
    if (errorText)
        *errorText = text + reader.notes().warning();
    return config;
}

std::unique_ptr<KvoConfig> readSection(QLatin1StringView section, const QJsonValue &content,
                                       QString *errorText)
{
    return readProject(projectWith(section, content), errorText);
}

QJsonObject writtenSection(const KvoConfig &config, QLatin1StringView section)
{
    // The whole configuration is written and only the named member is taken out. For an array
    // section the first element is returned, so array and object sections are checked alike.
    const QJsonValue value =
        writers::KvoJsonWriter().writeJson(config).object().value("kvo-config").toObject().value(section);
    return value.isArray() ? value.toArray().first().toObject() : value.toObject();
}

const SectionField &SectionTest::field(const QString &key) const
{
    // A key that is not in the table stops at the assertion in debug builds, so rows must name
    // keys from fields().
    const auto found = std::ranges::find_if(fields(), [&key](const SectionField &f) { return key == f.key; });
    Q_ASSERT(found != fields().end());
    return *found;
}

QVariantList SectionTest::fieldValues(const KvoConfig &config) const
{
    QVariantList values;
    // Values follow the table order, so entry i of the list belongs to fields()[i]. A whole list
    // can be compared at once, which catches a key that also changes a second field.
    for (const SectionField &f : fields())
        values << f.get(config);
    return values;
}

void SectionTest::addLenientColumns()
{
    QTest::addColumn<QJsonObject>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QJsonValue>("written");
}

void SectionTest::addMissingColumns()
{
    QTest::addColumn<QJsonValue>("member");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
}

void SectionTest::keyReachesItsField_data()
{
    QTest::addColumn<int>("index");
    // One row per table entry, named after its key; the row carries only the index into fields().
    for (size_t i = 0; i < fields().size(); ++i)
        QTest::newRow(fields()[i].key) << int(i);
}

void SectionTest::keyReachesItsField()
{
    QFETCH(int, index);
    const SectionField &f = fields().at(size_t(index));
    // The baseline holds a section with one key that no field reads, so it shows what each field
    // gets when the tested key is absent.
    const auto baseline = readSection(section(), QJsonObject{{QLatin1String("Unrelated"), 0}});
    const auto read = readSection(section(), QJsonObject{{QLatin1String(f.key), f.fileValue}});
    QVERIFY(baseline);
    QVERIFY(read);

    QVariantList expected = fieldValues(*baseline);
    // Without this, a row whose value equals the missing-key value would pass even if the key
    // never reached its field.
    QVERIFY2(expected.at(index) != f.expected, "the test value must differ from what a missing key gives");
    // Only the tested entry changes. With a baseline of [0, 0] and a row for the second field
    // expecting 5000, the read must give exactly [0, 5000].
    expected[index] = f.expected;
    QCOMPARE(fieldValues(*read), expected);
}

void SectionTest::roundTrip()
{
    QJsonObject content;
    QVariantList expected;
    for (const SectionField &f : fields()) {
        // All keys go into one section, so the first read also shows keys that overwrite one
        // another.
        content.insert(QLatin1String(f.key), f.fileValue);
        expected << f.expected;
    }
    const auto first = readSection(section(), content);
    QVERIFY(first);
    QCOMPARE(fieldValues(*first), expected);

    const QJsonObject written = writtenSection(*first, section());
    for (const SectionField &f : fields()) {
        // A field marked as not written must be absent from the save, not written with a default.
        if (f.written)
            QCOMPARE(written.value(QLatin1String(f.key)), f.fileValue);
        else
            QVERIFY2(!written.contains(QLatin1String(f.key)), f.key);
    }

    // The second read takes the whole saved document, as a project load would, not just the
    // section.
    const auto second = readProject(writers::KvoJsonWriter().writeJson(*first));
    QVERIFY(second);
    for (size_t i = 0; i < fields().size(); ++i) {
        // Fields the save leaves out are skipped, since the second read has no key for them.
        if (fields()[i].written)
            QCOMPARE(fields()[i].get(*second), expected.at(qsizetype(i)));
    }
}

void SectionTest::lenientValues()
{
    QFETCH(QJsonObject, content);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QFETCH(QJsonValue, written);

    QString text;
    const auto config = readSection(section(), content, &text);
    QVERIFY(config);
    // A value its field does not keep as the file holds it is also named in the load warning, with
    // what was kept: as the field holds it, or as a save writes it.
    if (!text.isEmpty())
        QVERIFY2(text.startsWith(QStringLiteral("These values are out of range and were changed:\n")) ||
                     text.startsWith(QStringLiteral(
                         "These values are in a form this tool does not read and were changed:\n")) ||
                     text.startsWith(QStringLiteral("These values lie beyond what the pages show and were "
                                                    "changed to what they show:\n")),
                 qPrintable(text));
    // A line shows an empty text as two double quotes.
    const auto shown = [](const QString &value) { return value.isEmpty() ? QStringLiteral("\"\"") : value; };
    // saved is what the save writes for key, in the text form the reader's notes use; it is the
    // second form a warning line may end with.
    const QString saved = ReadNotes::valueText(writtenSection(*config, section()).value(key));
    // Only lines naming this key are checked. For the key Voltage, a line containing "/Voltage: "
    // must end in " is now " followed by the expected value or the saved text; lines for other
    // keys are not checked.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1Char('/') + key + QStringLiteral(": "))) {
            QVERIFY2(line.endsWith(QStringLiteral(" is now ") + shown(expected.toString())) ||
                         line.endsWith(QStringLiteral(" is now ") + shown(saved)),
                     qPrintable(text));
        }
    }
    // The field is compared whether or not the load produced any text.
    QCOMPARE(field(key).get(*config), expected);
    if (!written.isUndefined())
        QCOMPARE(writtenSection(*config, section()).value(key), written);
}

void SectionTest::missingSection()
{
    QFETCH(QJsonValue, member);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    // An empty warning column fails the row on any warning at all. Otherwise that exact warning
    // must be logged, and QTest fails the row if it never comes.
    if (warning.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    else
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

    QString errorText;
    const auto config = readSection(section(), member, &errorText);
    QVERIFY(config);
    QCOMPARE(errorText, text);
    // Every field must hold what a default-constructed configuration holds.
    QCOMPARE(fieldValues(*config), fieldValues(KvoConfig()));
}

} // namespace kvo::test

/*
 * Tests how KvoJsonReader checks the envelope of a project, the members of the "kvo-config" object
 * naming product, tool version, format version and diversity. It also checks the messages the
 * reader writes into the caller's text. project() starts from what KvoJsonWriter saves for a new
 * KvoConfig, so each row alters only envelope members while the sections stay readable. envelope()
 * runs one row and checks the returned configuration or null, the appended or replaced text, and
 * the upgrade flag. The other tests cover the save/read round trip, the key order of saved output
 * and the agreement of the section step table with the layouts.
 */
#include "model/KvoJsonReader.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectSections.h"

#include <QJsonArray>
#include <QTest>

#include <algorithm>

using namespace kvo::model;

class tst_KvoJsonReader : public QObject
{
    Q_OBJECT
private slots:
    void envelope_data();
    void envelope();
    void writeThenRead();
    void writtenKeysSorted();
    void sectionTable();
};

namespace {

// The product name a new configuration carries and the writer saves; expected messages quote it.
const QString PRODUCT = QStringLiteral("KVO7xxK MOX Config Tool");
// Text the caller held before the read: appended messages keep it, replacing ones do not.
const QString EARLIER = QStringLiteral("earlier\n");

// A current project's main object with some members changed; a null value removes the member.
// It holds every section of a saved new configuration, so that only the envelope speaks.
QJsonDocument project(const QJsonObject &changes = {})
{
    // Starts from the writer's output for a fresh KvoConfig and takes its main object.
    QJsonObject main =
        writers::KvoJsonWriter().writeJson(KvoConfig()).object().value("kvo-config").toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A null JSON value marks a member to remove, so rows can test missing members; any other
        // value adds or replaces.
        if (it.value().isNull())
            main.remove(it.key());
        else
            main.insert(it.key(), it.value());
    }
    return QJsonDocument(QJsonObject{{"kvo-config", main}});
}

QString older(const QString &version)
{
    // Appended when the file's tool version is older. Each message ends in a newline so several
    // can follow one another.
    return QStringLiteral("Loaded configuration was created with an older version of the product: %1 v%2\n")
        .arg(PRODUCT, version);
}

QString newer(const QString &version)
{
    return QStringLiteral("Configuration was created with a newer version of the product, install: %1 v%2 to "
                          "load this file!\n")
        .arg(PRODUCT, version);
}

// The first arg() fills %1 with the format number, then the second fills %2 with the product. Rows
// use -1 where the format member is missing or not a number.
QString unsupportedFormat(int format)
{
    return QStringLiteral("Configuration is valid for different SDK version (RF-Config v%1) use %2 version "
                          "\"unknown\" to load this file!\n")
        .arg(format)
        .arg(PRODUCT);
}

const QString NO_VERSION = QStringLiteral("Corrupted configuration, version information not set!\n");
const QString NO_PRODUCT = QStringLiteral("Corrupted configuration, product name information not set!\n");
const QString OTHER_VARIANT =
    QStringLiteral("Configuration created by a different SW variant is not supported!\n");
const QString UNKNOWN_DIVERSITY = QStringLiteral("Unkown application diversity!\n");
// Patterns for the qWarning lines the reader logs. The escaped parentheses with ".*" take whatever
// argument list the logged function name shows.
const char *VARIANT_WARNING = "readJson\\(.*\\) Json file Not supported, diversity: '%1', expected: 'MOX'$";
const char *FORMAT_WARNING = "readJsonSupportVersion\\(.*\\) const File version is not supported$";

} // namespace

void tst_KvoJsonReader::envelope_data()
{
    QTest::addColumn<QJsonDocument>("document");
    QTest::addColumn<QString>("diversity");
    QTest::addColumn<bool>("checkVersion");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("upgraded");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    const QString mox = QStringLiteral("MOX");
    // Both helpers fix the diversity at "MOX" with the version check on. fails expects no
    // configuration and no upgrade, and reads expects no warning.
    const auto fails = [](const char *name, const QJsonDocument &document, const QString &text,
                          const QString &warning = {}) {
        QTest::newRow(name) << document << QStringLiteral("MOX") << true << false << false << text << warning;
    };
    const auto reads = [](const char *name, const QJsonDocument &document, const QString &text,
                          bool upgraded = false) {
        QTest::newRow(name) << document << QStringLiteral("MOX") << true << true << upgraded << text
                            << QString();
    };

    // Parse and main-node failures replace the caller's text: these expected texts lack EARLIER
    // and a trailing newline.
    fails("not parseable: array", QJsonDocument(QJsonArray{1}),
          QStringLiteral("Corrupted configuration, format not parseable"));
    fails("not parseable: null document", QJsonDocument(),
          QStringLiteral("Corrupted configuration, format not parseable"));
    fails("main node missing", QJsonDocument(QJsonObject{{"config", project().object()}}),
          QStringLiteral("Corrupted configuration, main node not found!"));
    // An empty "kvo-config" object counts as missing, and so does a member that is not an object.
    fails("main node empty", QJsonDocument(QJsonObject{{"kvo-config", QJsonObject()}}),
          QStringLiteral("Corrupted configuration, main node not found!"));
    fails("main node not an object",
          QJsonDocument(QJsonObject{{"kvo-config", QJsonArray{project().object()}}}),
          QStringLiteral("Corrupted configuration, main node not found!"));

    // An empty expected diversity skips the variant check, so the load succeeds while an unknown
    // diversity still appends a message.
    QTest::newRow("unknown diversity: not checked")
        << project({{"Diversity", "WLC"}}) << QString() << true << true << false
        << EARLIER + UNKNOWN_DIVERSITY << QString();
    // Diversity is compared case-sensitively, so "mox" is refused. A missing member is logged as
    // empty text.
    fails("diversity differs in case", project({{"Diversity", "mox"}}), EARLIER + OTHER_VARIANT,
          QString::fromLatin1(VARIANT_WARNING).arg("mox"));
    fails("diversity missing", project({{"Diversity", QJsonValue()}}), EARLIER + OTHER_VARIANT,
          QString::fromLatin1(VARIANT_WARNING).arg(""));
    // The diversity is still checked when checkVersion is false, and that load fails.
    QTest::newRow("diversity checked without version check")
        << project({{"Diversity", "WLC"}}) << mox << false << false << false << EARLIER + OTHER_VARIANT
        << QString::fromLatin1(VARIANT_WARNING).arg("WLC");

    // The product must be a non-empty string; a missing member, empty text or a number all give
    // the same message.
    fails("product missing", project({{"product", QJsonValue()}}), EARLIER + NO_PRODUCT);
    fails("product empty", project({{"product", ""}}), EARLIER + NO_PRODUCT);
    fails("product not text", project({{"product", 7}}), EARLIER + NO_PRODUCT);
    // Another product is refused whatever its version, and the message quotes the file's product
    // and version.
    fails("another product", project({{"product", "Other Tool"}, {"ConfigToolVersion", "1.2.0"}}),
          EARLIER + "Configuration was created with another product, install: Other Tool v1.2.0 to load this "
                    "file!\n");
    fails("another product, newer", project({{"product", "Other Tool"}, {"ConfigToolVersion", "3.0.0"}}),
          EARLIER + "Configuration was created with another product, install: Other Tool v3.0.0 to load this "
                    "file!\n");

    // A tool version with fewer than three parts counts as not set, as does one that is missing or
    // not text.
    fails("version 1.5 rejected", project({{"ConfigToolVersion", "1.5"}}), EARLIER + NO_VERSION);
    fails("version missing", project({{"ConfigToolVersion", QJsonValue()}}), EARLIER + NO_VERSION);
    fails("version not text", project({{"ConfigToolVersion", 150}}), EARLIER + NO_VERSION);
    fails("1.5.1 newer", project({{"ConfigToolVersion", "1.5.1"}}), EARLIER + newer("1.5.1"));
    fails("2.0.0 newer", project({{"ConfigToolVersion", "2.0.0"}}), EARLIER + newer("2.0.0"));
    // Parts are compared as numbers against 1.5.0, so 1.10.0 is newer because 10 > 5, though
    // "1.10.0" sorts before "1.5.0" as text.
    fails("1.10.0 newer, compared as numbers", project({{"ConfigToolVersion", "1.10.0"}}),
          EARLIER + newer("1.10.0"));
    reads("1.5.0 current", project(), EARLIER);
    // Parts after the third are ignored.
    reads("1.5.0.7 accepted as 1.5.0", project({{"ConfigToolVersion", "1.5.0.7"}}), EARLIER);
    reads("1.1.0 older without upgrade", project({{"ConfigToolVersion", "1.1.0"}}), EARLIER + older("1.1.0"));
    // A part that is not a number still lets the load go on as older, and the message quotes the
    // version as written.
    reads("1.x.0 older, parts as written", project({{"ConfigToolVersion", "1.x.0"}}),
          EARLIER + older("1.x.0"));
    // A different major version loads with a message that names that major as 0.x.x.
    reads("0.9.0 different major", project({{"ConfigToolVersion", "0.9.0"}}),
          EARLIER + "Loaded configuration was created using a different major version of the product, use: " +
              PRODUCT + " version 0.x.x to load this file!\n");
    // From 1.2.4, each upgrade step from 1.2.5 to 1.5.0 runs in order and logs its line, and the
    // upgraded flag is set. From 1.1.0 no step runs.
    reads("1.2.4 upgraded", project({{"ConfigToolVersion", "1.2.4"}}),
          EARLIER + older("1.2.4") +
              "Upgrading to version 1.2.5\nUpgrading to version 1.2.6\n"
              "Upgrading to version 1.3.0\n- Added default value for Active Load Modulation and Modulation "
              "Amplitude.\nUpgrading to version 1.4.0\n- Upgrading to version 1.5.0\n\n",
          true);
    reads("1.4.0 upgraded", project({{"ConfigToolVersion", "1.4.0"}}),
          EARLIER + older("1.4.0") + "- Upgrading to version 1.5.0\n\n", true);

    // With the check on, a format of 40 is refused. A missing member or text instead of a number
    // is shown as -1.
    fails("format 40 with check", project({{"version", 40}}), EARLIER + unsupportedFormat(40),
          QString::fromLatin1(FORMAT_WARNING));
    fails("format missing", project({{"version", QJsonValue()}}), EARLIER + unsupportedFormat(-1),
          QString::fromLatin1(FORMAT_WARNING));
    fails("format as text", project({{"version", "41"}}), EARLIER + unsupportedFormat(-1),
          QString::fromLatin1(FORMAT_WARNING));
    // With checkVersion false, the format, tool version and product are not checked, so an old
    // format from another product still loads.
    QTest::newRow("format 40 without check")
        << project({{"version", 40}, {"ConfigToolVersion", "0.0.0"}, {"product", "Other Tool"}}) << mox
        << false << true << false << EARLIER << QString();
}

void tst_KvoJsonReader::envelope()
{
    QFETCH(QJsonDocument, document);
    QFETCH(QString, diversity);
    QFETCH(bool, checkVersion);
    QFETCH(bool, success);
    QFETCH(bool, upgraded);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    // An empty warning column means no qWarning is expected in that row.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    QString errorText = EARLIER;
    // Starting the flag opposite to the expected value shows that the reader sets it on every
    // path.
    bool wasUpgraded = !upgraded;
    KvoJsonReader reader;
    const std::unique_ptr<KvoConfig> config =
        reader.readJson(document, errorText, diversity, wasUpgraded, checkVersion);

    QCOMPARE(errorText, text);
    QCOMPARE(bool(config), success);
    QCOMPARE(wasUpgraded, upgraded);
    if (config) {
        // The file's identity does not replace the build's.
        QCOMPARE(config->version(), 41);
        QCOMPARE(config->product(), PRODUCT);
        QCOMPARE(config->parent(), nullptr);
    }
}

// A saved configuration reads back without a message and writes the same document again.
void tst_KvoJsonReader::writeThenRead()
{
    KvoConfig config;
    const QJsonDocument written = writers::KvoJsonWriter().writeJson(config);
    // Going through indented text makes the round trip include parsing as well as the object tree.
    const QJsonDocument saved = QJsonDocument::fromJson(written.toJson(QJsonDocument::Indented));

    QString text;
    // Starting true shows that a current read clears the flag.
    bool upgraded = true;
    KvoJsonReader reader;
    const std::unique_ptr<KvoConfig> read =
        reader.readJson(saved, text, QStringLiteral("MOX"), upgraded, true);
    QVERIFY(read);
    QCOMPARE(text, QString());
    QCOMPARE(upgraded, false);
    // Writing the read configuration gives the first document again, so no member is lost or
    // added.
    QCOMPARE(writers::KvoJsonWriter().writeJson(*read), written);

    // The same reader takes a second file.
    QVERIFY(reader.readJson(saved, text, QStringLiteral("MOX"), upgraded, true));
    QCOMPARE(text, QString());
}

void tst_KvoJsonReader::writtenKeysSorted()
{
    KvoConfig config;
    // Non-default values show that the writer saves the configuration's own version and product,
    // while tool version and diversity come from the build.
    config.setVersion(40);
    config.setProduct(QStringLiteral("Other Tool"));
    const QJsonDocument document = writers::KvoJsonWriter().writeJson(config);
    QCOMPARE(document.object().keys(), QStringList{"kvo-config"});
    const QJsonObject main = document.object().value(QLatin1String("kvo-config")).toObject();
    QCOMPARE(main.value(QLatin1String("product")), QJsonValue("Other Tool"));
    QCOMPARE(main.value(QLatin1String("version")), QJsonValue(40));
    QCOMPARE(main.value(QLatin1String("ConfigToolVersion")), QJsonValue("1.5.0"));
    QCOMPARE(main.value(QLatin1String("Diversity")), QJsonValue("MOX"));
    // A new configuration's sections are saved as an empty array or empty objects.
    QCOMPARE(main.value(QLatin1String("AppConfigDebugSignals")), QJsonValue(QJsonArray()));
    QCOMPARE(main.value(QLatin1String("AppConfigListenerParams")), QJsonValue(QJsonObject()));
    QCOMPARE(main.value(QLatin1String("Board")), QJsonValue(QJsonObject()));

    // The keys of the main object as they stand in the saved text, one level of indentation in.
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    QStringList written;
    // Qt's Indented output uses four spaces per level, so main members start eight spaces in.
    // Deeper lines fail the match because the pattern needs a quote right after the spaces.
    static const QRegularExpression memberLine(QStringLiteral("^        \"([^\"]+)\":"),
                                               QRegularExpression::MultilineOption);
    for (auto it = memberLine.globalMatch(text); it.hasNext();)
        written << it.next().captured(1);
    // QJsonObject::keys() is sorted, so matching it and checking is_sorted shows the saved text
    // lists main members alphabetically.
    QCOMPARE(written, main.keys());
    QVERIFY(std::ranges::is_sorted(written));
}

// A step whose key has no envelope would be neither read nor written.
void tst_KvoJsonReader::sectionTable()
{
    QStringList keys;
    // Collects every key that has a layout.
    for (const SectionLayout &layout : sectionLayouts())
        keys << layout.key;
    for (const SectionStep &step : sectionSteps()) {
        // Each step's key must have a layout, and each step must have a non-empty write.
        QVERIFY2(keys.contains(step.key), step.key.data());
        QVERIFY2(step.write, step.key.data());
    }
}

// Builds a main without a GUI application; the .moc include below serves the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(tst_KvoJsonReader)
#include "tst_KvoJsonReader.moc"

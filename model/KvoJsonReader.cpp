/*
 * Reads a parsed project file into a fresh KvoConfig in a fixed order: the product line, then the
 * product and tool version together with the chain of upgrade steps, then every settings section,
 * then the file's format number, and last the wireless-charging sections. Each section is found
 * through its layout in the section table, read by the steps registered for its key and, while
 * comparison is on, checked against what a save would write, so that changed values land in the
 * notes. Messages for the user pile up in the caller's errorText, while the notes and the
 * configuration being built stay in the reader between calls.
 */
#include "model/KvoJsonReader.h"

#include "conv/SupportedVersions_kvo7xxX.h"
#include "model/KvoJsonUpgraders.h"
#include "model/ProjectSections.h"
#include "model/ReadNotes.h"
#include "model/logging.h"
#include "model/version.h"

#include <QJsonArray>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace kvo::model {

namespace {

// The same key text that each upgrade step writes, so the upgrade loop reads the version a step
// has just set.
const QString CONFIG_TOOL_VERSION = QStringLiteral("ConfigToolVersion");

// Defaults are read on other threads than the window's.
std::atomic<bool> comparesSections{true};

// Major, minor and patch; a part that is not a 32-bit decimal number counts as 0.
using VersionNumber = std::array<int32_t, 3>;

// Reads only the first three parts, so the caller must pass at least three. Example: "1.4.x" gives
// {1, 4, 0}, since toInt yields 0 for text it cannot convert.
VersionNumber versionNumber(const QStringList &parts)
{
    VersionNumber number{};
    for (size_t i = 0; i < number.size(); ++i)
        number[i] = parts.at(qsizetype(i)).toInt(nullptr, 10);
    return number;
}

// The content that a section's steps read, or nothing when it is missing; each missing level
// is handed to report with its text.
std::optional<QJsonObject> sectionContent(const QJsonObject &main, const SectionLayout &layout,
                                          const std::function<void(const char *)> &report)
{
    // A layout may leave a text null when that level needs no message.
    const auto missing = [&report](const char *text) {
        if (text)
            report(text);
    };
    QJsonObject content;
    if (layout.shape == SectionShape::Object) {
        // An absent key and a value that is not an object both read as an empty object, so both
        // count as missing.
        content = main.value(layout.key).toObject();
        if (content.isEmpty())
            missing(layout.missing);
    } else {
        // An empty array reports both texts, because content stays empty and the element check
        // below fires too; a first element that is not an object reports only the second text.
        const QJsonArray array = main.value(layout.key).toArray();
        if (array.isEmpty())
            missing(layout.missing);
        else
            content = array.first().toObject();
        if (content.isEmpty())
            missing(layout.missingObject);
    }
    // An empty object is treated like a missing one, so the section's steps never run on it.
    if (content.isEmpty())
        return std::nullopt;
    return content;
}

// Runs the reading steps of every section of the stage that this build has steps for.
void readSections(const QJsonObject &main, SectionStage stage, KvoConfig &config, ReadNotes &notes,
                  const std::function<void(const char *)> &report)
{
    // Layouts are visited in table order and filtered by stage, so the settings and
    // wireless-charging sections share one table.
    for (const SectionLayout &layout : sectionLayouts()) {
        if (layout.stage != stage)
            continue;
        // A section that has no steps in this build is skipped before its content is looked up, so
        // its absence is never reported.
        const std::vector<SectionStep> steps = sectionStepsOf(layout.key);
        if (steps.empty())
            continue;
        if (const auto content = sectionContent(main, layout, report)) {
            // Gives the notes the JSON path of the section, with /0 for an array section's
            // element, so each noted value can be named by where it sits in the file.
            const QString path = QStringLiteral("/kvo-config/") + layout.key;
            notes.setSection(layout.shape == SectionShape::ArrayOfOne ? path + QStringLiteral("/0") : path);
            for (const SectionStep &step : steps) {
                if (step.read)
                    step.read(*content, config, notes);
            }
            // Then every value that a save of what was read writes otherwise, in meaning, than the
            // file holds it: the one place that sees all of them, a member added later included.
            if (comparesSections.load(std::memory_order_relaxed)) {
                // Hands the notes the section as the file holds it and as a save of the current
                // configuration would write it, together with the reading rule of these steps.
                const ComparedSection compared = comparedSection(steps, config, *content);
                notes.compare(compared.file, compared.saved, readingRuleOf(steps));
            }
        }
    }
}

} // namespace

// Empty, so a rejected format number always names the tool version as unknown.
const QMap<int32_t, int32_t> KvoJsonReader::historyJsonToCfgTool{};
// Only the build's default format number is accepted.
const std::set<int32_t> KvoJsonReader::supportedVersions{kvo::conv::SupportedVersions::DefaultVersion};

void KvoJsonReader::setComparesSections(bool compares)
{
    // Relaxed order is enough: the flag guards no other data, and a reader on another thread only
    // has to see some value of it.
    comparesSections.store(compares, std::memory_order_relaxed);
}

KvoJsonReader::KvoJsonReader() = default;
KvoJsonReader::~KvoJsonReader() = default;

std::unique_ptr<KvoConfig> KvoJsonReader::readJson(const QJsonDocument &document, QString &errorText,
                                                   const QString &expectedDiversity, bool &upgraded,
                                                   bool checkVersion)
{
    // A new configuration on each call, so a half-read one left by a failed read is replaced here;
    // the notes and the upgraded flag are reset the same way.
    m_config = std::make_unique<KvoConfig>();
    m_notes = ReadNotes();
    upgraded = false;

    if (!document.isObject()) {
        errorText = QObject::tr("Corrupted configuration, format not parseable");
        return nullptr;
    }
    // A copy, so the upgrade steps can replace it without touching the caller's document; a
    // missing or non-object node reads as empty.
    QJsonObject main = document.object().value(QLatin1String("kvo-config")).toObject();
    if (main.isEmpty()) {
        errorText = QObject::tr("Corrupted configuration, main node not found!");
        return nullptr;
    }

    // An empty expectedDiversity only adds a message and lets the read go on. Otherwise the file's
    // Diversity must equal this build's own line name; the text of expectedDiversity itself is
    // never compared.
    if (expectedDiversity.isEmpty()) {
        errorText += QObject::tr("Unkown application diversity!\n");
    } else {
        const QString diversity = main.value(QLatin1String("Diversity")).toString();
        const QString ownLine = version::DiversityNames.value(version::THIS_DIVERSITY);
        if (diversity != ownLine) {
            qCWarning(lcModel).noquote()
                << Q_FUNC_INFO
                << "Json file Not supported, diversity: '" + diversity + "', expected: '" + ownLine + "'";
            errorText += QObject::tr("Configuration created by a different SW variant is not supported!\n");
            return nullptr;
        }
    }

    // Verification may replace main with its upgraded form, so every step after it reads the
    // upgraded file.
    if (!readJsonVerifyVersion(main, errorText, upgraded, checkVersion))
        return nullptr;
    // Values are named from what the file holds after its upgrades: the upgrades name their own.
    m_notes.setFile(main);
    // Sections are read before the format number check, so a file that fails that check has
    // already been read into m_config, which the null return leaves there unused.
    readSettingsSections(main, errorText);
    if (!readJsonSupportVersion(main, errorText, checkVersion))
        return nullptr;
    readWLCSpecificSettings(main);
    // Moving out leaves m_config null, so only a failed read keeps a configuration in the reader.
    return std::move(m_config);
}

bool KvoJsonReader::readJsonVerifyVersion(QJsonObject &main, QString &errorText, bool &upgraded,
                                          bool checkVersion) const
{
    // Built-in defaults skip every check below and are never upgraded.
    if (!checkVersion)
        return true;

    const QJsonValue productValue = main.value(QLatin1String("product"));
    // A missing, non-text or empty product fails before any version is looked at.
    if (!productValue.isString() || productValue.toString().isEmpty()) {
        errorText += QObject::tr("Corrupted configuration, product name information not set!\n");
        return false;
    }
    const QString product = productValue.toString();

    const QJsonValue versionValue = main.value(CONFIG_TOOL_VERSION);
    const QStringList fileParts = versionValue.toString().split(QLatin1Char('.'));
    // Fewer than three dot-separated parts fail, while extra parts are allowed and ignored by
    // versionNumber. A non-text value reads as empty text, which splits into one part.
    if (!versionValue.isString() || fileParts.size() < 3) {
        errorText += QObject::tr("Corrupted configuration, version information not set!\n");
        return false;
    }
    const QString fileVersion = versionValue.toString();
    const QStringList toolParts = version::TARSOLA_VERSION.split(QLatin1Char('.'));
    const VersionNumber file = versionNumber(fileParts);
    const VersionNumber tool = versionNumber(toolParts);
    // Fills %1 with the product and %2 to %4 with the file's version parts as written.
    const auto arguments = [&](const QString &text) {
        return text.arg(product, fileParts.at(0), fileParts.at(1), fileParts.at(2));
    };

    if (product != version::TARSOLA_PRODUCT_NAME) {
        errorText += arguments(QObject::tr(
            "Configuration was created with another product, install: %1 v%2.%3.%4 to load this file!\n"));
        return false;
    }
    // std::array compares part by part: a file at 1.3.0 against a tool at 1.5.0 ties on 1, then 3
    // < 5, so the file is older.
    if (file > tool) {
        errorText += arguments(QObject::tr("Configuration was created with a newer version of the product, "
                                           "install: %1 v%2.%3.%4 to load this file!\n"));
        return false;
    }
    const auto &rules = autoUpgradeRules();
    // An older file is only warned about here, even one from another major version with no upgrade
    // rule; the read goes on in both cases.
    if (file < tool) {
        // A file version that has an upgrade rule, or that shares the tool's major number, gets
        // the plain older-version notice; any other is told to use its own major version.
        if (rules.contains(fileVersion) || fileParts.at(0) == toolParts.at(0)) {
            errorText += arguments(QObject::tr(
                "Loaded configuration was created with an older version of the product: %1 v%2.%3.%4\n"));
        } else {
            errorText +=
                QObject::tr("Loaded configuration was created using a different major version of the "
                            "product, use: %1 version %2.x.x to load this file!\n")
                    .arg(product, fileParts.at(0));
        }
    }

    QString notes;
    // Each step is looked up by the version text the previous step wrote; a file version with no
    // rule ends the loop before any step runs.
    QString current = fileVersion;
    for (auto step = rules.find(current); step != rules.end(); step = rules.find(current)) {
        main = step->second(main, notes);
        const QString next = main.value(CONFIG_TOOL_VERSION).toString();
        // Version texts compare as strings; a step that does not move the text forward, such as
        // the tool version's entry that returns main unchanged, stops the loop.
        if (!(current < next))
            break;
        current = next;
        // Set only after a step has moved the version forward.
        upgraded = true;
    }
    // The upgrade notes join the user's messages as one block ending in a line feed.
    if (!notes.isEmpty())
        errorText += notes + QLatin1Char('\n');
    return true;
}

bool KvoJsonReader::readJsonSupportVersion(const QJsonObject &main, QString &errorText,
                                           bool checkVersion) const
{
    const int32_t format = main.value(QLatin1String("version")).toInt(-1);
    if (!checkVersion || supportedVersions.contains(format))
        return true;

    const QString toolVersion = historyJsonToCfgTool.contains(format)
                                    ? QString::number(historyJsonToCfgTool.value(format))
                                    : QStringLiteral("\"unknown\"");
    qCWarning(lcModel).noquote() << Q_FUNC_INFO << "File version is not supported";
    errorText +=
        QObject::tr("Configuration is valid for different SDK version (RF-Config v%1) use %2 version %3 "
                    "to load this file!\n")
            .arg(QString::number(format), version::TARSOLA_PRODUCT_NAME, toolVersion);
    return false;
}

void KvoJsonReader::readSettingsSections(const QJsonObject &main, QString &errorText) const
{
    // One note a line: some of the texts end with their own line feed, the others get one.
    readSections(main, SectionStage::Settings, *m_config, m_notes, [&errorText](const char *text) {
        // The layout's text is translated here, at the point of use, in the QObject context.
        errorText += QObject::tr(text);
        // Checks the end of the whole accumulated text, which after the append is the end of this
        // note.
        if (!errorText.endsWith(QLatin1Char('\n')))
            errorText += QLatin1Char('\n');
    });
}

// Wireless-charging sections never reach the user's messages: this line only carries them.
void KvoJsonReader::readWLCSpecificSettings(const QJsonObject &main) const
{
    // Taken outside the lambda, since Q_FUNC_INFO inside it would name the lambda's call operator
    // instead of this method.
    const char *signature = Q_FUNC_INFO;
    readSections(main, SectionStage::WirelessCharging, *m_config, m_notes,
                 [signature](const char *text) { qCWarning(lcModel).noquote() << signature << text; });
}

} // namespace kvo::model

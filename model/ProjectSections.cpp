/*
 * Describes the project document's top-level sections and how their steps combine. sectionLayouts
 * gives each key its shape, its stage and the messages shown when the section is missing. The
 * helpers take a key's steps from sectionSteps, in that table's order, and use them to write a
 * section, to build the file-against-saved pair used for comparison, and to choose how a value
 * read from the file is judged.
 */
#include "model/ProjectSections.h"

#include "model/jsonvalues.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace kvo::model {

// Only the ArrayOfOne rows carry a second message. The wireless-charging texts are not marked with
// QT_TRANSLATE_NOOP, so translation tools do not collect them, and AppConfigWLCDebug has no
// message at all.
const std::vector<SectionLayout> &sectionLayouts()
{
    using enum SectionShape;
    using enum SectionStage;
    // The texts are the user's messages as they have always been worded, line feeds included.
    static const std::vector<SectionLayout> layouts{
        {QLatin1StringView("AppConfig"), Object, Settings,
         QT_TRANSLATE_NOOP("QObject", "General application configuration not present!"), nullptr},
        {QLatin1StringView("AppConfigPolling"), Object, Settings,
         QT_TRANSLATE_NOOP("QObject", "Polling configuration not present!"), nullptr},
        {QLatin1StringView("CardMode_settings"), ArrayOfOne, Settings,
         QT_TRANSLATE_NOOP("QObject", "Card mode configuration not present!"),
         QT_TRANSLATE_NOOP("QObject", "Card mode configuration object not present!\n")},
        {QLatin1StringView("RX_settings"), ArrayOfOne, Settings,
         QT_TRANSLATE_NOOP("QObject", "RX configuration not present!\n"),
         QT_TRANSLATE_NOOP("QObject", "RX configuration object not present!\n")},
        {QLatin1StringView("TX_settings"), ArrayOfOne, Settings,
         QT_TRANSLATE_NOOP("QObject", "TX configuration not present!\n"),
         QT_TRANSLATE_NOOP("QObject", "TX configuration object not present!\n")},
        {QLatin1StringView("EmvCo_settings"), ArrayOfOne, Settings,
         QT_TRANSLATE_NOOP("QObject", "EmvCo configuration not present!"),
         QT_TRANSLATE_NOOP("QObject", "EmvCo configuration object not present!")},
        {QLatin1StringView("FeliCa_settings"), ArrayOfOne, Settings,
         QT_TRANSLATE_NOOP("QObject", "FeliCa configuration not present!"),
         QT_TRANSLATE_NOOP("QObject", "FeliCa configuration object not present!")},
        {QLatin1StringView("ListenerSettings"), Object, WirelessCharging, "WLC Listener config not present!",
         nullptr},
        {QLatin1StringView("AppConfigPollerParams"), Object, WirelessCharging,
         "WLC poller parameter config not present!", nullptr},
        {QLatin1StringView("AppConfigListenerOemParams"), Object, WirelessCharging,
         "WLC listener OEM parameter config not present!", nullptr},
        {QLatin1StringView("AppConfigWLCDebug"), Object, WirelessCharging, nullptr, nullptr},
    };
    return layouts;
}

std::vector<SectionStep> sectionStepsOf(QLatin1StringView key)
{
    // Keeps the order of sectionSteps, so "AppConfig" yields readSystemConfig before
    // readGpioSettings. A key with no steps gives an empty list.
    std::vector<SectionStep> steps;
    std::ranges::copy_if(sectionSteps(), std::back_inserter(steps),
                         [key](const SectionStep &step) { return step.key == key; });
    return steps;
}

QJsonObject writtenContent(const std::vector<SectionStep> &steps, const KvoConfig &config)
{
    QJsonObject content;
    // All steps write into one object, so a later step that writes the same member replaces what
    // an earlier step wrote.
    for (const SectionStep &step : steps)
        step.write(config, content);
    return content;
}

ComparedSection comparedSection(const std::vector<SectionStep> &steps, const KvoConfig &config,
                                const QJsonObject &fileContent)
{
    // Taking a member out of the file's object copies the object's table of members, not the texts
    // it holds: those stay shared with the file.
    ComparedSection section{fileContent, {}};
    // When a step keeps a member's text and the file holds that member as a string, the member
    // leaves the file side and the step writes nothing, so neither side holds it. Otherwise the
    // step's written values form the saved side, to be compared with the file as it stands.
    for (const SectionStep &step : steps) {
        if (!step.keptText.isEmpty() && fileContent.value(step.keptText).isString())
            section.file.remove(step.keptText);
        else
            step.write(config, section.saved);
    }
    return section;
}

ReadingRule readingRuleOf(const std::vector<SectionStep> &steps)
{
    // The first step that brings its own rule decides, as readingOfTxSettingsValue does for
    // TX_settings.
    const auto own =
        std::ranges::find_if(steps, [](const SectionStep &step) { return step.reading != nullptr; });
    if (own != steps.end())
        return own->reading;
    // Without such a rule the path is ignored and every value is judged by the shared readingOf.
    return [](QStringView, const QJsonValue &fileValue, const QJsonValue &saved) {
        return readingOf(fileValue, saved);
    };
}

} // namespace kvo::model

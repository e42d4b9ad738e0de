#pragma once

#include "model/ReadNotes.h"

#include <QJsonObject>
#include <QLatin1StringView>

#include <vector>

namespace kvo::model {

class KvoConfig;

// A reading step gets the content of its section in a file: the section's object, or element 0
// of an array section, and only when that is not empty. Each value whose save then differs from
// the file in meaning is named after the section's steps (ReadNotes::compare); a step notes a value
// itself only where it can say more ("off" for a step not in use) or where the file holds nothing.
// A writing step adds its members to the content that the writer builds for the section.
using SectionReadStep = void (*)(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
using SectionWriteStep = void (*)(const KvoConfig &config, QJsonObject &content);

struct SectionStep
{
    QLatin1StringView key; // the section's key in the main object; must have a SectionLayout
    SectionReadStep read;  // null for a section whose content is written but never read
    SectionWriteStep write;
    // For a section whose values are not all read as the shared value forms have them (see
    // readingOf()): how the section reads a file's value. Null: the shared forms.
    ReadingRule reading = nullptr;
    // For a step whose reading keeps one member's text exactly as the file holds it and whose
    // writing writes that text and nothing else: the member's key. Where the file holds a text
    // there, a save writes it unchanged, so the comparison after reading does not write it again
    // (a FeliCa command list may run to megabytes).
    QLatin1StringView keptText = {};
};

// Every step of every section. A section is read and written once it has a step; several steps
// of one section run in the order of this table.
const std::vector<SectionStep> &sectionSteps();
// The steps of one section, in table order; empty for a section this build does not hold yet.
std::vector<SectionStep> sectionStepsOf(QLatin1StringView key);
// The content that the steps of one section write for config.
QJsonObject writtenContent(const std::vector<SectionStep> &steps, const KvoConfig &config);

// One section as the comparison after reading takes it: its content in the file that config was
// just read from and what a save of config writes for it, both without the kept texts that the
// file holds as texts, which a save writes as the file holds them. Neither copies those texts.
struct ComparedSection
{
    QJsonObject file;
    QJsonObject saved;
};
ComparedSection comparedSection(const std::vector<SectionStep> &steps, const KvoConfig &config,
                                const QJsonObject &fileContent);

// How one section reads its values.
ReadingRule readingRuleOf(const std::vector<SectionStep> &steps);

enum class SectionShape {
    Object,     // the content is the member's object
    ArrayOfOne, // the content is element 0 of the member's array; other elements are dropped
};

enum class SectionStage {
    Settings,         // read before the format number check; a missing one is reported to the user
    WirelessCharging, // read after it; a missing one is only logged
};

// The envelope of one section, in reading order: its form and what the reader says when it is
// missing (missing: the member, or element 0 of an array; missingObject: element 0 of a present
// array). The texts are untranslated; null says nothing.
struct SectionLayout
{
    QLatin1StringView key;
    SectionShape shape;
    SectionStage stage;
    const char *missing;
    const char *missingObject;
};

const std::vector<SectionLayout> &sectionLayouts();

} // namespace kvo::model

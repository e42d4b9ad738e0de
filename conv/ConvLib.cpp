/*
 * Provides the public conversion entry points. convert parses a JSON configuration, loads
 * defaults, mapping and translation rules, and hands the result to the rules for output. readDat
 * turns a DAT file into numeric register values per section. diff and compareConfigs read two DAT
 * files and build a text report of differing registers and metadata. Each step that may throw runs
 * through guarded with two fallback statuses, and messages go through the caller's callback, which
 * every path except diff's stream check requires.
 */
#include "conv/ConvLib.h"

#include "conv/ConversionRules.h"
#include "conv/Parser.h"
#include "conv/RegisterModel.h"
#include "conv/StatusGuard.h"
#include "conv/SupportedVersions_kvo7xxX.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace kvo::conv {

namespace {

using guard::guarded;
using guard::notify;
using nlohmann::json;

// Each section adds two bytes of header ahead of its registers when the report computes file
// offsets.
constexpr size_t DAT_SECTION_HEADER_SIZE = 2;

// The value after "0x" of a register value text, cut to 16 bits.
uint16_t registerNumber(const std::string &text)
{
    constexpr size_t prefix = 2;
    uint64_t value = 0;
    // The start is clamped so that a text shorter than "0x" does not move the pointer past its
    // end.
    const char *first = text.data() + std::min(prefix, text.size());
    const char *last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, 16);
    // An empty digit part, a non-hex digit or trailing characters all throw. Example: "0x00AB"
    // gives 171, and "0x1FFFF" is cut to 0xFFFF.
    if (text.size() <= prefix || error != std::errc() || end != last)
        throw std::invalid_argument("Malformed register value: " + text);
    return static_cast<uint16_t>(value);
}

// The first (name, value text) pair of a register entry; empty texts for an empty entry.
std::pair<std::string, std::string> registerPair(const RegisterEntry &entry)
{
    // An empty entry gives empty texts, which registerNumber then rejects in readDat.
    if (entry.empty())
        return {};
    return *entry.begin();
}

// A value text without its first four characters: the low byte of the canonical "0x00AB".
std::string shortValue(const std::string &text)
{
    constexpr size_t prefix = 4;
    // A text of four characters or fewer, such as "0x00", gives an empty string.
    return text.size() > prefix ? text.substr(prefix) : std::string();
}

const RegisterList *sectionOf(const DatModel *model, const std::string &label)
{
    // A null model is treated like a model without the label.
    if (!model)
        return nullptr;
    const auto section = model->find(label);
    return section == model->end() ? nullptr : &section->second;
}

std::string countText(const RegisterList *section)
{
    // A missing section is reported as MISSING instead of a count.
    return section ? std::to_string(section->size()) : std::string(ConvLib::MISSING);
}

std::string quoted(const std::string &text)
{
    return ConvLib::QUOTE + text + ConvLib::QUOTE;
}

// Reads a parser for compareConfigs.
Status generated(Parser *parser, const char *failure, const MessageCallback &callback)
{
    return guarded(callback, Status::TranslationFormatError, Status::DatFormatError, [&] {
        // A null parser counts as a failed read, so the failure message is sent before
        // DatFormatError is returned.
        if (parser && parser->generate())
            return Status::Ok;
        notify(callback, failure);
        return Status::DatFormatError;
    });
}

} // namespace

Status ConvLib::convert(std::unique_ptr<std::istream> input, std::unique_ptr<std::ostream> output,
                        std::unique_ptr<std::istream> defaults, std::unique_ptr<std::istream> mapping,
                        std::unique_ptr<std::istream> translation, FileFormat format,
                        const MessageCallback &callback, const MetaData &metaData) const
{
    // Held here, so that every stream is released before the call returns, on every path.
    std::unique_ptr<std::istream> configStream = std::move(input);
    std::unique_ptr<std::ostream> outputStream = std::move(output);
    std::unique_ptr<std::istream> rulesStream = std::move(translation);

    // The callback is checked before any stream is touched, and no message is sent.
    if (!callback)
        return Status::NoCallback;
    if (!configStream || !configStream->good()) {
        notify(callback, "Opening input stream failed");
        return Status::InputStreamError;
    }
    notify(callback, "Opening input stream succeeded");

    json config;
    // A JSON parse error comes back as InputFormatError.
    Status status = guarded(callback, Status::InputFormatError, Status::InputFormatError, [&] {
        config = json::parse(*configStream);
        return Status::Ok;
    });
    // The input is released as soon as it has been parsed, before the slower steps run.
    configStream.reset();
    if (status != Status::Ok)
        return status;

    ConversionRules rules;
    status = rules.readDefaults(std::move(defaults), std::move(mapping), callback);
    if (status != Status::Ok)
        return status;

    int32_t version = 0;
    // The version read from the configuration chooses the default translation file below.
    status = ConversionRules::configVersion(config, callback, version);
    if (status != Status::Ok)
        return status;

    status = guarded(callback, Status::TranslationStreamError, Status::TranslationStreamError, [&] {
        // A caller-supplied translation stream takes precedence. Without one, the file is chosen
        // by version, and an unknown version leaves the stream null, which ends in
        // TranslationStreamError.
        if (!rulesStream) {
            const auto path = SupportedVersions::translationFilePath.find(version);
            if (path != SupportedVersions::translationFilePath.end())
                rulesStream = std::make_unique<std::ifstream>(path->second, std::ios::in | std::ios::binary);
        }
        if (rulesStream && rulesStream->good())
            return Status::Ok;
        notify(callback, "Opening translation rules stream failed");
        return Status::TranslationStreamError;
    });
    if (status != Status::Ok)
        return status;

    status = rules.readTranslation(*rulesStream, callback);
    rulesStream.reset();
    if (status != Status::Ok)
        return status;
    // Ownership of the output stream passes to translate, which also receives the metadata.
    return rules.translate(config, std::move(outputStream), format, callback, metaData);
}

Status ConvLib::readDat(std::unique_ptr<std::istream> input, std::unique_ptr<std::istream> mapping,
                        RegisterValues &registerValues, const MessageCallback &callback) const
{
    return guarded(callback, Status::TranslationFormatError, Status::DatFormatError, [&] {
        // The parser takes ownership of both streams, so they are released when the lambda ends.
        Parser parser(std::move(input), std::move(mapping));
        if (!parser.generate()) {
            notify(callback, "Failed to read defaults");
            return Status::DatFormatError;
        }
        const std::unique_ptr<DatModel> model = parser.moveDataModel();
        RegisterValues values;
        // Sections are filled in the parser's order, and a label the model lacks throws.
        for (const std::string &label : parser.sections()) {
            const RegisterList *section = sectionOf(model.get(), label);
            if (!section)
                throw std::invalid_argument("Section missing in the register file: " + label);
            auto &target = values[label];
            for (const RegisterEntry &entry : *section) {
                const auto [name, text] = registerPair(entry);
                // When names repeat within a section, the last value wins.
                target.insert_or_assign(name, registerNumber(text));
            }
        }
        // The caller's map changes only on success; on any failure it keeps its old contents.
        registerValues = std::move(values);
        return Status::Ok;
    });
}

Status ConvLib::diff(std::unique_ptr<std::istream> first, std::unique_ptr<std::istream> second,
                     std::string &result, const MessageCallback &callback) const
{
    // Streams are checked before the callback exists, so this failure sends no message.
    if (!first || !first->good() || !second || !second->good())
        return Status::InputStreamError;
    return guarded(callback, Status::TranslationFormatError, Status::DatFormatError, [&] {
        // The parsers get no mapping stream, so registers are compared as read.
        return compareConfigs(std::make_unique<Parser>(std::move(first), nullptr),
                              std::make_unique<Parser>(std::move(second), nullptr), result, callback);
    });
}

Status ConvLib::compareConfigs(std::unique_ptr<Parser> first, std::unique_ptr<Parser> second,
                               std::string &result, const MessageCallback &callback)
{
    if (!callback)
        return Status::NoCallback;
    Status status = generated(first.get(), "Failed to read input one", callback);
    if (status != Status::Ok)
        return status;
    status = generated(second.get(), "Failed to read input two", callback);
    if (status != Status::Ok)
        return status;
    // Versions are compared only after both files have been read.
    if (first->version() != second->version()) {
        notify(callback, "Versions of input files are not ident");
        return Status::InvalidInputVersion;
    }
    return guarded(callback, Status::DatFormatError, Status::DatFormatError, [&] {
        const ConvLib lib;
        // Only sections listed by the first file are compared, so a section found only in the
        // second does not appear.
        std::string text = lib.compareRegisterModels(std::make_unique<RegisterModel>(first->moveDataModel()),
                                                     std::make_unique<RegisterModel>(second->moveDataModel()),
                                                     first->sections());
        text += lib.compareMetaData(first->moveMetaData(), second->moveMetaData());
        result = std::move(text);
        return Status::Ok;
    });
}

std::string ConvLib::compareRegisterModels(std::unique_ptr<RegisterModel> first,
                                           std::unique_ptr<RegisterModel> second,
                                           const std::vector<std::string> &sections) const
{
    const std::unique_ptr<DatModel> one = first ? first->model() : nullptr;
    const std::unique_ptr<DatModel> two = second ? second->model() : nullptr;
    std::string result;
    // Byte position in a DAT file written from the first model's sections.
    size_t offset = Parser::DAT_HEADER_SIZE;
    for (const std::string &label : sections) {
        const RegisterList *left = sectionOf(one.get(), label);
        const RegisterList *right = sectionOf(two.get(), label);
        if (!left || !right || left->size() != right->size()) {
            // Registers of sections that differ in length cannot be paired by position.
            result +=
                label + SEPARATOR + "register count " + countText(left) + " " + countText(right) + LINE_END;
            // After a count mismatch the offset follows the first model only, so later positions
            // stay in step with the first file.
            if (left)
                offset += DAT_SECTION_HEADER_SIZE + left->size();
            continue;
        }
        offset += DAT_SECTION_HEADER_SIZE;
        for (size_t i = 0; i < left->size(); ++i, ++offset) {
            // Equal registers are skipped, but the loop still advances the offset past them.
            if ((*left)[i] == (*right)[i])
                continue;
            const auto [name, leftValue] = registerPair((*left)[i]);
            const std::string rightValue = registerPair((*right)[i]).second;
            char position[24];
            // Positions are eight upper-case hex digits, so offset 300 prints as "0000012C".
            std::snprintf(position, sizeof position, "%08zX", offset);
            // Each line gives the position, both low bytes, and the section and register name.
            result += position + std::string(SEPARATOR) + shortValue(leftValue) + " " +
                      shortValue(rightValue) + " " + label + "::" + name + LINE_END;
        }
    }
    return result;
}

std::string ConvLib::compareMetaData(const MetaData &first, const MetaData &second) const
{
    std::string result;
    // A key absent from the second map shows MISSING on the right; a differing value shows both
    // values quoted.
    for (const auto &[key, value] : first) {
        const auto other = second.find(key);
        if (other == second.end())
            result += key + SEPARATOR + quoted(value) + " " + MISSING + LINE_END;
        else if (other->second != value)
            result += key + SEPARATOR + quoted(value) + " " + quoted(other->second) + LINE_END;
    }
    // Keys found only in the second map show MISSING on the left, so each key that differs gives
    // exactly one line.
    for (const auto &[key, value] : second) {
        if (!first.contains(key))
            result += key + SEPARATOR + MISSING + " " + quoted(value) + LINE_END;
    }
    return result;
}

} // namespace kvo::conv

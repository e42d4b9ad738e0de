#include "conv/ConvLib.h"

#include "conv/CExporter.h"
#include "conv/DatExporter.h"
#include "conv/Parser.h"
#include "conv/RegisterModel.h"
#include "conv/RuleProcessor.h"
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

using nlohmann::json;

constexpr const char *CONFIG_ROOT = "kvo-config";
constexpr const char *RULES_ROOT = "kvo-translation";
constexpr const char *VERSION_POINTER = "/kvo-config/version";
constexpr const char *UNKNOWN_ERROR = "Unknown error";
constexpr size_t DAT_SECTION_HEADER_SIZE = 2;

// A receiver that throws loses its message; the call still ends with its status.
void notify(const MessageCallback &callback, const std::string &message) noexcept
{
    if (!callback)
        return;
    try {
        callback(message);
    } catch (...) {
    }
}

// Runs one step of an operation. Whatever the step throws becomes a status, with the exception's
// text as the message: a JSON parse error gives onParseError, anything else onOtherError.
template <typename Step>
Status guarded(const MessageCallback &callback, Status onParseError, Status onOtherError, Step &&step) noexcept
{
    try {
        return step();
    } catch (const json::parse_error &e) {
        notify(callback, e.what());
        return onParseError;
    } catch (const std::exception &e) {
        notify(callback, e.what());
        return onOtherError;
    } catch (...) {
        notify(callback, UNKNOWN_ERROR);
        return onOtherError;
    }
}

// The version number as the JSON library turns a number into an int: the low 32 bits of an
// integer, a float truncated toward zero, true and false as 1 and 0. A float beyond the 32-bit
// range has no number; a string, object, array or null throws the library's type error.
std::optional<int32_t> versionOf(const json &value)
{
    if (value.is_number_float()) {
        const double number = value.get<double>();
        constexpr double lowest = static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0;
        constexpr double highest = static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0;
        if (!(number > lowest && number < highest))
            return std::nullopt;
        return static_cast<int32_t>(number);
    }
    if (value.is_number_unsigned())
        return static_cast<int32_t>(static_cast<uint32_t>(value.get<uint64_t>()));
    if (value.is_number_integer())
        return static_cast<int32_t>(static_cast<uint32_t>(value.get<int64_t>()));
    return value.get<int32_t>();
}

// Pairs the configuration with the rules document and hands every setting with its rule list to
// the dispatcher. Object members pair by key, so a project that lacks an optional member, or has
// one the rules do not know, still converts; members without a partner are left alone. Array
// elements pair by position. Members are visited in ascending key order, the order in which the
// rules have always been applied. A list where the rules hold named settings, or the other way
// round, fails: its values would meet the rules of other settings.
class RuleWalk
{
public:
    RuleWalk(const RuleProcessor &dispatcher, RegisterModel &registers)
        : m_dispatcher(dispatcher)
        , m_registers(registers)
    {}

    void run(const json &config, const json &rules) const
    {
        // The two documents name their roots differently.
        if (!rules.is_object() || !rules.contains(RULES_ROOT))
            throw std::runtime_error(std::string("The translation rules have no member \"") + RULES_ROOT + "\"");
        const Place root{nullptr, CONFIG_ROOT};
        pairChildren(config.at(CONFIG_ROOT), rules.at(RULES_ROOT), root, 1);
    }

private:
    // Where the walk is, as a chain up the stack: the text is built only for an error.
    struct Place
    {
        const Place *parent;
        std::string_view name; // a member's key or an element's index
    };

    static std::string pointerTo(const Place &place)
    {
        std::string text = place.parent ? pointerTo(*place.parent) : std::string();
        return text + '/' + std::string(place.name);
    }

    // A rule that refuses a setting's value names the setting, so that the user can find it.
    void visit(const json &setting, const json &rules, const Place &place, int depth) const
    {
        if (setting.is_structured()) {
            pairChildren(setting, rules, place, depth + 1);
            return;
        }
        try {
            m_dispatcher.process(setting, rules, m_registers);
        } catch (const RegisterModelException &e) {
            throw RegisterModelException(refusal(e, setting, place));
        } catch (const RuleProcessorException &e) {
            throw RuleProcessorException(refusal(e, setting, place));
        } catch (const json::exception &e) {
            throw RuleProcessorException(refusal(e, setting, place));
        }
    }

    // The reason, then where the setting is and its value (a long text cut short).
    static std::string refusal(const std::exception &e, const json &setting, const Place &place)
    {
        constexpr size_t shownValue = 64;
        std::string value = setting.dump();
        if (value.size() > shownValue)
            value = value.substr(0, shownValue) + "...";
        return std::string(e.what()) + ": " + pointerTo(place) + " = " + value;
    }

    void pairChildren(const json &config, const json &rules, const Place &place, int depth) const
    {
        if (depth > ConvLib::MAX_DEPTH)
            throw std::runtime_error("The configuration is nested too deeply");
        if (!rules.is_structured())
            return;
        // Empty rules apply nothing, whatever their kind: the shipped rules hold {} for sections
        // the project writes as lists.
        if (config.is_object() != rules.is_object() && !rules.empty()) {
            throw std::runtime_error("Mismatching keys found while processing json input: " + pointerTo(place) + " is "
                                     + kindOf(config) + " in the configuration and " + kindOf(rules)
                                     + " in the translation rules");
        }
        if (config.is_object()) {
            for (auto member = config.begin(); member != config.end(); ++member) {
                const auto rule = rules.find(member.key());
                if (rule != rules.end())
                    visit(*member, *rule, Place{&place, member.key()}, depth);
            }
            return;
        }
        auto rule = rules.begin();
        size_t index = 0;
        for (auto element = config.begin(); element != config.end() && rule != rules.end();
             ++element, ++rule, ++index) {
            const std::string name = std::to_string(index);
            visit(*element, *rule, Place{&place, name}, depth);
        }
    }

    static const char *kindOf(const json &node) { return node.is_object() ? "an object" : "an array"; }

    const RuleProcessor &m_dispatcher;
    RegisterModel &m_registers;
};

// The value after "0x" of a register value text, cut to 16 bits.
uint16_t registerNumber(const std::string &text)
{
    constexpr size_t prefix = 2;
    uint64_t value = 0;
    const char *first = text.data() + std::min(prefix, text.size());
    const char *last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, 16);
    if (text.size() <= prefix || error != std::errc() || end != last)
        throw std::invalid_argument("Malformed register value: " + text);
    return static_cast<uint16_t>(value);
}

// The first (name, value text) pair of a register entry; empty texts for an empty entry.
std::pair<std::string, std::string> registerPair(const RegisterEntry &entry)
{
    if (entry.empty())
        return {};
    return *entry.begin();
}

// A value text without its first four characters: the low byte of the canonical "0x00AB".
std::string shortValue(const std::string &text)
{
    constexpr size_t prefix = 4;
    return text.size() > prefix ? text.substr(prefix) : std::string();
}

const RegisterList *sectionOf(const DatModel *model, const std::string &label)
{
    if (!model)
        return nullptr;
    const auto section = model->find(label);
    return section == model->end() ? nullptr : &section->second;
}

std::string countText(const RegisterList *section)
{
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

    if (!callback)
        return Status::NoCallback;
    if (!configStream || !configStream->good()) {
        notify(callback, "Opening input stream failed");
        return Status::InputStreamError;
    }
    notify(callback, "Opening input stream succeeded");

    json config;
    Status status = guarded(callback, Status::InputFormatError, Status::InputFormatError, [&] {
        config = json::parse(*configStream);
        return Status::Ok;
    });
    configStream.reset();
    if (status != Status::Ok)
        return status;

    std::unique_ptr<Parser> parser;
    status = guarded(callback, Status::TranslationFormatError, Status::DatFormatError, [&] {
        parser = std::make_unique<Parser>(std::move(defaults), std::move(mapping));
        if (parser->generate())
            return Status::Ok;
        notify(callback, "Failed to read defaults");
        return Status::DatFormatError;
    });
    if (status != Status::Ok)
        return status;

    int32_t version = 0;
    status = guarded(callback, Status::InvalidInputVersion, Status::InvalidInputVersion, [&] {
        const std::optional<int32_t> number = versionOf(config.at(json::json_pointer(VERSION_POINTER)));
        if (!number || !SupportedVersions::supportedJsonInputVersions.contains(*number)) {
            notify(callback, "Input file version not supported");
            return Status::InvalidInputVersion;
        }
        version = *number;
        return Status::Ok;
    });
    if (status != Status::Ok)
        return status;

    status = guarded(callback, Status::TranslationStreamError, Status::TranslationStreamError, [&] {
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

    std::unique_ptr<DatModel> image;
    status = guarded(callback, Status::TranslationFormatError, Status::TranslationError, [&] {
        const json rules = json::parse(*rulesStream);
        RegisterModel registers(parser->moveDataModel());
        RuleWalk(RuleProcessor::getInstance(), registers).run(config, rules);
        image = registers.model();
        return Status::Ok;
    });
    rulesStream.reset();
    if (status != Status::Ok)
        return status;

    notify(callback, "Conversion done");
    if (!outputStream)
        return Status::NoOutput;

    return guarded(callback, Status::ExportFailure, Status::ExportFailure, [&] {
        switch (format) {
        case FileFormat::Dat:
            DatExporter(parser->version(), parser->minorVersion(), std::move(image))
                .doExport(std::move(outputStream), parser->sections(), metaData);
            return Status::Ok;
        case FileFormat::CSource:
        case FileFormat::CHeader:
            CExporter(format == FileFormat::CHeader, parser->version(), parser->minorVersion(), std::move(image))
                .doExport(std::move(outputStream), parser->sections(), metaData);
            return Status::Ok;
        }
        notify(callback, "Output file format not supported: " + std::to_string(static_cast<int32_t>(format)));
        return Status::ExportFailure;
    });
}

Status ConvLib::readDat(std::unique_ptr<std::istream> input, std::unique_ptr<std::istream> mapping,
                        RegisterValues &registerValues, const MessageCallback &callback) const
{
    return guarded(callback, Status::TranslationFormatError, Status::DatFormatError, [&] {
        Parser parser(std::move(input), std::move(mapping));
        if (!parser.generate()) {
            notify(callback, "Failed to read defaults");
            return Status::DatFormatError;
        }
        const std::unique_ptr<DatModel> model = parser.moveDataModel();
        RegisterValues values;
        for (const std::string &label : parser.sections()) {
            const RegisterList *section = sectionOf(model.get(), label);
            if (!section)
                throw std::invalid_argument("Section missing in the register file: " + label);
            auto &target = values[label];
            for (const RegisterEntry &entry : *section) {
                const auto [name, text] = registerPair(entry);
                target.insert_or_assign(name, registerNumber(text));
            }
        }
        registerValues = std::move(values);
        return Status::Ok;
    });
}

Status ConvLib::diff(std::unique_ptr<std::istream> first, std::unique_ptr<std::istream> second, std::string &result,
                     const MessageCallback &callback) const
{
    if (!first || !first->good() || !second || !second->good())
        return Status::InputStreamError;
    return guarded(callback, Status::TranslationFormatError, Status::DatFormatError, [&] {
        return compareConfigs(std::make_unique<Parser>(std::move(first), nullptr),
                              std::make_unique<Parser>(std::move(second), nullptr), result, callback);
    });
}

Status ConvLib::compareConfigs(std::unique_ptr<Parser> first, std::unique_ptr<Parser> second, std::string &result,
                               const MessageCallback &callback)
{
    if (!callback)
        return Status::NoCallback;
    Status status = generated(first.get(), "Failed to read input one", callback);
    if (status != Status::Ok)
        return status;
    status = generated(second.get(), "Failed to read input two", callback);
    if (status != Status::Ok)
        return status;
    if (first->version() != second->version()) {
        notify(callback, "Versions of input files are not ident");
        return Status::InvalidInputVersion;
    }
    return guarded(callback, Status::DatFormatError, Status::DatFormatError, [&] {
        const ConvLib lib;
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
            result += label + SEPARATOR + "register count " + countText(left) + " " + countText(right) + LINE_END;
            if (left)
                offset += DAT_SECTION_HEADER_SIZE + left->size();
            continue;
        }
        offset += DAT_SECTION_HEADER_SIZE;
        for (size_t i = 0; i < left->size(); ++i, ++offset) {
            if ((*left)[i] == (*right)[i])
                continue;
            const auto [name, leftValue] = registerPair((*left)[i]);
            const std::string rightValue = registerPair((*right)[i]).second;
            char position[24];
            std::snprintf(position, sizeof position, "%08zX", offset);
            result += position + std::string(SEPARATOR) + shortValue(leftValue) + " " + shortValue(rightValue) + " " +
                      label + "::" + name + LINE_END;
        }
    }
    return result;
}

std::string ConvLib::compareMetaData(const MetaData &first, const MetaData &second) const
{
    std::string result;
    for (const auto &[key, value] : first) {
        const auto other = second.find(key);
        if (other == second.end())
            result += key + SEPARATOR + quoted(value) + " " + MISSING + LINE_END;
        else if (other->second != value)
            result += key + SEPARATOR + quoted(value) + " " + quoted(other->second) + LINE_END;
    }
    for (const auto &[key, value] : second) {
        if (!first.contains(key))
            result += key + SEPARATOR + MISSING + " " + quoted(value) + LINE_END;
    }
    return result;
}

} // namespace kvo::conv

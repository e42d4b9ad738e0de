#include "conv/ConversionRules.h"

#include "conv/CExporter.h"
#include "conv/DatExporter.h"
#include "conv/Parser.h"
#include "conv/RegisterModel.h"
#include "conv/RuleProcessor.h"
#include "conv/StatusGuard.h"
#include "conv/SupportedVersions_kvo7xxX.h"

#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace kvo::conv {

namespace {

using guard::guarded;
using guard::notify;
using nlohmann::json;

constexpr const char *CONFIG_ROOT = "kvo-config";
constexpr const char *RULES_ROOT = "kvo-translation";
constexpr const char *VERSION_POINTER = "/kvo-config/version";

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
            throw std::runtime_error(std::string("The translation rules have no member \"") + RULES_ROOT +
                                     "\"");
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
            throw std::runtime_error(
                "Mismatching keys found while processing json input: " + pointerTo(place) + " is " +
                kindOf(config) + " in the configuration and " + kindOf(rules) + " in the translation rules");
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

} // namespace

std::shared_ptr<const ConversionRules> ConversionRules::read(std::unique_ptr<std::istream> defaults,
                                                             std::unique_ptr<std::istream> mapping,
                                                             std::unique_ptr<std::istream> translation,
                                                             const MessageCallback &callback, Status &status)
{
    std::shared_ptr<ConversionRules> rules(new ConversionRules());
    status = rules->readDefaults(std::move(defaults), std::move(mapping), callback);
    if (status != Status::Ok)
        return nullptr;
    if (!translation || !translation->good()) {
        notify(callback, "Opening translation rules stream failed");
        status = Status::TranslationStreamError;
        return nullptr;
    }
    status = rules->readTranslation(*translation, callback);
    if (status != Status::Ok)
        return nullptr;
    return rules;
}

Status ConversionRules::configVersion(const json &config, const MessageCallback &callback, int32_t &version)
{
    return guarded(callback, Status::InvalidInputVersion, Status::InvalidInputVersion, [&] {
        const std::optional<int32_t> number = versionOf(config.at(json::json_pointer(VERSION_POINTER)));
        if (!number || !SupportedVersions::supportedJsonInputVersions.contains(*number)) {
            notify(callback, "Input file version not supported");
            return Status::InvalidInputVersion;
        }
        version = *number;
        return Status::Ok;
    });
}

Status ConversionRules::convert(const json &config, std::unique_ptr<std::ostream> output, FileFormat format,
                                const MessageCallback &callback, const MetaData &metaData) const
{
    if (!callback)
        return Status::NoCallback;
    // The messages of ConvLib::convert, whose configuration arrives as a stream.
    notify(callback, "Opening input stream succeeded");
    int32_t version = 0;
    const Status status = configVersion(config, callback, version);
    if (status != Status::Ok)
        return status;
    return translate(config, std::move(output), format, callback, metaData);
}

Status ConversionRules::readDefaults(std::unique_ptr<std::istream> defaults,
                                     std::unique_ptr<std::istream> mapping, const MessageCallback &callback)
{
    return guarded(callback, Status::TranslationFormatError, Status::DatFormatError, [&] {
        Parser parser(std::move(defaults), std::move(mapping));
        if (!parser.generate()) {
            notify(callback, "Failed to read defaults");
            return Status::DatFormatError;
        }
        m_defaults = std::move(*parser.moveDataModel());
        m_version = parser.version();
        m_minorVersion = parser.minorVersion();
        m_sections = parser.sections();
        return Status::Ok;
    });
}

Status ConversionRules::readTranslation(std::istream &translation, const MessageCallback &callback)
{
    return guarded(callback, Status::TranslationFormatError, Status::TranslationError, [&] {
        m_rules = json::parse(translation);
        return Status::Ok;
    });
}

Status ConversionRules::translate(const json &config, std::unique_ptr<std::ostream> output, FileFormat format,
                                  const MessageCallback &callback, const MetaData &metaData) const
{
    std::unique_ptr<DatModel> image;
    const Status status = guarded(callback, Status::TranslationFormatError, Status::TranslationError, [&] {
        RegisterModel registers(std::make_unique<DatModel>(m_defaults));
        RuleWalk(RuleProcessor::getInstance(), registers).run(config, m_rules);
        image = registers.model();
        return Status::Ok;
    });
    if (status != Status::Ok)
        return status;

    notify(callback, "Conversion done");
    if (!output)
        return Status::NoOutput;

    return guarded(callback, Status::ExportFailure, Status::ExportFailure, [&] {
        switch (format) {
        case FileFormat::Dat:
            DatExporter(m_version, m_minorVersion, std::move(image))
                .doExport(std::move(output), m_sections, metaData);
            return Status::Ok;
        case FileFormat::CSource:
        case FileFormat::CHeader:
            CExporter(format == FileFormat::CHeader, m_version, m_minorVersion, std::move(image))
                .doExport(std::move(output), m_sections, metaData);
            return Status::Ok;
        }
        notify(callback, "Output file format not supported: " + std::to_string(static_cast<int32_t>(format)));
        return Status::ExportFailure;
    });
}

} // namespace kvo::conv

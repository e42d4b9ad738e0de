#pragma once

#include "conv/ConvLib.h"
#include "conv/DatModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace kvo::conv {

// What a conversion needs besides the configuration: the default register image laid out by its
// DAT mapping, and the translation rules, each read once. Nothing changes after reading, so one
// object serves any number of conversions, on any threads at once.
class ConversionRules
{
public:
    // The three documents of a line read into rules; on failure null, with the status and the
    // message ConvLib::convert gives for the same streams.
    [[nodiscard]] static std::shared_ptr<const ConversionRules>
    read(std::unique_ptr<std::istream> defaults, std::unique_ptr<std::istream> mapping,
         std::unique_ptr<std::istream> translation, const MessageCallback &callback, Status &status);

    // The configuration's format number ("/kvo-config/version"), Ok only for a supported one.
    [[nodiscard]] static Status configVersion(const nlohmann::json &config, const MessageCallback &callback,
                                              int32_t &version);

    // Converts a project document as ConvLib::convert does with these inputs; a null output stops
    // after the translation with NoOutput.
    [[nodiscard]] Status convert(const nlohmann::json &config, std::unique_ptr<std::ostream> output,
                                 FileFormat format, const MessageCallback &callback,
                                 const MetaData &metaData) const;

private: // ConvLib::convert reads its streams in its own order, with the same steps
    friend class ConvLib;

    ConversionRules() = default;
    // The default register file and its mapping.
    [[nodiscard]] Status readDefaults(std::unique_ptr<std::istream> defaults,
                                      std::unique_ptr<std::istream> mapping, const MessageCallback &callback);
    [[nodiscard]] Status readTranslation(std::istream &translation, const MessageCallback &callback);
    // Applies the rules to a copy of the default image and exports it.
    [[nodiscard]] Status translate(const nlohmann::json &config, std::unique_ptr<std::ostream> output,
                                   FileFormat format, const MessageCallback &callback,
                                   const MetaData &metaData) const;

    DatModel m_defaults;
    int32_t m_version = 0; // of the default register file, which the output takes
    int32_t m_minorVersion = 0;
    std::vector<std::string> m_sections; // in mapping order
    nlohmann::json m_rules;
};

} // namespace kvo::conv

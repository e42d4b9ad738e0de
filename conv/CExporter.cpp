/*
 * Turns a register image held in a DatModel into C source or C header text. doExport writes the
 * licence block, an aligned metadata comment and the version lines, then hands off to
 * putSectionsForC or putSectionsForH. Each section is looked up by label in both the model and the
 * short-name table, and listen sections may be wrapped in a preprocessor switch. Sections are
 * gathered in one string and written at the end, so a rejected register leaves the section part
 * unwritten.
 */
#include "conv/CExporter.h"

#include "conv/ConvLibVersion.h"
#include "conv/SupportedVersions_kvo7xxX.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string_view>

namespace kvo::conv {

namespace {

const std::string varDeclaration{"uint8_t "};
const std::string kvoHeaderSpaces{"    "};
const std::string kvoMetaDataHeader{"/**\n    BUILD-META-DATA"};
const std::string kvoMetaDataTagValueSeparator{": "};
const std::string kvoHeader{version::ZAVEK_HEADER};
// doExport rejects every version outside these two before it writes anything.
const std::set<int32_t> supportedDatVersions{SupportedVersions::DefaultVersion,
                                             SupportedVersions::WLCVariantVersion};

constexpr std::string_view LISTEN_SWITCH_BEGIN = "#ifndef KVO_DISABLE_LISTEN_MODE\n";
constexpr std::string_view LISTEN_SWITCH_END = "#endif /* KVO_DISABLE_LISTEN_MODE */\n";
// Each array row holds 16 bytes, so the 17th value starts a new indented row.
constexpr size_t VALUES_PER_LINE = 16;

std::string varPrefix(bool constant)
{
    // For example, varPrefix(true) gives "const uint8_t " followed by the configured constants
    // prefix.
    return (constant ? "const " : "") + varDeclaration + SupportedVersions::constantsPrefix;
}

bool isListenSection(const std::string &shortName)
{
    // A section is wrapped only when the switch is enabled and its short name contains "Listen".
    return SupportedVersions::useConditionalListens && shortName.find("Listen") != std::string::npos;
}

// The short name of a section that both the model and the name table know.
const std::string &shortNameOf(const DatModel &model, const std::string &label)
{
    const auto name = SupportedVersions::sectionNames.find(label);
    // Both lookups must succeed, so a label known to only one side throws.
    if (!model.contains(label) || name == SupportedVersions::sectionNames.end())
        throw std::invalid_argument("Section name not existent in used DatModel");
    return name->second;
}

} // namespace

CExporter::CExporter(bool header, int32_t version, int32_t minorVersion, std::unique_ptr<DatModel> model)
    : m_model(std::move(model))
    , m_header(header)
    , m_version(version)
    , m_minorVersion(minorVersion)
{}

void CExporter::doExport(std::unique_ptr<std::ostream> output, const std::vector<std::string> &sections,
                         const MetaData &metaData) const
{
    if (!output)
        throw std::invalid_argument("Parameter output must not be nullptr");
    if (!supportedDatVersions.contains(m_version))
        throw std::invalid_argument("The .c/.h file version is not supported by the exporter");

    *output << kvoHeader;
    // The longest key is found first, because every separator's column depends on it.
    size_t longestKey = 0;
    for (const auto &[key, value] : metaData)
        longestKey = std::max(longestKey, key.size());
    *output << kvoMetaDataHeader;
    for (const auto &[key, value] : metaData) {
        // Right-aligned separators line the colons up one blank after the longest key.
        const size_t field = longestKey - key.size() + 3;
        *output << '\n'
                << kvoHeaderSpaces << key << std::string(field - kvoMetaDataTagValueSeparator.size(), ' ');
        // A value that needs escaping gets the escape mark right after the colon and is written in
        // escaped form; every other value follows the plain ": " separator.
        if (needsMetaDataEscape(value))
            *output << ':' << METADATA_ESCAPE_MARK << ' ' << escapeMetaDataValue(value);
        else
            *output << kvoMetaDataTagValueSeparator << value;
    }
    *output << "\n*/";

    // Version lines come before the sections in both formats.
    putVersion(*output);
    if (m_header)
        putSectionsForH(*output, sections);
    else
        putSectionsForC(*output, sections);

    // Flushing before the check makes buffered write failures show up in good().
    output->flush();
    if (!output->good())
        throw std::invalid_argument("Writing the .c/.h file failed");
}

void CExporter::putVersion(std::ostream &output) const
{
    if (m_header) {
        output << SupportedVersions::hPreamble;
        return;
    }
    char major[16];
    // The major version is written in hexadecimal, so version 26 appears as "1a" before "u;".
    std::snprintf(major, sizeof major, "%x", static_cast<unsigned>(m_version));
    std::string minor = SupportedVersions::cPreamble_Minor;
    // The minor template must contain "u;". The decimal minor goes just before its last
    // occurrence, so 3 turns "…u;" into "…3u;".
    minor.insert(minor.rfind("u;"), std::to_string(m_minorVersion));
    output << SupportedVersions::cPreamble << major << "u;\n" << minor;
}

void CExporter::putSectionsForC(std::ostream &output, const std::vector<std::string> &sections) const
{
    std::string text;
    for (const std::string &label : sections) {
        const std::string &shortName = shortNameOf(*m_model, label);
        // This lookup cannot miss, because shortNameOf has already checked that the model contains
        // the label.
        const RegisterList &registers = m_model->find(label)->second;
        const bool listen = isListenSection(shortName);
        text += '\n';
        if (listen)
            text += LISTEN_SWITCH_BEGIN;
        // The length constant counts registers, which is one byte per array element.
        text += varPrefix(true) + shortName + "_len = " + std::to_string(registers.size()) + "u;\n";
        text += varPrefix(SupportedVersions::rfConfigUsingConst) + shortName +
                "[] = " + SupportedVersions::optionalLinebreak + "{\n";
        text += "  ";
        for (size_t i = 0; i < registers.size(); ++i) {
            const std::string &value = registerValueOf(registers[i]);
            // Each value must be at least four characters long and begin with "0x00"; only what
            // follows is kept as the byte, so "0x00AB" becomes "0xab". A longer value throws
            // before anything is written.
            if (value.size() < 4 || !value.starts_with("0x00"))
                throw std::invalid_argument(
                    "Register length not supported by CExporter for .c/.h version - " + value);
            if (i > 0 && i % VALUES_PER_LINE == 0)
                text += "\n  ";
            text += "0x";
            std::transform(value.begin() + 4, value.end(), std::back_inserter(text),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            text += ", ";
        }
        // Step back over the last ", " (or the indent of an empty array) so the brace stands alone.
        text.resize(text.size() - 2);
        // The closing brace follows the last value directly, with only the optional line break in
        // between.
        text += SupportedVersions::optionalLinebreak + "};\n";
        if (listen)
            text += LISTEN_SWITCH_END;
        text += SupportedVersions::optionalLinebreak;
    }
    output << text;
}

void CExporter::putSectionsForH(std::ostream &output, const std::vector<std::string> &sections) const
{
    std::string text;
    for (const std::string &label : sections) {
        const std::string &shortName = shortNameOf(*m_model, label);
        const bool listen = isListenSection(shortName);
        text += '\n';
        if (listen)
            text += LISTEN_SWITCH_BEGIN;
        // Header output declares the same two names as the C output, but only as extern, without
        // values.
        text += "extern " + varPrefix(true) + shortName + "_len;\n";
        text += "extern " + varPrefix(SupportedVersions::rfConfigUsingConst) + shortName + "[];\n";
        if (listen)
            text += LISTEN_SWITCH_END;
    }
    // This is written once after the loop, so it still appears when there are no sections.
    text += "\n#endif /* Guard */";
    output << text;
}

} // namespace kvo::conv

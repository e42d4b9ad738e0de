/*
 * Turns a register image into the binary DAT layout, one byte at a time through putByte. The
 * header is written first. Its payload length is the sum over the requested sections found in the
 * model of two bytes (segment id and count) plus one byte per register. For example, sections of 3
 * and 5 registers give 2+3+2+5 = 12, written as 0x00 0x0C. Each section then becomes its segment
 * id, its register count and one byte per register value, in the order of the sections argument.
 * Any failure throws after earlier bytes have already gone to the stream.
 */
#include "conv/DatExporter.h"

#include "conv/SupportedVersions_kvo7xxX.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace kvo::conv {

namespace {

// The count is written as a single byte, so a section can hold at most 255 registers.
constexpr size_t MAX_SECTION_REGISTERS = 255;
constexpr int32_t MAX_REGISTER_VALUE = 255;

// Only the low eight bits of value are written, so callers pass wider numbers and choose the byte
// by shifting.
void putByte(std::ostream &output, uint32_t value)
{
    output.put(static_cast<char>(value & 0xFF));
}

} // namespace

DatExporter::DatExporter(int32_t version, int32_t minorVersion, std::unique_ptr<DatModel> model)
    : m_model(std::move(model))
    , m_version(version)
    , m_minorVersion(minorVersion)
{}

void DatExporter::doExport(std::unique_ptr<std::ostream> output, const std::vector<std::string> &sections,
                           const MetaData &metaData) const
{
    if (!output)
        throw std::invalid_argument("Parameter output must not be nullptr");
    if (!SupportedVersions::supportedDatExportVersions.contains(m_version))
        throw std::invalid_argument("The .dat file version is not supported by the exporter");

    putByte(*output, static_cast<uint32_t>(m_version));
    putByte(*output, static_cast<uint32_t>(m_minorVersion));
    uint32_t payloadLength = 0;
    for (const std::string &label : sections) {
        if (const auto section = m_model->find(label); section != m_model->end())
            payloadLength += 2 + static_cast<uint32_t>(section->second.size());
    }
    // High byte first, then low byte, giving the big-endian length.
    putByte(*output, payloadLength >> 8);
    putByte(*output, payloadLength);

    for (const std::string &label : sections) {
        const auto section = m_model->find(label);
        if (section == m_model->end())
            throw std::invalid_argument("Section name not existent in used DatModel");
        const RegisterList &registers = section->second;
        if (registers.size() > MAX_SECTION_REGISTERS)
            throw std::invalid_argument("Section length not supported by DatExporter for .dat version " +
                                        std::to_string(registers.size()));
        // segmentIds pairs a numeric id with a section label and is searched linearly by label, so
        // the first matching pair decides the id.
        const auto segment =
            std::find_if(SupportedVersions::segmentIds.begin(), SupportedVersions::segmentIds.end(),
                         [&](const auto &idAndLabel) { return idAndLabel.second == label; });
        if (segment == SupportedVersions::segmentIds.end())
            throw std::invalid_argument("Section not found:" + label);

        putByte(*output, segment->first);
        putByte(*output, static_cast<uint32_t>(registers.size()));
        for (const RegisterEntry &entry : registers) {
            // Throws unless the entry holds exactly one register.
            const std::string &text = registerValueOf(entry);
            // Parses the hexadecimal digits after the two-character prefix. Text that cannot be
            // parsed gives 0, and that 0 is written without complaint.
            const int32_t value = registerValueFromText(text);
            if (value > MAX_REGISTER_VALUE)
                throw std::invalid_argument("Register length not supported by DatExporter for .dat version " +
                                            text);
            putByte(*output, static_cast<uint32_t>(value));
        }
    }

    // The trailer follows the last section: the header text, then one "key: value" line per entry
    // in MetaData's iteration order.
    if (!metaData.empty()) {
        *output << SupportedVersions::metadataHeader;
        for (const auto &[key, value] : metaData)
            *output << key << ": " << value << '\n';
    }
    // A full disk or a closed device must not pass as a written file.
    output->flush();
    if (!output->good())
        throw std::invalid_argument("Writing the .dat file failed");
}

} // namespace kvo::conv

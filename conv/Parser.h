#pragma once

#include "conv/DatModel.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvo::conv {

// Reads one register file, binary DAT or C source as the C exporter writes it, into a register
// image laid out by a DAT-mapping document, with the file's version, minor version and build
// metadata. Register files are outside input: anything malformed makes generate() return false.
class Parser
{
public:
    // Largest register file read; a DAT file is under 1 KiB and a C source about 12 KiB.
    static constexpr size_t MAX_REGISTER_FILE_SIZE = size_t{1} << 20;
    // A DAT file's header ahead of its first section.
    static constexpr size_t DAT_HEADER_SIZE = 4;

    // A null mapping stream selects the compiled-in DAT mapping of the file's version.
    Parser(std::unique_ptr<std::istream> input, std::unique_ptr<std::istream> mapping);

    // Reads the register file and the mapping once; a second call returns false. Returns false for
    // an unreadable, oversized or malformed register file, a bad mapping stream and an unsupported
    // version. The JSON library's errors for a malformed mapping document pass to the caller.
    [[nodiscard]] bool generate();

    [[nodiscard]] int32_t version() const { return m_version; }
    [[nodiscard]] int32_t minorVersion() const { return m_minorVersion; }
    // Section labels in mapping order.
    [[nodiscard]] const std::vector<std::string> &sections() const { return m_sections; }
    [[nodiscard]] std::unique_ptr<DatModel> moveDataModel();
    [[nodiscard]] MetaData moveMetaData();

    // True when the next (up to) ten bytes of the input look like text; consumes them.
    [[nodiscard]] bool checkFileFormat() const;

private:
    enum class InputFormat { Dat, C };

    [[nodiscard]] bool setDataMappingVersion(std::string_view content);
    [[nodiscard]] bool readDataMapping();
    [[nodiscard]] bool readDatSections(std::string_view body);
    [[nodiscard]] bool readCSections(std::string_view body);
    void readMetaData(std::string_view text);
    void addToMetaData(std::string_view line);

    std::unique_ptr<std::istream> m_inputStream;
    std::unique_ptr<std::istream> m_mappingStream;
    int32_t m_version = 0;
    int32_t m_minorVersion = 0;
    std::unique_ptr<DatModel> m_dataModel;
    std::vector<std::string> m_sections;
    InputFormat m_inputFormat = InputFormat::Dat;
    MetaData m_metaData;
    bool m_generated = false;
};

} // namespace kvo::conv

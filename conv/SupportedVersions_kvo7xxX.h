#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace kvo::conv {

// The one format number that ties project files, DAT files, C files and the DAT mapping
// together, the numbers each reader and writer accepts, and the tables of the register formats.
struct SupportedVersions
{
    static constexpr int32_t DefaultVersion = 41;
    static constexpr int32_t WLCVariantVersion = 41;

    inline static const std::set<int32_t> allVersions{41};
    inline static const std::set<int32_t> supportedJsonInputVersions{41};
    inline static const std::set<int32_t> supportedDatExportVersions{41};

    // Rules used by the conversion when its caller hands over none; relative to the working directory.
    inline static const std::map<int32_t, std::string> translationFilePath{
        {41, "data/translation_kvo7xxX.json"}};

    // The DAT-mapping document per format number, used when a register file is read without one.
    // Built from the "data" bundle's mapping resource when the library is configured.
    static const std::map<int32_t, std::string> fileContentAllVersions;

    // DAT segment id to section label. Ids 0, 1, 16, 17, 21, 25 to 28, 30 and 31 are unused.
    inline static const std::map<uint8_t, std::string> segmentIds{
        {0x02, "MiscSettings"},    {0x03, "RegsPollA_106"},   {0x04, "RegsPollA_212"},
        {0x05, "RegsPollA_424"},   {0x06, "RegsPollA_848"},   {0x07, "RegsPollB_106"},
        {0x08, "RegsPollB_212"},   {0x09, "RegsPollB_424"},   {0x0A, "RegsPollB_848"},
        {0x0B, "RegsPollF_212"},   {0x0C, "RegsPollF_424"},   {0x0D, "RegsPollV_026"},
        {0x0E, "RegsPollV_053"},   {0x0F, "RegsPollV_106"},   {0x12, "RegsListenA_212"},
        {0x13, "RegsListenA_424"}, {0x14, "RegsListenA_848"}, {0x16, "RegsListenB_212"},
        {0x17, "RegsListenB_424"}, {0x18, "RegsListenB_848"}, {0x1D, "RegsListen"},
        {0x20, "WavePattern"},
    };

    // Section label to the short name in its C identifiers; a short name holding "Listen" marks a
    // card-emulation section.
    inline static const std::map<std::string, std::string, std::less<>> sectionNames{
        {"RegsPollA_106", "PollA106"},     {"RegsPollA_212", "PollA212"},
        {"RegsPollA_424", "PollA424"},     {"RegsPollA_848", "PollA848"},
        {"RegsPollB_106", "PollB106"},     {"RegsPollB_212", "PollB212"},
        {"RegsPollB_424", "PollB424"},     {"RegsPollB_848", "PollB848"},
        {"RegsPollF_212", "PollF212"},     {"RegsPollF_424", "PollF424"},
        {"RegsPollV_026", "PollV26_5"},    {"RegsPollV_053", "PollV53"},
        {"RegsPollV_106", "PollV106"},     {"RegsListenA_212", "ListenA212"},
        {"RegsListenA_424", "ListenA424"}, {"RegsListenA_848", "ListenA848"},
        {"RegsListenB_212", "ListenB212"}, {"RegsListenB_424", "ListenB424"},
        {"RegsListenB_848", "ListenB848"}, {"MiscSettings", "Poll"},
        {"RegsListen", "Listen"},          {"WavePattern", "Wavepattern"},
    };

    inline static const std::string constantsPrefix{"kvo_NSC_RfConfig_"};

    // Header file text after the metadata comment; it follows the comment's "*/" on the same line.
    inline static const std::string hPreamble{"/*\n"
                                              " * File Auto-Generated (not modified)\n"
                                              " */\n"
                                              "\n"
                                              "#ifndef KVO_NSC_RFCONFIGVAL_H\n"
                                              "#define KVO_NSC_RFCONFIGVAL_H\n"
                                              "\n"
                                              "#include <stddef.h>\n"
                                              "#include <stdint.h>\n"
                                              "\n"
                                              "extern const uint8_t kvo_NSC_RfConfig_Version_Major;\n"
                                              "\n"
                                              "extern const uint8_t kvo_NSC_RfConfig_Version_Minor;\n"};
    // Source file text after the metadata comment, ending where the major version's hex digits go.
    inline static const std::string cPreamble{"\n"
                                              "/*\n"
                                              " * File Auto-Generated (not modified)\n"
                                              " */\n"
                                              "\n"
                                              "#include \"kvo_NSC_RfConfigVal.h\"\n"
                                              "\n"
                                              "const uint8_t kvo_NSC_RfConfig_Version_Major = 0x"};
    // The minor version goes in decimal just before the "u;".
    inline static const std::string cPreamble_Minor{"\nconst uint8_t kvo_NSC_RfConfig_Version_Minor = u;\n"};

    inline static const std::string metadataHeader{"\nBUILD-META-DATA: "};
    inline static const std::string optionalLinebreak{"\n"};
    static constexpr bool useConditionalListens = true;
    static constexpr bool rfConfigUsingConst = false;
};

} // namespace kvo::conv

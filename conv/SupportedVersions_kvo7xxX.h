#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace kvo::conv {

// The one format number that ties project files, DAT files, C files and the DAT mapping
// together, and the numbers each reader and writer accepts.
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
};

} // namespace kvo::conv

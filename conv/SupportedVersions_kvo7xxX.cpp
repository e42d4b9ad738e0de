/*
 * Fills the DAT-mapping table, mapping format 41 to the datMapping text.
 */
#include "conv/SupportedVersions_kvo7xxX.h"

#include "conv/DatMappingText.h"

namespace kvo::conv {

const std::map<int32_t, std::string> SupportedVersions::fileContentAllVersions{
    {41, std::string(datMapping::DAT_MAPPING_W)}};

} // namespace kvo::conv

#pragma once

#include "conv/DatModel.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace kvo::conv {

// Writes a register image as the C source (length constant and byte array per section, version
// constants) or the C header that declares them, for firmware built on the chip's host driver.
class CExporter
{
public:
    CExporter(bool header, int32_t version, int32_t minorVersion, std::unique_ptr<DatModel> model);

    // Writes the licence block, the metadata comment, the version lines and the sections, and
    // releases the stream. Throws std::invalid_argument for an image the format cannot hold (the
    // section text is all or nothing) and when the stream reports a write failure.
    void doExport(std::unique_ptr<std::ostream> output, const std::vector<std::string> &sections,
                  const MetaData &metaData) const;

    void putVersion(std::ostream &output) const;
    void putSectionsForC(std::ostream &output, const std::vector<std::string> &sections) const;
    void putSectionsForH(std::ostream &output, const std::vector<std::string> &sections) const;

private:
    std::unique_ptr<DatModel> m_model;
    bool m_header;
    int32_t m_version;
    int32_t m_minorVersion;
};

} // namespace kvo::conv

#pragma once

#include "conv/DatModel.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace kvo::conv {

// Writes a register image as the chip's binary DAT file: a four-byte header (version, minor
// version, big-endian payload length), one record per section, then an optional metadata trailer.
class DatExporter
{
public:
    DatExporter(int32_t version, int32_t minorVersion, std::unique_ptr<DatModel> model);

    // Writes the given sections in the given order and releases the stream. Throws
    // std::invalid_argument for an image the format cannot hold (bytes written before that stay)
    // and when the stream reports a write failure.
    void doExport(std::unique_ptr<std::ostream> output, const std::vector<std::string> &sections,
                  const MetaData &metaData) const;

private:
    std::unique_ptr<DatModel> m_model;
    int32_t m_version;
    int32_t m_minorVersion;
};

} // namespace kvo::conv

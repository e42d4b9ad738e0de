#pragma once

#include "model/RegisterConversion.h"

#include "conv/DatModel.h"

#include <QString>

namespace kvo::model {
class KvoConfig;
}

namespace kvo::model::writers {

// Writes the configuration as the chip's DAT file at outputPath, converted with the line's
// translation rules from its default register image. A file that holds the bytes already is left
// alone; any other is replaced only by a complete new one. On failure errorText says why; on
// success it is empty. Any thread.
[[nodiscard]] bool writeRFDatFile(const KvoConfig &config, const QString &outputPath, QString &errorText,
                                  const conv::MetaData &metaData,
                                  const ConversionResources &resources = ConversionResources::ofThisLine());

} // namespace kvo::model::writers

#pragma once

#include "model/RegisterConversion.h"

#include "conv/DatModel.h"

#include <QString>

namespace kvo::model {
class KvoConfig;
}

namespace kvo::model::writers {

// Writes the configuration as "kvo_NSC_RfConfigVal.c" and "kvo_NSC_RfConfigVal.h" in folder.
// Both are converted before either replaces an existing file, so a failure leaves the old pair
// as it was. On failure errorText says why. GUI thread.
[[nodiscard]] bool writeRfCFiles(const KvoConfig &config, const QString &folder, QString &errorText,
                                 const conv::MetaData &metaData,
                                 const ConversionResources &resources = ConversionResources::ofThisLine());

} // namespace kvo::model::writers

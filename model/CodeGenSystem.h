#pragma once

#include <QByteArray>

namespace kvo::model {

class SystemConfig;

// C code with which firmware on the chip's driver library applies the same system configuration:
// only the over-temperature shutdown reaches it. Lines end in "\n", the last one included.
QByteArray generateInitCodeSnippet(const SystemConfig &config);

} // namespace kvo::model

#pragma once

#include <QByteArray>

namespace kvo::model {

class AppConfigPollingSetting;

// C code with which firmware on the chip's driver library sets up the same discovery loop: a
// cleared kvo_MOX_DiscoverConfig_t filled member by member. Flags that are off and indexes that
// are 0 get no line; so does an index that names no entry of its table, which only a project file
// can bring. Lines end in "\n", the last one included.
QByteArray generateInitCodeSnippet(const AppConfigPollingSetting &config);

} // namespace kvo::model

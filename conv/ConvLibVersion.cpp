/*
 * Defines the extern revision hash from the macro KVO_CONV_GIT_HASH.
 */
#include "conv/ConvLibVersion.h"

namespace version {

const std::string_view ZAVEK_GIT_HASH = KVO_CONV_GIT_HASH;

} // namespace version

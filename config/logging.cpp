/*
 * Defines the lcConfig logging category under the name kvo.config.
 */
#include "config/logging.h"

namespace kvo::config {

Q_LOGGING_CATEGORY(lcConfig, "kvo.config")

} // namespace kvo::config

#include "apps/logging.h"

namespace kvo::apps {

// Defines lcApps under the category name "kvo.apps".
Q_LOGGING_CATEGORY(lcApps, "kvo.apps")

} // namespace kvo::apps

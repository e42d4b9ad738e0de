#include "hip/logging.h"

namespace kvo::hip {

Q_LOGGING_CATEGORY(lcHip, "kvo.hip")

} // namespace kvo::hip

/*
 * Defines the model's logging category, so its debug output can be switched on by category name.
 */
#include "model/logging.h"

namespace kvo::model {

Q_LOGGING_CATEGORY(lcModel, "kvo.model")

} // namespace kvo::model

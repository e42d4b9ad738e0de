#include "ui/logging.h"

namespace kvo::ui {

Q_LOGGING_CATEGORY(lcUi, "kvo.ui")

} // namespace kvo::ui

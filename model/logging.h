/*
 * Declares the model's logging category for the qCDebug-style macros used across the model code.
 */
#pragma once

#include <QLoggingCategory>

namespace kvo::model {

Q_DECLARE_LOGGING_CATEGORY(lcModel)

} // namespace kvo::model

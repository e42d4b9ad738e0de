/*
 * Declares the lcConfig logging category so config code can log through it.
 */
#pragma once

#include <QLoggingCategory>

namespace kvo::config {

Q_DECLARE_LOGGING_CATEGORY(lcConfig)

} // namespace kvo::config

/*
 * Declares lcApps, the logging category the apps code writes warnings to.
 */
#pragma once

#include <QLoggingCategory>

namespace kvo::apps {

Q_DECLARE_LOGGING_CATEGORY(lcApps)

} // namespace kvo::apps

/*
 * Declares lcUi, the UI logging category, registered as "kvo.ui".
 */
#pragma once

#include <QLoggingCategory>

namespace kvo::ui {

Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace kvo::ui

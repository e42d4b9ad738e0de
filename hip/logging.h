/*
 * Declares the logging category that HIP code logs under, named kvo.hip.
 */
#pragma once

#include <QLoggingCategory>

namespace kvo::hip {

Q_DECLARE_LOGGING_CATEGORY(lcHip)

} // namespace kvo::hip

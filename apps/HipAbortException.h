#pragma once

#include "apps/HipAbortStatus.h"
#include "hip/StatusCode.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kvo::apps {

// Carries the reason a board application stops through its worker thread. what() is the message
// the user sees: the reason's text, a line break, the detail, and the status when it failed.
class HipAbortException : public std::runtime_error
{
public:
    // For the meta-type system only: NoAbort, status GUI / NA / 0xFFFF, no text.
    HipAbortException();
    // code is the status of the failed command, or a GUI status; detail is a lower layer's text.
    HipAbortException(HipAbortStatus status, kvo::hip::StatusCode code, const QString &detail);

    [[nodiscard]] const char *what() const noexcept override;
    [[nodiscard]] HipAbortStatus status() const { return m_abortStatus; }
    [[nodiscard]] kvo::hip::StatusCode statusCode() const { return m_statusCode; }
    [[nodiscard]] QString detail() const { return m_detail; }

    // The reason's own text; empty for NoAbort and for values without a name.
    [[nodiscard]] static QString abortStatus(HipAbortStatus status);

private:
    HipAbortStatus m_abortStatus;
    kvo::hip::StatusCode m_statusCode;
    QString m_detail;
    std::string m_what; // UTF-8, composed once by the constructor
};

// The reason to stop for the system status the board reports in event 0xEE (the first payload
// byte). A status the table does not know is logged as a warning and lets the run go on.
[[nodiscard]] HipAbortStatus systemStatusAbortReason(uint8_t systemStatus);

} // namespace kvo::apps

Q_DECLARE_METATYPE(kvo::apps::HipAbortException)

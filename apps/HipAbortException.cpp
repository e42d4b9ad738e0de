/*
 * Turns abort reasons into the text the user sees, and maps the board's system status to a reason.
 * The reason texts sit in a table indexed by the enum's numeric value. They are marked for
 * translation under one context and looked up with QCoreApplication::translate when needed. The
 * exception's constructor builds its what() text once, from the reason's text, the detail and,
 * when the status failed, the status code.
 */
#include "apps/HipAbortException.h"

#include "apps/logging.h"

#include <QCoreApplication>

#include <array>
#include <map>

namespace kvo::apps {

namespace {

// The board's system status (event 0xEE) -> reason. Statuses that are only informative go on.
const std::map<uint8_t, HipAbortStatus> systemStatusMap{
    {0, HipAbortStatus::NoAbort},         {1, HipAbortStatus::NoAbort},    {2, HipAbortStatus::Overcurrent},
    {3, HipAbortStatus::Overtemperature}, {4, HipAbortStatus::TxVddFault}, {5, HipAbortStatus::OtpError},
    {6, HipAbortStatus::NoAbort},         {255, HipAbortStatus::NoAbort},
};

// Must match the context string given to each QT_TRANSLATE_NOOP below; otherwise translate() finds
// no translation and returns the source text.
constexpr char TEXT_CONTEXT[] = "kvo::apps::HipAbortException";

// The text of each reason, indexed by its value; null where a value has no text.
constexpr std::array<const char *, 14> abortTexts{
    nullptr,
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException",
                      "Communication error, please ensure using the correct device!"),
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException", "Critical error occured, please unplug the device!"),
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException",
                      "Lost connection to device.\nPlease check if the USB cable is connected and the\n"
                      "USB port provides sufficient power to the device."),
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException", "Initialization of device failed:"),
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException",
                      "Failed to transfer the polling configuration to the device."),
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException",
                      "Failed to transfer the RF configuration to the device."),
    nullptr,
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException", "Start of application failed."),
    QT_TRANSLATE_NOOP(
        "kvo::apps::HipAbortException",
        "Timeout while disconnecting from device.\nPlease unplug the device and restart the application!"),
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException", "Overcurrent detected, application has been stopped."),
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException",
                      "Overtemperature detected, application has been stopped."),
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException", "Transmitter VDD fault, application has been stopped."),
    QT_TRANSLATE_NOOP("kvo::apps::HipAbortException", "OTP error detected, application has been stopped."),
};

} // namespace

HipAbortException::HipAbortException()
    : std::runtime_error("Empty")
    , m_abortStatus(HipAbortStatus::NoAbort)
    , m_statusCode(kvo::hip::StatusCode::gui(0xFFFF))
{}

HipAbortException::HipAbortException(HipAbortStatus status, kvo::hip::StatusCode code, const QString &detail)
    : std::runtime_error(std::string())
    , m_abortStatus(status)
    , m_statusCode(code)
    , m_detail(detail)
{
    // The line break stands even without a detail, so a status line is always set apart.
    QString message = QStringLiteral("%2\n%1").arg(detail, abortStatus(status));
    // The two-argument arg() fills %1 with detail and %2 with the reason, so the reason comes
    // first. Example: StartFailed with detail X gives "Start of application failed.", a line
    // break, then X. A successful code, such as the GUI success HipMeasurement passes, adds no
    // status line.
    if (code.fail())
        message += QStringLiteral("\n(Status: ") + QString(code) + QStringLiteral(")");
    // Kept as a member because what() hands out c_str(), which stays valid only while m_what
    // lives.
    m_what = message.toStdString();
}

const char *HipAbortException::what() const noexcept
{
    return m_what.c_str();
}

QString HipAbortException::abortStatus(HipAbortStatus status)
{
    // Example: OtpError is 13, the last index of the 14-entry table. The gaps at 0 and 7 and any
    // value from 14 up give an empty string instead of indexing past the table.
    const auto index = static_cast<uint32_t>(status);
    if (index >= abortTexts.size() || abortTexts[index] == nullptr)
        return {};
    // Translated at call time, so the text follows the language loaded when the abort is shown.
    return QCoreApplication::translate(TEXT_CONTEXT, abortTexts[index]);
}

HipAbortStatus systemStatusAbortReason(uint8_t systemStatus)
{
    // Example: status 2 gives Overcurrent and 5 gives OtpError, while 0, 1, 6 and 255 are listed
    // and let the run go on.
    const auto it = systemStatusMap.find(systemStatus);
    if (it != systemStatusMap.end())
        return it->second;
    qCWarning(lcApps).nospace() << "Reported system status " << int(systemStatus) << " is unknown";
    return HipAbortStatus::NoAbort;
}

} // namespace kvo::apps

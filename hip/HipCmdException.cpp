/*
 * Builds the exception's status, its stored message and the std::string that what() returns. Every
 * constructor hands std::runtime_error an empty string and fills m_what itself through buildWhat,
 * which is why what() is overridden.
 */
#include "hip/HipCmdException.h"

namespace kvo::hip {

HipCmdException::HipCmdException(const QString &message)
    : std::runtime_error(std::string())
    , m_status(StatusCode::gui(SUCCESS))
    , m_message(message)
{
    buildWhat(message);
}

HipCmdException::HipCmdException(const QString &message, StatusCode status)
    : std::runtime_error(std::string())
    , m_status(status)
    , m_message(message)
{
    // The rendered status is appended only for a failure, so a success status leaves the plain
    // message.
    buildWhat(status.fail() ? message + QStringLiteral("\n(Status: ") + QString(status) + QStringLiteral(")")
                            : message);
}

HipCmdException::HipCmdException(GuiErrorCode code)
    : HipCmdException(static_cast<unsigned short>(code))
{}

HipCmdException::HipCmdException(unsigned short code)
    : std::runtime_error(std::string())
    , m_status(StatusCode::gui(code))
{
    // m_message stays empty here, so message() returns an empty text while what() shows the
    // status.
    buildWhat(QString(m_status));
}

const char *HipCmdException::what() const noexcept
{
    return m_what.c_str();
}

void HipCmdException::buildWhat(const QString &text) noexcept
{
    // The exception must still be thrown when its text cannot be built; it then has no text.
    try {
        m_what = text.toStdString();
    } catch (...) {
        m_what.clear();
    }
}

} // namespace kvo::hip

#pragma once

#include "hip/StatusCode.h"

#include <QString>

#include <stdexcept>
#include <string>

namespace kvo::hip {

// A failure of the HIP layer or of the code built on it, carrying a status and a text a user
// can read.
class HipCmdException : public std::runtime_error
{
public:
    // Status GUI / NA / 0; the text is the message.
    explicit HipCmdException(const QString &message);
    // The text is the message, followed by the rendered status when the status is a failure.
    HipCmdException(const QString &message, StatusCode status);
    // Status GUI / NA / code; the text is the status's own message.
    explicit HipCmdException(GuiErrorCode code);
    explicit HipCmdException(unsigned short code);

    [[nodiscard]] const char *what() const noexcept override;
    [[nodiscard]] StatusCode status() const { return m_status; }
    [[nodiscard]] QString message() const { return m_message; }

private:
    void buildWhat(const QString &text) noexcept;

    StatusCode m_status;
    QString m_message;
    std::string m_what;
};

} // namespace kvo::hip

#pragma once

#include <stdexcept>
#include <string>

namespace kvo::hip {

// A serial port that cannot be opened or configured; the text is the port's own error string.
class CommException : public std::runtime_error
{
public:
    explicit CommException(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace kvo::hip

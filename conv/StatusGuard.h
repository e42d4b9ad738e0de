#pragma once

#include "conv/ConvLib.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <string>

// The library's boundary: every exception of a step becomes a status with the exception's text
// as the message. Shared by the operations of ConvLib and ConversionRules.
namespace kvo::conv::guard {

inline constexpr const char *UNKNOWN_ERROR = "Unknown error";

// A receiver that throws loses its message; the call still ends with its status.
inline void notify(const MessageCallback &callback, const std::string &message) noexcept
{
    if (!callback)
        return;
    try {
        callback(message);
    } catch (...) {
    }
}

// Runs one step of an operation: a JSON parse error gives onParseError, anything else onOtherError.
template <typename Step>
Status guarded(const MessageCallback &callback, Status onParseError, Status onOtherError,
               Step &&step) noexcept
{
    try {
        return step();
    } catch (const nlohmann::json::parse_error &e) {
        notify(callback, e.what());
        return onParseError;
    } catch (const std::exception &e) {
        notify(callback, e.what());
        return onOtherError;
    } catch (...) {
        notify(callback, UNKNOWN_ERROR);
        return onOtherError;
    }
}

} // namespace kvo::conv::guard

#pragma once

#include <cstdint>

namespace kvo::apps {

// The cached records an application has configureBoard() send, combined with |. They go out in
// the order Rf, System, Polling whatever the order they are named in.
enum class RequiredConfiguration : uint8_t {
    Rf = 1,      // the RF configuration DAT file
    System = 2,  // kvo::hip::SystemConfig
    Polling = 4, // kvo::hip::PollingConfiguration
};

constexpr RequiredConfiguration operator|(RequiredConfiguration a, RequiredConfiguration b)
{
    return static_cast<RequiredConfiguration>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

// Whether required names the flag.
constexpr bool includes(RequiredConfiguration required, RequiredConfiguration flag)
{
    return (static_cast<uint8_t>(required) & static_cast<uint8_t>(flag)) != 0;
}

} // namespace kvo::apps

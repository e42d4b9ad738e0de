#pragma once

#include <QMetaType>

#include <cstdint>

namespace kvo::apps {

// A status report of the board's host card emulation, as the board sends it: values outside the
// list are passed on unchanged.
enum class HCEEvents : uint8_t {
    None = 0,            // no event; views show nothing for it
    FieldDetected = 1,   // an external reader's RF field appeared
    FieldRemoved = 2,    // that field went away
    CardActivated = 3,   // the reader activated the emulated card
    DataExchange = 4,    // the reader exchanges data with the card
    CardDeactivated = 5, // the reader deactivated the card
    Error = 6,           // the emulation reported an error
};

} // namespace kvo::apps

Q_DECLARE_METATYPE(kvo::apps::HCEEvents)

#pragma once

#include <QMetaType>

#include <cstdint>

namespace kvo::apps {

// One status report of the card emulation the board runs while it listens. Values the board
// sends beyond Error are passed on unchanged.
enum class HCEEvents : uint8_t {
    None = 0, // no event; shown as nothing
    FieldDetected = 1,
    FieldRemoved = 2,
    CardActivated = 3,
    DataExchange = 4,
    CardDeactivated = 5,
    Error = 6,
};

} // namespace kvo::apps

Q_DECLARE_METATYPE(kvo::apps::HCEEvents)

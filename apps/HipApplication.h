#pragma once

#include "apps/HipMeasurement.h"
#include "apps/RequiredConfiguration.h"
#include "hip/Mode.h"

namespace kvo::apps {

// The base of every board application: a HipMeasurement on the port pair the view stored in the
// Cache before the start, which sends the configuration records the application requires and
// the cache still holds. A record leaves the cache once the board took it, and comes back when
// the board may have lost it (Cache::useBoard).
//
// An application's destructor calls abort() and wait() first: the worker runs its overrides,
// which must not outlive its members.
class HipApplication : public HipMeasurement
{
    Q_OBJECT
public:
    // Throws HipCmdException when the cache holds no port pair.
    HipApplication(kvo::hip::Mode mode, Handlers &&handlers);

protected:
    // Worker, on the open main connection: the RF configuration (uploaded only when the board's
    // CRC differs), then the system and the polling record, each when required and due for this
    // board (changed since, or this board may not hold it). Throws HipAbortException when the
    // board refuses one; the records not sent stay cached.
    void configureBoard(RequiredConfiguration required) override;
};

} // namespace kvo::apps

/*
 * Maps each device kind to the identification texts, current and legacy, that a board of that kind
 * may answer with.
 */
#include "hip/DeviceType.h"

#include "model/version.h"

namespace kvo::hip {

QStringList getIdent(DeviceType type)
{
    switch (type) {
    case DeviceType::Reader:
        return {version::TARSOLA_SUPPORTED_EB_KVO716IOT, version::TARSOLA_SUPPORTED_EB_KVO7XXKEB,
                version::TARSOLA_SUPPORTED_EB_KVO716IOT_LEGACY, IDENT_FW_READER_KVO711K_LEGACY};
    case DeviceType::Poller230:
        return {version::TARSOLA_POLLER410_NAME, IDENT_FW_POLLER_WLC_LEGACY};
    case DeviceType::Poller240:
        return {version::TARSOLA_POLLER420_NAME};
    case DeviceType::Listener:
        return {IDENT_FW_LISTENER_WLC, IDENT_FW_LISTENER_WLC_LEGACY};
    case DeviceType::Bootloader:
        return {IDENT_BOOT_TQ9, IDENT_BOOT_TQ9_LEGACY};
    // None breaks out of the switch instead of returning, so it gets the same empty list as a
    // value outside the enumeration.
    case DeviceType::None:
        break;
    }
    return {};
}

} // namespace kvo::hip

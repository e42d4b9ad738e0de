#include "hip/fwbundle.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the bundle's registration function, which lives in the global
// namespace, so the macro must be used outside any namespace.
static void registerFwBundle()
{
    Q_INIT_RESOURCE(fw);
}

namespace kvo::hip {

void initFwBundle()
{
    static const bool registered = (registerFwBundle(), true);
    Q_UNUSED(registered);
}

} // namespace kvo::hip

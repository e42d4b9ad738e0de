#include "model/databundle.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the bundle's registration function, which lives in the global
// namespace, so the macro must be used outside any namespace.
static void registerDataBundle()
{
    Q_INIT_RESOURCE(data);
}

namespace kvo::model {

void initDataBundle()
{
    static const bool registered = (registerDataBundle(), true);
    Q_UNUSED(registered);
}

} // namespace kvo::model

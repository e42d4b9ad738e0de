#include "config/assetsbundle.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the bundle's registration function, which lives in the global
// namespace, so the macro must be used outside any namespace.
static void registerAssetsBundle()
{
    Q_INIT_RESOURCE(assets);
}

namespace kvo::config {

void initAssetsBundle()
{
    static const bool registered = (registerAssetsBundle(), true);
    Q_UNUSED(registered);
}

} // namespace kvo::config

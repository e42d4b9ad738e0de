#pragma once

namespace kvo::model {

// Registers the "data" resource bundle (default projects and conversion resources under
// ":/data/"). The bundle is compiled into this static library, so whoever first reads from it
// calls this; later calls do nothing. Safe from any thread.
void initDataBundle();

} // namespace kvo::model

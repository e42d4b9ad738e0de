#pragma once

namespace kvo::hip {

// Registers the "fw" resource bundle (the MCU firmware images under ":/data/"). It is compiled
// into this static library; later calls do nothing. Safe from any thread.
void initFwBundle();

} // namespace kvo::hip

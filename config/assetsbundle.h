#pragma once

namespace kvo::config {

// Registers the "assets" resource bundle (the status pictures under ":/vorlant/"). It is compiled
// into this static library; later calls do nothing. Call from the GUI thread before the first
// status icon is made; the main window also calls it at start-up.
void initAssetsBundle();

} // namespace kvo::config

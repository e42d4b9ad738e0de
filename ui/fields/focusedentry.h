#pragma once

namespace kvo::ui {

// Commits what the user is typing into the focused field, as leaving the field would: a step's
// text fixed up and taken as on Enter, a spin box's text taken or put back. The focus stays where
// it is, and no field selects its text again. For whatever reads or leaves the configuration next:
// a save, an export, a Start, the unsaved-data question. GUI thread only.
void commitFocusedEntry();

} // namespace kvo::ui

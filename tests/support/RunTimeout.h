#pragma once

// How long a test waits for a board application's run to start, to end, or to show what it
// does. Generous: reading the firmware image alone takes seconds in a sanitized build on a busy
// machine. A wait that ends early costs nothing, so a long limit slows only a failing test.
inline constexpr int RUN_TIMEOUT_MS = 30000;

#pragma once
// Whether the application's quit is being delivered. Qt closes every top-level window before it
// quits, and a window that refuses its close makes the whole quit fail: the program stays up with
// no way left to leave it. The modeless windows whose close box only hides them through their
// controller ask this first and let the quit close them (their "visible" preferences untouched).
// Main thread.

namespace TpQtQuitWatch {

// Starts watching the application's quit events (one watch per application; a later call puts it
// ahead of the application's other event filters).
void watch();
// True from the application's quit event until the event loop next runs: a quit that another
// window refused ends there, and closes are the user's again.
bool quitting();

} // namespace TpQtQuitWatch

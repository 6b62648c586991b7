#pragma once
// The X display going away while the program runs (the X server ended, the connection broke).
// Qt then warns and ends the process with exit(), whose teardown runs with the window system gone
// and may fault there, which the crash reporter would take for a crash of the program. Once
// watch() has run, the program instead ends at once, as soon as Qt's warning comes (or, failing
// that, as exit() begins): one clear line on standard error, the error report's session closed
// as ended rather than crashed, no report sender, status kStatus. Nothing is watched on a
// platform other than xcb.

namespace TpQtLostDisplay {

constexpr int kStatus = 6;
// The line written on standard error.
constexpr const char* kMessage = "Velloquine Pro: the connection to the X display was lost (the X server ended or the "
                                 "connection broke). Quitting; changes not saved are lost.\n";

// Call on the main thread, with the application object made; stop() before the application
// object goes (its connection goes with it).
void watch();
void stop();

} // namespace TpQtLostDisplay

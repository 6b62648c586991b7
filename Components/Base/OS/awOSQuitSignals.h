#pragma once
// The quit signals, SIGINT and SIGTERM, handled so that the program quits through its own
// shutdown and yet always ends: the handler only wakes the event loop (one byte written to the
// descriptor it was given); should the loop not finish the quit within the grace period while
// its thread uses next to no processor time (blocked in a system call: a FIFO nobody writes), a
// watchdog thread ends the process by the signal itself, with the signal's default action. A
// thread still working gets further periods, twelve at the most. A second quit signal ends the
// process at once.
//
// One installation per process, made and removed on the main thread.

namespace awOS {

class QuitSignals {
public:
    // Installs the handlers: each quit signal writes one byte to wakeFd (the write end of a
    // non-blocking pipe the event loop reads) and starts the grace period (milliseconds). False,
    // with nothing installed, when the watchdog cannot be started. Installed already, only the
    // descriptor and the grace period change.
    static bool sInstall(int wakeFd, int graceMilliseconds);
    // Gives both signals their default action back and stops the watchdog: the quit was taken.
    static void sUninstall();
};

} // namespace awOS

#pragma once
// The quit signals, SIGINT, SIGTERM and SIGHUP, handled so that the program quits through its own
// shutdown and yet always ends: the handler only wakes the event loop (one byte written to the
// descriptor it was given); should the loop not finish the quit within the grace period while
// its thread uses next to no processor time (blocked in a system call: a FIFO nobody writes), a
// watchdog thread ends the process by the signal itself, with the signal's default action. A
// thread still working gets further periods, twelve at the most. Work the loop's thread waits for
// on another thread (sWorkStarted) that progresses gets as many periods as it needs: only a period
// in which it neither used processor time nor wrote a byte counts as blocked. While a save of a
// user's file is in flight (SaveInFlight), on any thread, no grace period runs at all: the quit
// waits for the save to end however long it takes and whatever it waits on (a flush to a USB
// stick, a network share that answers late, a codec's own writes), then goes on under the grace
// periods. A second quit signal while the quit is under way ends the process at once, but for a
// hang-up and the signals sent together with the first one:
// - SIGHUP (the terminal closing, a session's logout or shutdown) quits as the others do, yet
//   never insists: it never ends the process at once, nor cuts a save short. A program started
//   with hang-ups ignored (nohup) keeps ignoring them.
// - A signal already pending when the first one is taken (a session's stop sends SIGTERM and
//   SIGHUP at once, and the lower number, SIGHUP, is delivered first) is part of the same quit.
//
// The loop may ask the person first (the save prompt): no grace period runs while they answer
// (sAsking). Their answer either lets the quit go on under the grace periods again
// (sQuitGoesOn) or cancels it (sQuitCancelled): the program goes on, and the next quit signal is
// a first one again.
//
// Every quit signal is taken on the thread that installed the handlers (the event loop's),
// whichever thread the kernel gave it to. One installation per process, made and removed on the
// main thread.

namespace awOS {

class QuitSignals {
public:
    // Installs the handlers: each quit signal writes one byte to wakeFd (the write end of a
    // non-blocking pipe the event loop reads) and starts the grace period (milliseconds). False,
    // with nothing installed, when the watchdog cannot be started. Installed already, only the
    // descriptor and the grace period change.
    static bool sInstall(int wakeFd, int graceMilliseconds);
    // Gives the signals their default action back and stops the watchdog: the quit was taken.
    static void sUninstall();

    // The loop took the signal and asks the person before quitting: the grace periods wait for
    // the answer, however long it takes.
    static void sAsking();
    // The answer lets the quit go on: the grace periods run again, from the first, until
    // sUninstall.
    static void sQuitGoesOn();
    // The quit was cancelled: the watchdog waits for a signal again, and the next one is a first.
    static void sQuitCancelled();

    // The calling thread works for the event loop's thread (which waits for it) until
    // sWorkEnded. Several threads may work at once (up to four are watched).
    static void sWorkStarted();
    static void sWorkEnded();

    // While one lives, a save of a user's file is in flight: from its first step (the pixels
    // gathered, the temporary made) until its file is in place or the save is given up. A first
    // quit signal waits for every save in flight to end. Saves may nest (a document's save
    // writes through awOS::Storage, which marks its calls too). Async-signal-safe; any thread.
    class SaveInFlight {
    public:
        SaveInFlight();
        ~SaveInFlight();
        SaveInFlight(const SaveInFlight&) = delete;
        SaveInFlight& operator=(const SaveInFlight&) = delete;
    };
    // Whether a save is in flight now, in any thread.
    static bool sSaveInFlight();
};

} // namespace awOS

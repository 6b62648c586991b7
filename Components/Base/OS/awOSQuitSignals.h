#pragma once
// The quit signals, SIGINT, SIGTERM and SIGHUP, handled so that the program quits through its own
// shutdown and yet always ends: taking one only wakes the event loop (one byte written to the
// descriptor it was given); should the loop not finish the quit within the grace period while
// its thread uses next to no processor time (blocked in a system call: a FIFO nobody writes), a
// watchdog ends the process by the signal itself, with the signal's default action. A thread still
// working gets further periods, twelve at the most. Work the loop's thread waits for on another
// thread (sWorkStarted) that progresses gets as many periods as it needs: only a period in which
// it neither used processor time nor wrote a byte counts as blocked. While a save of a user's file
// is in flight (SaveInFlight), on any thread, no grace period runs at all: the quit waits for the
// save to end however long it takes and whatever it waits on (a flush to a USB stick, a network
// share that answers late, a codec's own writes), then goes on under the grace periods. Only a
// SIGTERM or SIGINT that comes after an earlier SIGTERM or SIGINT of the same quit ends the process
// at once (cutting a save short):
// - SIGHUP (the terminal closing, a session's logout or shutdown) quits as the others do, yet
//   neither insists nor counts toward insisting, whether it comes before or after them: a session's
//   stop (SIGTERM and SIGHUP at once), or a terminal hanging up as it ends and the session's SIGTERM
//   after it, is one quit. A program started with hang-ups ignored (nohup) keeps ignoring them.
// - A SIGTERM or SIGINT already pending when the quit's first one is taken (sent with it) is part
//   of the same quit.
//
// The loop may ask the person first (the save prompt): no grace period runs while they answer
// (sAsking). Their answer either lets the quit go on under the grace periods again
// (sQuitGoesOn) or cancels it (sQuitCancelled): the program goes on, and the next quit signal is
// a first one again.
//
// One thread takes every quit signal, so that signals are seen in the order they were sent and
// two sent together are seen together, whichever thread the kernel would have picked: the quit
// signals are blocked in every thread (sTakeOnOneThread, first thing in main, before any thread
// is made: every thread made after inherits the mask), and the watchdog's thread reads them from
// the kernel's queue for the process. A program started by this one through fork (the desktop's
// URL opener among them) starts with them unblocked again. A thread that does not block them (made
// before sTakeOnOneThread, or one that unblocked them) hands what it is given to the watchdog's
// thread, which cannot tell when such a signal was sent: it starts a quit as any other does, but
// never ends one at once. Signals are taken when sent to the process (kill, a terminal, a
// session's stop), not when aimed at one of its threads (pthread_kill). The installation is made
// and removed on the loop's thread.

namespace awOS {

class QuitSignals {
public:
    // Blocks the quit signals in the calling thread, from where every thread made after inherits
    // the mask, and starts the thread that takes them; until sInstall, one it takes does what its
    // disposition says (its default action ends the process; an ignored one is dropped). Called
    // first in main, before any thread is made; again, or after sInstall, it does nothing. False
    // when that thread cannot be started (the signals are then left as they were).
    static bool sTakeOnOneThread();

    // Takes the quit signals from now on (sTakeOnOneThread, when it was not called yet): each
    // first quit signal writes one byte to wakeFd (the write end of a non-blocking pipe the event
    // loop reads) and starts the grace period (milliseconds). False, with nothing installed, when
    // the watchdog cannot be started. Installed already, only the descriptor and the grace period
    // change.
    static bool sInstall(int wakeFd, int graceMilliseconds);
    // The quit was taken: the watchdog stops, and a quit signal ends the process by its default
    // action again. Returns once the watchdog has stopped.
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

    // While one lives, work for the event loop's thread is queued for another thread that has
    // not begun it (on a busy machine the worker gets its turn late): a quit waits as for work
    // that progresses. Any thread.
    class WorkQueued {
    public:
        WorkQueued();
        ~WorkQueued();
        WorkQueued(const WorkQueued&) = delete;
        WorkQueued& operator=(const WorkQueued&) = delete;
    };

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

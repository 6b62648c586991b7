#pragma once

// What timers need from the main run loop: one delayed call per timer id. The platform layer
// derives from this (the application installs awQtRunLoop at start-up); portable tests install a
// fake. Every call comes on the main thread.
//
// A due call is delivered as awTimer::handleTimerCallback(timerId). Calls are delivered only in the
// run loop's ordinary mode: while a modal dialog or a popup menu runs, or while the modal depth
// below is above 0, a due call waits and comes once the modal session ends.
class awRunLoop {
public:
    virtual ~awRunLoop();

    // Arms the call for timerId after intervalMs milliseconds, replacing one already pending for
    // that id.
    virtual void scheduleTimer(int timerId, unsigned intervalMs) = 0;
    // Forgets the pending call for timerId; nothing when there is none.
    virtual void cancelTimer(int timerId) = 0;

    // The installed run loop, or null: timers then take ids but never tick.
    static awRunLoop* sGet();
    // Installs runLoop (may be null) and returns the previous one. The caller keeps ownership and
    // uninstalls a run loop before destroying it.
    static awRunLoop* sInstall(awRunLoop* runLoop);

    // Modal sessions that the platform cannot see on its own (a native panel, a tracking loop):
    // ticks wait while the depth is above 0. Pair every begin with one end; main thread.
    static void sBeginModalSession();
    static void sEndModalSession();
    static int sModalDepth();
};

#pragma once

#include "awRTBSignal.h"

// A millisecond timer, one-shot or repeating, that ticks on the main run loop (awRunLoop) and
// tells its users through tickSignal, or through a plain callback once one is set. A running
// timer holds a small positive id: each start takes the smallest id no other running timer holds.
// A one-shot timer keeps its id after its tick until stop(), a new start() or its destruction.
// Main thread only.
class awTimer {
public:
    typedef void (*Callback)(awTimer* timer, void* userData);

    // A stopped timer; userData is handed to the callback.
    awTimer(unsigned intervalMs, void* userData, bool repeating);
    // Stops a running timer (no tick arrives afterwards), then, when ticks go to the signal,
    // emits destroyedSignal with this timer.
    virtual ~awTimer();

    awTimer(awTimer const&) = delete;
    awTimer& operator=(awTimer const&) = delete;

    // (Re)starts: a running timer is stopped first, then it takes the smallest free id and is
    // armed for one interval.
    void start();
    // When running: frees the id and cancels the pending tick. Otherwise nothing.
    void stop();

    // The tick for the timer holding id, called by the run loop; nothing when no running timer
    // holds it. A repeating timer that its handlers left running is started again, so the next
    // tick comes one interval after this one ends; that holds too when a handler throws, and the
    // exception then goes on to the caller (the run loop keeps it out of the event dispatch).
    static void handleTimerCallback(int id);

    // Sends ticks to callback instead of tickSignal; a null callback sends them to the signal again.
    void setCallback(Callback callback);
    // Takes effect at the next start.
    void setInterval(unsigned intervalMs) { m_interval = intervalMs; }

    int getTimerId() const { return m_timerId; }  // 0 while stopped
    bool isRunning() const { return m_timerId != 0; }
    unsigned getInterval() const { return m_interval; }
    bool isRepeating() const { return m_repeating; }
    void* getUserData() const { return m_userdata; }

    awRTB::SignalArg<awTimer*> destroyedSignal;
    awRTB::SignalVoid tickSignal;

    // Non-zero prints start, stop and tick trace lines on standard output. Off; nothing sets it.
    static int sm_debugging;

private:
    void osDependentStartTimer();
    void osDependentStopTimer();

    int m_timerId = 0;
    unsigned m_interval;
    bool m_repeating;
    bool m_useSignal = true;
    void* m_userdata;
    Callback m_callback = nullptr;
};

#pragma once
// The host's table of 64 repeating timers behind slots 8 and 9 of the engine's host table
// (PntHostCallbacks). There are no threads and no platform timer objects: a timer runs only
// when the host ticks the table with the current time (its periodic pulse, or the viewer's
// TimeToUpdate while dabs are laid), so every callback runs on the main thread inside a tick.
//
// Times are seconds as doubles, in whatever clock the host ticks with; start takes the same
// clock's current time. A timer fires at most once per tick and its next due time is counted
// from the tick that ran it: missed periods are not made up. Callbacks may start and stop
// timers, their own included.
//
// Ticks come from the main thread. Starts and stops may also come from the background worker
// while a job owns the engine (the engine restarts its thumbnail timer as it edits layers), so
// the entries are guarded by a lock that a tick lets go of while a callback runs.

#include <atomic>
#include <mutex>

class HostTimerTable {
public:
    static constexpr int kTimers = 64;
    using Callback = void (*)(void* data);

    // While a hold exists no table runs a timer: a job on the background worker owns the
    // engine, and the timers' callbacks (thumbnails, marching ants) read and write the layer
    // stacks it is changing. What fell due meanwhile runs at the first tick after the last hold
    // ends. Holds nest; any thread.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };
    static bool sHeld() { return sm_holds.load() > 0; }

    // A timer of the interval that first falls due at now + interval; its id (1 to 64), or -1
    // when all 64 are running. The entry freed last is tried first, then the lowest free one.
    int start(double now, int milliseconds, Callback callback, void* data);
    // Ids outside 1 to 64 and timers not running are ignored.
    void stop(int id);
    // Runs every timer due at now (due time at or before now), in entry order; each one's due
    // time becomes now + its interval before its callback runs. Nothing while held.
    void tick(double now);

    bool isRunning(int id) const;
    int runningCount() const;
    // The highest entry a tick examines (-1: none).
    int scanLimit() const { return m_scanLimit; }
    // Stops every timer and forgets the hint and limit, as at process start.
    void clear();

private:
    struct Entry {
        int id = 0;
        Callback callback = nullptr;
        void* data = nullptr;
        double interval = 0.0;
        double due = 0.0;
    };

    static std::atomic<int> sm_holds;

    mutable std::mutex m_lock;
    Entry m_entries[kTimers];
    int m_scanLimit = 0;
    int m_reuseHint = 0;
};

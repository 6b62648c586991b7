#pragma once

#include "awRTBSignal.h"
#include "awReference.h"
#include "awUtilIdleTask.h"

namespace awUtil {

// The main thread's idle tasks: a rotating list that runs one slice of one task per runOne().
// It does not run by itself: whoever waits on the main thread pumps it (the shell's wait loop
// calls runOne() between 100 ms sleeps, the progress dialog on each tick). Main thread only.
class IdleTasks {
public:
    virtual ~IdleTasks();

    // Registers the task at the end of the turn order; nothing when it is already registered.
    virtual void add(aw::Reference<IdleTask> const& task) = 0;
    // Unregisters the task if registered. Safe from inside a task's own onIdle().
    virtual void remove(aw::Reference<IdleTask> const& task) = 0;
    // Runs one slice of the next task in turn (nothing when none is registered) and unregisters
    // it when it finished during that slice, also when the slice then throws (the exception
    // passes on to the caller).
    virtual void runOne() = 0;
    virtual bool hasTasks() const = 0;

    // Emitted when the registry goes from empty to not empty and back.
    awRTB::SignalVoid tasksChanged;
};

// The process-wide registry, made on the first call (which any thread may make). It is never
// destroyed: a job still running on the worker at exit must not lose the task that holds it.
IdleTasks& getIdleTasks();

}  // namespace awUtil

#pragma once

#include "awThreadMutex.h"
#include "awUtilInterval.h"

#include <memory>

namespace awThread {

// A POSIX condition variable with the Mutex that guards its predicate. Waiters hold the mutex
// (through a MutexOp) while they test the predicate and call wait(). Any thread.
class Condition {
public:
    // Throws std::bad_alloc when the system has no resources left for a condition.
    Condition();
    // A condition still in use cannot be destroyed cleanly: the failure is written to standard
    // error ("The pthread condition being destroyed is in use.") and counted, never thrown.
    ~Condition();

    Condition(Condition const&) = delete;
    Condition& operator=(Condition const&) = delete;

    Mutex& getMutex();

    // Wakes one waiter, or every waiter. Return the POSIX error number.
    int signal();
    int broadcast();

    // Waits until signalled. The caller holds getMutex(), which is released during the wait and
    // held again on return. A zero interval waits without limit; any other waits at most that
    // long from the call (ETIMEDOUT when it ran out). Spurious wake-ups happen: re-test the
    // predicate. Returns the POSIX error number.
    int wait(awUtil::Interval const& interval = awUtil::Interval());

    // How many conditions of the process failed to be destroyed cleanly.
    static int sDestroyFailures();

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

}  // namespace awThread

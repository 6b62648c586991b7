#pragma once

#include <cstddef>

namespace awThread {

// Alternate signal stacks for the threads of the process. A crash handler installed with
// SA_ONSTACK runs on the alternate stack of the thread that faulted; a thread without one that
// overflowed its own stack cannot run it, and the process dies without a report. The kernel gives
// no new thread the stack of the thread that made it, so each thread body the application starts
// calls sEnterThread() first; the crash handler switches them on once with sEnable() (before
// that, sEnterThread() does nothing, so tests and tools pay nothing).
//
// A thread's stack is mapped by sEnterThread() and unmapped when the thread ends, the stack it
// had before (a sanitizer's, which may be smaller) put back first. Thread-safe.
class SignalStack {
public:
    // From now on sEnterThread() gives each thread a stack of at least bytes.
    static void sEnable(std::size_t bytes);
    // The size switched on; 0 while off.
    static std::size_t sBytes();
    // Gives the calling thread an alternate stack of sBytes() unless it has one that large.
    // False when off, or when the stack could not be mapped (the thread then has what it had).
    static bool sEnterThread();
};

}  // namespace awThread

#pragma once
// Ends the process at once with status; safe in a signal handler and in a child between fork and
// exec. A plain system call rather than a function declared never to return: before such a call
// AddressSanitizer cleans up the thread's stack, which takes its allocator's lock, and a crash can
// interrupt the thread that holds it (the report then never ends).

#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

namespace awHVQ {

inline void endProcess(int status)
{
    (void)::syscall(SYS_exit_group, status);
    std::_Exit(status); // not reached
}

} // namespace awHVQ

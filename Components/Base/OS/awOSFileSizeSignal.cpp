/*
 * Looks up how SIGXFSZ is handled and changes it under one lock.
 */
#include "awOSFileSizeSignal.h"

#include <csignal>
#include <mutex>

void awOS::ignoreFileSizeSignal()
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    struct sigaction current;
    // With SA_SIGINFO set the handler is in sa_sigaction, so sa_handler alone proves nothing.
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO)) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
}

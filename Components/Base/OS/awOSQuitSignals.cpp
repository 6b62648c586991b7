#include "awOSQuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace awOS {

namespace {

// What the handler may touch: plain descriptors and lock-free atomics.
std::atomic<int> s_wakeFd{-1};
int s_watchdogPipe[2] = {-1, -1};
std::atomic<int> s_quitSignal{0};
std::atomic<int> s_graceMilliseconds{0};
std::thread* s_watchdog = nullptr;
// The processor clock of the thread that installed the handlers (the event loop's).
clockid_t s_loopClock{};
bool s_haveLoopClock = false;

constexpr char kSignalled = 'S';
constexpr char kStop = 'X';

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    // Inside the handler the signal is blocked: it would only be delivered once the handler
    // returned.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    (void)::raise(signal);
    // A signal blocked or ignored in this thread: the process ends all the same.
    ::_exit(128 + signal);
}

extern "C" void quitSignalHandler(int signal)
{
    const int saved = errno;
    int expected = 0;
    if (!s_quitSignal.compare_exchange_strong(expected, signal))
        endBySignal(signal);   // the second one: the first was not taken in time
    const char byte = 1;
    const int wake = s_wakeFd.load();
    if (wake >= 0)
        (void)!::write(wake, &byte, 1);
    (void)!::write(s_watchdogPipe[1], &kSignalled, 1);
    errno = saved;
}

// Waits for a byte on the watchdog pipe for at most timeout milliseconds (-1: for ever); 0 when
// none came.
char watchdogNext(int timeout)
{
    pollfd waiting{s_watchdogPipe[0], POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&waiting, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        char byte = 0;
        const ssize_t n = ::read(s_watchdogPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 ? byte : kStop;
    }
}

// The event loop's thread's processor time in milliseconds; -1 when it cannot be read.
long long loopProcessorMilliseconds()
{
    timespec now{};
    if (!s_haveLoopClock || ::clock_gettime(s_loopClock, &now) != 0)
        return -1;
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void watchdogRun()
{
    if (watchdogNext(-1) != kSignalled)
        return;
    // The grace period: the quit is taken when sUninstall stops us first. A loop thread that is
    // still working (a slow start on a loaded machine, a long step of a recording) gets further
    // periods, up to kMostGracePeriods; one that used next to no processor time in a whole period
    // is blocked (a FIFO nobody writes, a lock never released) and is ended at once.
    constexpr int kMostGracePeriods = 12;
    constexpr long long kBlockedBelowMilliseconds = 20;
    for (int period = 0; period < kMostGracePeriods; ++period) {
        const long long before = loopProcessorMilliseconds();
        if (watchdogNext(s_graceMilliseconds.load()) == kStop)
            return;
        const long long after = loopProcessorMilliseconds();
        if (before < 0 || after < 0 || after - before < kBlockedBelowMilliseconds)
            break;
    }
    endBySignal(s_quitSignal.load());
}

} // namespace

bool QuitSignals::sInstall(int wakeFd, int graceMilliseconds)
{
    if (s_watchdog) {
        // Installed already: the signals wake this descriptor from now on.
        s_wakeFd = wakeFd;
        s_graceMilliseconds = graceMilliseconds;
        return true;
    }
    if (::pipe2(s_watchdogPipe, O_CLOEXEC) != 0)
        return false;
    s_wakeFd = wakeFd;
    s_graceMilliseconds = graceMilliseconds;
    s_quitSignal.store(0);
    s_haveLoopClock = ::pthread_getcpuclockid(::pthread_self(), &s_loopClock) == 0;
    try {
        s_watchdog = new std::thread(watchdogRun);
    } catch (...) {
        for (int& fd : s_watchdogPipe) {
            ::close(fd);
            fd = -1;
        }
        return false;
    }
    std::signal(SIGINT, quitSignalHandler);
    std::signal(SIGTERM, quitSignalHandler);
    return true;
}

void QuitSignals::sUninstall()
{
    if (!s_watchdog)
        return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    (void)!::write(s_watchdogPipe[1], &kStop, 1);
    s_watchdog->join();
    delete s_watchdog;
    s_watchdog = nullptr;
    for (int& fd : s_watchdogPipe) {
        ::close(fd);
        fd = -1;
    }
    s_wakeFd = -1;
}

} // namespace awOS

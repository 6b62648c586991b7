#include "awOSQuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace awOS {

namespace {

// What the handler may touch: plain descriptors and lock-free atomics.
std::atomic<int> s_wakeFd{-1};
int s_watchdogPipe[2] = {-1, -1};
std::atomic<int> s_quitSignal{0};
// The quit signals that came together with the first one (a bit each, by number): the first of
// each is part of the same quit, not a second one.
std::atomic<unsigned> s_companions{0};
// The event loop's thread, which takes every quit signal.
pthread_t s_loopThread{};
bool s_haveLoopThread = false;
// Whether SIGHUP is ours: a program started with hang-ups ignored (nohup) keeps ignoring them.
bool s_hangUpTaken = false;

constexpr int kQuitSignals[] = {SIGHUP, SIGINT, SIGTERM};

constexpr unsigned signalBit(int signal) { return 1u << static_cast<unsigned>(signal); }
std::atomic<int> s_graceMilliseconds{0};
std::thread* s_watchdog = nullptr;
// The processor clock of the thread that installed the handlers (the event loop's).
clockid_t s_loopClock{};
bool s_haveLoopClock = false;

// The threads working for the loop's thread: their kernel thread ids (0: a free place), and a
// count of the starts and ends, so that a period in which work started or ended counts as one
// with progress.
constexpr int kWorkPlaces = 4;
std::atomic<pid_t> s_workers[kWorkPlaces];
std::atomic<unsigned> s_workChanges{0};
// The saves in flight in any thread, and a count of their starts and ends: a period in which a
// save ended counts as one with progress, so the quit that waited for it gets a whole period again.
std::atomic<int> s_savesInFlight{0};
std::atomic<unsigned> s_saveChanges{0};

constexpr char kSignalled = 'S';
constexpr char kStop = 'X';
constexpr char kAsking = 'A';
constexpr char kGoesOn = 'G';
constexpr char kCancelled = 'C';

void endBySignal(int signal)
{
    if (signal == 0)
        signal = SIGTERM;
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
    // Every quit signal is taken on the loop's thread, one at a time (each handler blocks the
    // others), so that two sent together are seen together. Sent to the process, the kernel may
    // give each to another thread: the loop's own then comes after the other's was taken.
    if (s_haveLoopThread && ::pthread_equal(::pthread_self(), s_loopThread) == 0) {
        (void)::pthread_kill(s_loopThread, signal);
        errno = saved;
        return;
    }
    int expected = 0;
    if (!s_quitSignal.compare_exchange_strong(expected, signal)) {
        // Under way already. One sent together with the first (pending when the first was taken:
        // a session's stop sends SIGTERM and SIGHUP at once, and the lower number is delivered
        // first) is part of the same quit; a hang-up never insists either (the terminal closing,
        // the session ending). Neither cuts a save short; any other is the second one, and ends
        // the process at once.
        const unsigned bit = signalBit(signal);
        if ((s_companions.fetch_and(~bit) & bit) == 0 && signal != SIGHUP)
            endBySignal(signal);
        errno = saved;
        return;
    }
    // The other quit signals are blocked in this handler: those sent already are still pending.
    unsigned companions = 0;
    sigset_t pending;
    if (::sigpending(&pending) == 0)
        for (const int other : kQuitSignals)
            if (other != signal && sigismember(&pending, other) == 1)
                companions |= signalBit(other);
    s_companions.store(companions);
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

long long clockMilliseconds(clockid_t clock)
{
    timespec now{};
    if (::clock_gettime(clock, &now) != 0)
        return -1;
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The event loop's thread's processor time in milliseconds; -1 when it cannot be read.
long long loopProcessorMilliseconds() { return s_haveLoopClock ? clockMilliseconds(s_loopClock) : -1; }

// What a working thread has done so far: its processor time and the bytes it has written.
struct WorkDone {
    long long milliseconds = -1;
    long long written = -1;
};

WorkDone workDoneBy(pid_t thread)
{
    WorkDone done;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(thread));
    // Fields 14 and 15 (counted with the name in parentheses): user and system time in clock
    // ticks.
    if (FILE* stat = std::fopen(path, "r")) {
        char line[1024];
        if (std::fgets(line, sizeof line, stat))
            if (const char* after = std::strrchr(line, ')')) {
                unsigned long long user = 0, system = 0;
                if (std::sscanf(after + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) ==
                    2) {
                    const long ticks = ::sysconf(_SC_CLK_TCK);
                    done.milliseconds = static_cast<long long>((user + system) * 1000 / (ticks > 0 ? ticks : 100));
                }
            }
        std::fclose(stat);
    }
    std::snprintf(path, sizeof path, "/proc/self/task/%d/io", static_cast<int>(thread));
    if (FILE* io = std::fopen(path, "r")) {
        char line[128];
        long long value = 0;
        while (std::fgets(line, sizeof line, io))
            if (std::sscanf(line, "wchar: %lld", &value) == 1) {
                done.written = value;
                break;
            }
        std::fclose(io);
    }
    return done;
}

// What the working threads had done at one moment.
struct WorkSample {
    unsigned changes = 0;
    int savesInFlight = 0;
    unsigned saveChanges = 0;
    pid_t threads[kWorkPlaces] = {};
    WorkDone done[kWorkPlaces];
};

WorkSample sampleWork()
{
    WorkSample sample;
    sample.changes = s_workChanges.load();
    sample.savesInFlight = s_savesInFlight.load();
    sample.saveChanges = s_saveChanges.load();
    for (int i = 0; i < kWorkPlaces; ++i) {
        sample.threads[i] = s_workers[i].load();
        if (sample.threads[i] != 0)
            sample.done[i] = workDoneBy(sample.threads[i]);
    }
    return sample;
}

// Whether the quit is to wait on: a save is in flight, began or ended meanwhile (a save ends in its
// own time, whatever it waits on), work for the loop started or ended, or a working thread used
// processor time or wrote.
bool workProgressed(const WorkSample& before, const WorkSample& after)
{
    if (after.savesInFlight > 0 || before.saveChanges != after.saveChanges || before.changes != after.changes)
        return true;
    constexpr long long kWorkingMilliseconds = 20;
    for (int i = 0; i < kWorkPlaces; ++i) {
        if (after.threads[i] == 0 || after.threads[i] != before.threads[i])
            continue;
        const WorkDone& was = before.done[i];
        const WorkDone& is = after.done[i];
        if ((was.milliseconds >= 0 && is.milliseconds - was.milliseconds >= kWorkingMilliseconds) ||
            (was.written >= 0 && is.written > was.written))
            return true;
    }
    return false;
}

// What ended a quit's grace periods.
enum class QuitOutcome { eStopped, eCancelled };

// The grace periods of one quit: the quit is taken when sUninstall stops us first. A loop thread
// that is still working (a slow start on a loaded machine, a long step of a recording) gets
// further periods, up to kMostGracePeriods; work it waits for on another thread gets as many as
// it progresses through. A period with neither means the process is blocked (a FIFO nobody
// writes, a lock never released): it is ended at once.
QuitOutcome watchdogGrace()
{
    constexpr int kMostGracePeriods = 12;
    constexpr long long kBlockedBelowMilliseconds = 20;
    int busyPeriods = 0;
    for (;;) {
        const long long before = loopProcessorMilliseconds();
        const WorkSample workBefore = sampleWork();
        switch (watchdogNext(s_graceMilliseconds.load())) {
        case kStop:
            return QuitOutcome::eStopped;
        case kCancelled:
            return QuitOutcome::eCancelled;
        case kAsking:
            // The person answers in their own time.
            for (;;) {
                const char answer = watchdogNext(-1);
                if (answer == kStop)
                    return QuitOutcome::eStopped;
                if (answer == kCancelled)
                    return QuitOutcome::eCancelled;
                if (answer == kGoesOn)
                    break;
            }
            busyPeriods = 0;
            continue;
        case 0:
            break;
        default:
            continue;
        }
        if (workProgressed(workBefore, sampleWork()))
            continue;
        const long long after = loopProcessorMilliseconds();
        if (before >= 0 && after >= 0 && after - before >= kBlockedBelowMilliseconds && ++busyPeriods < kMostGracePeriods)
            continue;
        endBySignal(s_quitSignal.load());
    }
}

void watchdogRun()
{
    for (;;) {
        const char byte = watchdogNext(-1);
        if (byte == kStop)
            return;
        // Anything else is left over from a quit already over.
        if (byte == kSignalled && watchdogGrace() == QuitOutcome::eStopped)
            return;
    }
}

void tellWatchdog(char byte)
{
    if (s_watchdog)
        (void)!::write(s_watchdogPipe[1], &byte, 1);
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
    s_companions.store(0);
    s_haveLoopClock = ::pthread_getcpuclockid(::pthread_self(), &s_loopClock) == 0;
    s_loopThread = ::pthread_self();
    s_haveLoopThread = true;
    // The watchdog takes no quit signal itself: it is made with them blocked, and keeps them so.
    sigset_t quitSignals, was;
    sigemptyset(&quitSignals);
    for (const int signal : kQuitSignals)
        sigaddset(&quitSignals, signal);
    (void)::pthread_sigmask(SIG_BLOCK, &quitSignals, &was);
    try {
        s_watchdog = new std::thread(watchdogRun);
    } catch (...) {
        (void)::pthread_sigmask(SIG_SETMASK, &was, nullptr);
        for (int& fd : s_watchdogPipe) {
            ::close(fd);
            fd = -1;
        }
        return false;
    }
    (void)::pthread_sigmask(SIG_SETMASK, &was, nullptr);
    struct sigaction hangUp {};
    s_hangUpTaken = ::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN;
    // One quit signal's handler at a time: the others sent meanwhile stay pending, so the handler
    // sees which came with it.
    struct sigaction quit {};
    quit.sa_handler = quitSignalHandler;
    quit.sa_flags = SA_RESTART;
    sigemptyset(&quit.sa_mask);
    for (const int signal : kQuitSignals)
        sigaddset(&quit.sa_mask, signal);
    for (const int signal : kQuitSignals)
        if (signal != SIGHUP || s_hangUpTaken)
            (void)::sigaction(signal, &quit, nullptr);
    return true;
}

void QuitSignals::sUninstall()
{
    if (!s_watchdog)
        return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (s_hangUpTaken)
        std::signal(SIGHUP, SIG_DFL);
    s_hangUpTaken = false;
    s_haveLoopThread = false;
    tellWatchdog(kStop);
    s_watchdog->join();
    delete s_watchdog;
    s_watchdog = nullptr;
    for (int& fd : s_watchdogPipe) {
        ::close(fd);
        fd = -1;
    }
    s_wakeFd = -1;
}

void QuitSignals::sAsking() { tellWatchdog(kAsking); }

void QuitSignals::sQuitGoesOn() { tellWatchdog(kGoesOn); }

void QuitSignals::sQuitCancelled()
{
    // The watchdog hears of the cancel before a new signal can be a first one again: that
    // signal's byte then comes after the cancel's.
    tellWatchdog(kCancelled);
    s_companions.store(0);
    s_quitSignal.store(0);
}

void QuitSignals::sWorkStarted()
{
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    for (std::atomic<pid_t>& place : s_workers) {
        pid_t none = 0;
        if (place.compare_exchange_strong(none, self))
            break;
    }
    s_workChanges.fetch_add(1);
}

void QuitSignals::sWorkEnded()
{
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    for (std::atomic<pid_t>& place : s_workers) {
        pid_t mine = self;
        if (place.compare_exchange_strong(mine, 0))
            break;
    }
    s_workChanges.fetch_add(1);
}

QuitSignals::SaveInFlight::SaveInFlight()
{
    s_saveChanges.fetch_add(1);
    s_savesInFlight.fetch_add(1);
}

QuitSignals::SaveInFlight::~SaveInFlight()
{
    // Counted before it leaves the flight: a sample that no longer sees it in flight (read first)
    // sees that it ended.
    s_saveChanges.fetch_add(1);
    s_savesInFlight.fetch_sub(1);
}

bool QuitSignals::sSaveInFlight() { return s_savesInFlight.load() > 0; }

} // namespace awOS

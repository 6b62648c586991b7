#include "awOSQuitSignals.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace awOS {

namespace {

constexpr int kQuitSignals[] = {SIGHUP, SIGINT, SIGTERM};

constexpr unsigned signalBit(int signal) { return 1u << static_cast<unsigned>(signal); }

// The thread that takes every quit signal, also the watchdog of a quit: made once in a process
// (a forked child makes its own). Its descriptors: a pipe of news for it (the loop's, and signals
// handed over by a thread that does not block them), both ends non-blocking, and the kernel's
// queue of the quit signals sent to the process.
std::atomic<pid_t> s_takerProcess{0};
int s_takerPipe[2] = {-1, -1};
int s_signalFd = -1;
// The quit signals taken (SIGHUP not when it was ignored at start), and those of them that were
// not blocked before: a program started through fork gets these unblocked again.
sigset_t s_taken;
sigset_t s_blockedByUs;

// What the loop's side says (sInstall and sUninstall, on the loop's thread).
bool s_loopInstalled = false;
std::atomic<int> s_wakeFd{-1};
std::atomic<int> s_graceMilliseconds{0};
// The processor clock of the thread that installed the handlers (the event loop's).
clockid_t s_loopClock{};
bool s_haveLoopClock = false;
// Its kernel thread id, for whether it is running or waiting for a processor.
std::atomic<pid_t> s_loopThread{0};
// sUninstall returns once the taker has heard it: no grace period runs out after it.
std::mutex s_stopMutex;
std::condition_variable s_stopTaken;
unsigned s_stopsAsked = 0;
unsigned s_stopsTaken = 0;

// The threads working for the loop's thread: their kernel thread ids (0: a free place), and a
// count of the starts and ends, so that a period in which work started or ended counts as one
// with progress.
constexpr int kWorkPlaces = 4;
std::atomic<pid_t> s_workers[kWorkPlaces];
std::atomic<unsigned> s_workChanges{0};
// Work queued for a worker that has not begun it.
std::atomic<int> s_workQueued{0};
// The saves in flight in any thread, and a count of their starts and ends: a period in which a
// save ended counts as one with progress, so the quit that waited for it gets a whole period again.
std::atomic<int> s_savesInFlight{0};
std::atomic<unsigned> s_saveChanges{0};

// News for the taker. A byte that is a quit signal's number is that signal, handed over.
constexpr char kInstall = 'I';
constexpr char kStop = 'X';
constexpr char kAsking = 'A';
constexpr char kGoesOn = 'G';
constexpr char kCancelled = 'C';
// What the taker's wait answers when it took a first quit signal.
constexpr char kFirstSignal = 'S';

// The quit as the taker's thread sees it; only that thread touches it (once it runs).
struct QuitState {
    bool installed = false;
    int signal = 0;          // the first signal of the quit under way; 0: none
    int insisting = 0;       // its first SIGTERM or SIGINT once taken (a hang-up never counts); 0: none yet
    unsigned companions = 0; // the signals pending with that one (a bit each, by number): part of it too
};
QuitState s_quit;

bool isQuitSignal(int signal)
{
    for (const int quit : kQuitSignals)
        if (quit == signal)
            return true;
    return false;
}

[[noreturn]] void endBySignal(int signal)
{
    if (signal == 0)
        signal = SIGTERM;
    std::signal(signal, SIG_DFL);
    // Blocked in this thread (as in every other): it would stay pending.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    (void)::raise(signal);
    // A signal blocked or ignored in this thread: the process ends all the same.
    ::_exit(128 + signal);
}

// Runs on a thread that does not block the quit signals: the signal goes to the taker, behind
// whatever it has already. When it was sent is unknown there, so it never ends a quit at once.
extern "C" void handOverQuitSignal(int signal)
{
    const int saved = errno;
    // A child forked since the installation has no taker: the default action.
    if (s_takerProcess.load() != ::getpid())
        endBySignal(signal);
    const char byte = static_cast<char>(signal);
    (void)!::write(s_takerPipe[1], &byte, 1);
    errno = saved;
}

// A child of fork starts with the quit signals as the program had them before it blocked them:
// one that runs another program (the desktop's URL opener, a browser) must not pass the block on.
void unblockInForkedChild() { (void)::pthread_sigmask(SIG_UNBLOCK, &s_blockedByUs, nullptr); }

// The quit signals pending for the process now (sent, and not taken yet).
unsigned pendingQuitSignals()
{
    unsigned pending = 0;
    sigset_t set;
    if (::sigpending(&set) == 0)
        for (const int signal : kQuitSignals)
            if (sigismember(&s_taken, signal) == 1 && sigismember(&set, signal) == 1)
                pending |= signalBit(signal);
    return pending;
}

// A quit signal taken; true when it is the first of a quit (the loop is woken). Only a SIGTERM or
// SIGINT after the quit's first SIGTERM or SIGINT ends the process at once: a hang-up neither
// insists nor counts toward insisting, whichever comes first, and neither does one pending together
// with that first one, nor one handed over.
bool takeSignal(int signal, bool handedOver)
{
    if (!s_quit.installed) {
        // What its disposition says: its default action, unless it is ignored.
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            return false;
        endBySignal(signal);
    }
    const bool first = s_quit.signal == 0;
    if (first)
        s_quit.signal = signal;
    if (signal != SIGHUP) {
        const unsigned bit = signalBit(signal);
        if (s_quit.insisting == 0) {
            s_quit.insisting = signal;
            // Those sent with it are still in the queue (SIGINT, the lower number, comes out
            // first). Read after it was taken: one sent a moment later counts as sent with it,
            // never the other way round; read before the loop is woken.
            s_quit.companions = pendingQuitSignals() & ~bit;
        } else if ((s_quit.companions & bit) != 0) {
            s_quit.companions &= ~bit;
        } else if (!handedOver) {
            endBySignal(signal);
        }
    }
    if (first) {
        const char byte = 1;
        const int wake = s_wakeFd.load();
        if (wake >= 0)
            (void)!::write(wake, &byte, 1);
    }
    return first;
}

// The loop's news, applied in the order it was told.
void applyNews(char news)
{
    switch (news) {
    case kInstall:
        s_quit = QuitState{};
        s_quit.installed = true;
        break;
    case kStop: {
        s_quit = QuitState{};
        const std::lock_guard<std::mutex> lock(s_stopMutex);
        ++s_stopsTaken;
        s_stopTaken.notify_all();
        break;
    }
    case kCancelled:
        s_quit.signal = 0;
        s_quit.insisting = 0;
        s_quit.companions = 0;
        break;
    default:
        break;
    }
}

long long clockMilliseconds(clockid_t clock)
{
    timespec now{};
    if (::clock_gettime(clock, &now) != 0)
        return -1;
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long long monotonicMilliseconds() { return clockMilliseconds(CLOCK_MONOTONIC); }

// The taker's next event within timeout milliseconds (-1: for ever): the loop's news, or
// kFirstSignal; 0 when the time ran out. The signals that change nothing are taken meanwhile, and
// a second one ends the process. News comes before signals when both wait: a signal sent after
// the loop's Cancel is a first one again.
char takerNext(int timeout)
{
    const long long until = timeout < 0 ? -1 : monotonicMilliseconds() + timeout;
    for (;;) {
        char byte = 0;
        if (::read(s_takerPipe[0], &byte, 1) == 1) {
            if (isQuitSignal(byte)) {
                if (takeSignal(byte, true))
                    return kFirstSignal;
                continue;
            }
            applyNews(byte);
            return byte;
        }
        signalfd_siginfo info{};
        if (::read(s_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (takeSignal(static_cast<int>(info.ssi_signo), false))
                return kFirstSignal;
            continue;
        }
        int wait = -1;
        if (until >= 0) {
            const long long left = until - monotonicMilliseconds();
            if (left <= 0)
                return 0;
            wait = static_cast<int>(left);
        }
        pollfd waiting[2] = {{s_takerPipe[0], POLLIN, 0}, {s_signalFd, POLLIN, 0}};
        (void)::poll(waiting, 2, wait);
    }
}

// The event loop's thread's processor time in milliseconds; -1 when it cannot be read.
long long loopProcessorMilliseconds() { return s_haveLoopClock ? clockMilliseconds(s_loopClock) : -1; }

// A thread's line in the kernel's record: its processor time (user and system) in milliseconds,
// -1 when it cannot be read, and whether it is running or waiting for a processor now (state R).
// A runnable thread is not blocked, whatever processor time it got: on a busy machine (a build,
// other programs) a working thread can wait for its turn longer than a grace period.
struct ThreadStat {
    long long milliseconds = -1;
    bool runnable = false;
};

ThreadStat threadStat(pid_t thread)
{
    ThreadStat result;
    if (thread == 0)
        return result;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(thread));
    // The state, then fields 14 and 15 (counted with the name in parentheses): user and system
    // time in clock ticks.
    if (FILE* stat = std::fopen(path, "r")) {
        char line[1024];
        if (std::fgets(line, sizeof line, stat))
            if (const char* after = std::strrchr(line, ')')) {
                char state = 0;
                unsigned long long user = 0, system = 0;
                if (std::sscanf(after + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state, &user,
                                &system) == 3) {
                    const long ticks = ::sysconf(_SC_CLK_TCK);
                    result.milliseconds = static_cast<long long>((user + system) * 1000 / (ticks > 0 ? ticks : 100));
                    result.runnable = state == 'R';
                }
            }
        std::fclose(stat);
    }
    return result;
}

// What a working thread has done so far: its processor time, whether it is runnable now, and the
// bytes it has written.
struct WorkDone {
    long long milliseconds = -1;
    bool runnable = false;
    long long written = -1;
};

WorkDone workDoneBy(pid_t thread)
{
    WorkDone done;
    const ThreadStat stat = threadStat(thread);
    done.milliseconds = stat.milliseconds;
    done.runnable = stat.runnable;
    char path[64];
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
    int queued = 0;
    int savesInFlight = 0;
    unsigned saveChanges = 0;
    pid_t threads[kWorkPlaces] = {};
    WorkDone done[kWorkPlaces];
};

WorkSample sampleWork()
{
    WorkSample sample;
    // Each count before its changes (countWaitedFor).
    sample.queued = s_workQueued.load();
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

// Whether a thread worked during a period, or wants to: it used processor time, or is running or
// waiting for a processor at its end (a loaded machine starves a working thread; it never blocks
// it).
bool workedOrWantsTo(long long usedBefore, long long usedAfter, bool runnableAfter)
{
    constexpr long long kWorkingMilliseconds = 20;
    return (usedBefore >= 0 && usedAfter - usedBefore >= kWorkingMilliseconds) || runnableAfter;
}

// Whether the quit is to wait on: a save is in flight, began or ended meanwhile (a save ends in its
// own time, whatever it waits on), work for the loop is queued, started or ended, or a working
// thread used processor time, is running or waiting for a processor, or wrote.
bool workProgressed(const WorkSample& before, const WorkSample& after)
{
    if (after.savesInFlight > 0 || before.saveChanges != after.saveChanges || after.queued > 0 ||
        before.changes != after.changes)
        return true;
    for (int i = 0; i < kWorkPlaces; ++i) {
        if (after.threads[i] == 0 || after.threads[i] != before.threads[i])
            continue;
        const WorkDone& was = before.done[i];
        const WorkDone& is = after.done[i];
        if (workedOrWantsTo(was.milliseconds, is.milliseconds, is.runnable) ||
            (was.written >= 0 && is.written > was.written))
            return true;
    }
    return false;
}

// The grace periods of one quit: the quit is taken when sUninstall stops us first. A loop thread
// that is still working, or waiting for a processor to work on (a slow start on a loaded machine,
// a long step of a recording), gets further periods, up to kMostGracePeriods; work it waits for
// on another thread gets as many as it progresses through. A period with neither means the
// process is blocked (a FIFO nobody writes, a lock never released): it is ended at once.
void watchdogGrace()
{
    constexpr int kMostGracePeriods = 12;
    int busyPeriods = 0;
    for (;;) {
        const long long before = loopProcessorMilliseconds();
        const WorkSample workBefore = sampleWork();
        switch (takerNext(s_graceMilliseconds.load())) {
        case kStop:
        case kCancelled:
            return;
        case kAsking:
            // The person answers in their own time.
            for (;;) {
                const char answer = takerNext(-1);
                if (answer == kStop || answer == kCancelled)
                    return;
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
        if (workedOrWantsTo(before, loopProcessorMilliseconds(), threadStat(s_loopThread.load()).runnable) &&
            ++busyPeriods < kMostGracePeriods)
            continue;
        endBySignal(s_quit.signal);
    }
}

// The taker's thread, for the life of the process: each first quit signal's grace periods.
void takerRun()
{
    for (;;)
        if (takerNext(-1) == kFirstSignal)
            watchdogGrace();
}

void tellTaker(char byte)
{
    if (s_takerProcess.load() == ::getpid())
        (void)!::write(s_takerPipe[1], &byte, 1);
}

void closeTakerDescriptors()
{
    for (int* fd : {&s_takerPipe[0], &s_takerPipe[1], &s_signalFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

// Blocks the quit signals in the calling thread and starts the taker; with news (kInstall), the
// taker hears it before it can take any signal. True when the taker runs (it did already).
bool startTaker(char news)
{
    const pid_t self = ::getpid();
    if (s_takerProcess.load() == self) {
        if (news != 0)
            tellTaker(news);
        return true;
    }
    // A child forked from a process that took them: its taker stayed behind, and what it had here
    // are copies.
    closeTakerDescriptors();
    s_loopInstalled = false;
    s_quit = QuitState{};
    sigemptyset(&s_taken);
    struct sigaction hangUp {};
    const bool hangUpIgnored = ::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == SIG_IGN;
    for (const int signal : kQuitSignals)
        if (signal != SIGHUP || !hangUpIgnored)
            sigaddset(&s_taken, signal);
    sigset_t was;
    if (::pthread_sigmask(SIG_BLOCK, &s_taken, &was) != 0)
        return false;
    sigemptyset(&s_blockedByUs);
    for (const int signal : kQuitSignals)
        if (sigismember(&s_taken, signal) == 1 && sigismember(&was, signal) != 1)
            sigaddset(&s_blockedByUs, signal);
    const auto giveUp = [&was] {
        closeTakerDescriptors();
        (void)::pthread_sigmask(SIG_SETMASK, &was, nullptr);
        return false;
    };
    if (::pipe2(s_takerPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return giveUp();
    s_signalFd = ::signalfd(-1, &s_taken, SFD_CLOEXEC | SFD_NONBLOCK);
    if (s_signalFd < 0)
        return giveUp();
    static const bool forkHandled = ::pthread_atfork(nullptr, nullptr, unblockInForkedChild) == 0;
    (void)forkHandled;
    if (news != 0 && ::write(s_takerPipe[1], &news, 1) != 1)
        return giveUp();
    s_takerProcess.store(self);
    try {
        // Never joined: it takes the signals until the process ends.
        std::thread(takerRun).detach();
    } catch (...) {
        s_takerProcess.store(0);
        return giveUp();
    }
    return true;
}

} // namespace

bool QuitSignals::sTakeOnOneThread() { return startTaker(0); }

bool QuitSignals::sInstall(int wakeFd, int graceMilliseconds)
{
    s_wakeFd = wakeFd;
    s_graceMilliseconds = graceMilliseconds;
    if (s_loopInstalled && s_takerProcess.load() == ::getpid())
        return true;
    s_haveLoopClock = ::pthread_getcpuclockid(::pthread_self(), &s_loopClock) == 0;
    s_loopThread = static_cast<pid_t>(::syscall(SYS_gettid));
    if (!startTaker(kInstall))
        return false;
    // A thread that does not block them hands them over, one at a time.
    struct sigaction handOver {};
    handOver.sa_handler = handOverQuitSignal;
    handOver.sa_flags = SA_RESTART;
    handOver.sa_mask = s_taken;
    for (const int signal : kQuitSignals)
        if (sigismember(&s_taken, signal) == 1)
            (void)::sigaction(signal, &handOver, nullptr);
    s_loopInstalled = true;
    return true;
}

void QuitSignals::sUninstall()
{
    if (!s_loopInstalled || s_takerProcess.load() != ::getpid())
        return;
    for (const int signal : kQuitSignals)
        if (sigismember(&s_taken, signal) == 1)
            std::signal(signal, SIG_DFL);
    s_loopInstalled = false;
    std::unique_lock<std::mutex> lock(s_stopMutex);
    const unsigned ticket = ++s_stopsAsked;
    tellTaker(kStop);
    s_stopTaken.wait(lock, [ticket] { return s_stopsTaken >= ticket; });
    lock.unlock();
    s_wakeFd = -1;
}

void QuitSignals::sAsking() { tellTaker(kAsking); }

void QuitSignals::sQuitGoesOn() { tellTaker(kGoesOn); }

// The taker hears of the cancel before a signal sent after it: that one is a first again.
void QuitSignals::sQuitCancelled() { tellTaker(kCancelled); }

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

namespace {

// One more or one fewer of something a quit waits for (queued work, a save in flight), its change
// counted first: a sample that reads the count before the changes and no longer sees it sees that
// it changed. Async-signal-safe.
void countWaitedFor(std::atomic<int>& count, std::atomic<unsigned>& changes, int by)
{
    changes.fetch_add(1);
    count.fetch_add(by);
}

} // namespace

QuitSignals::WorkQueued::WorkQueued() { countWaitedFor(s_workQueued, s_workChanges, 1); }

QuitSignals::WorkQueued::~WorkQueued() { countWaitedFor(s_workQueued, s_workChanges, -1); }

QuitSignals::SaveInFlight::SaveInFlight() { countWaitedFor(s_savesInFlight, s_saveChanges, 1); }

QuitSignals::SaveInFlight::~SaveInFlight() { countWaitedFor(s_savesInFlight, s_saveChanges, -1); }

bool QuitSignals::sSaveInFlight() { return s_savesInFlight.load() > 0; }

} // namespace awOS

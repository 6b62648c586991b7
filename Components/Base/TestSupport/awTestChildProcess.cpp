#include "awTestChildProcess.h"

#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace awTest {

namespace {

// What the child tells its parent, one byte, before the body runs.
const char kLimitsSet = 'S';
const char kLimitsFailed = 'F';

bool setLimits(const ChildLimits& limits)
{
    if (limits.fileSizeLimit >= 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = static_cast<rlim_t>(limits.fileSizeLimit);
        limit.rlim_max = static_cast<rlim_t>(limits.fileSizeLimit);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
    }
    if (limits.unprivileged && ::geteuid() == 0) {
        const gid_t nobodyGroup = 65534;
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0)
            return false;
    }
    return true;
}

// What a child that could not make its PID namespace tells, followed by the errno.
const char kNoNamespace = 'N';

// The pipes of a HeldChild's body, in the child.
int sHeldFd = -1;
int sReleaseFd = -1;

// The test's ends of the pipes of the HeldChildren alive: a child forked later closes its copies,
// or an earlier child would wait for its release as long as the later one runs.
std::vector<int>& testEndsOfHeldChildren()
{
    static std::vector<int> ends;
    return ends;
}

void closeTestEnd(int& fd)
{
    if (fd < 0)
        return;
    std::vector<int>& ends = testEndsOfHeldChildren();
    ends.erase(std::remove(ends.begin(), ends.end(), fd), ends.end());
    ::close(fd);
    fd = -1;
}

bool writeText(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// Makes the next child of this process the first of a new PID namespace: directly where this
// process may, else in a new user namespace mapping this user to itself.
bool unsharePidNamespace()
{
    if (::unshare(CLONE_NEWPID) == 0)
        return true;
    const std::string user = std::to_string(::geteuid()), group = std::to_string(::getegid());
    // A process that changed its user (ChildLimits::unprivileged) is not dumpable, which leaves its
    // /proc files, the maps among them, to root.
    (void)::prctl(PR_SET_DUMPABLE, 1);
    return ::unshare(CLONE_NEWUSER) == 0 && writeText("/proc/self/setgroups", "deny") &&
           writeText("/proc/self/uid_map", user + " " + user + " 1\n") &&
           writeText("/proc/self/gid_map", group + " " + group + " 1\n") && ::unshare(CLONE_NEWPID) == 0;
}

// Passes on how child ended as this process's own end.
[[noreturn]] void endAs(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

// The forked child of a HeldChild: sets its limits (and namespace), tells report, runs body.
[[noreturn]] void runChild(const std::function<int()>& body, const ChildLimits& limits, int report, int held,
                           int release)
{
    if (!setLimits(limits)) {
        (void)!::write(report, &kLimitsFailed, 1);
        ::_exit(127);
    }
    if (limits.ownPidNamespace) {
        pid_t first = -1;
        if (unsharePidNamespace())
            first = ::fork();
        if (first < 0) {
            char answer[1 + sizeof(int)] = {kNoNamespace};
            const int error = errno;
            std::memcpy(answer + 1, &error, sizeof error);
            (void)!::write(report, answer, sizeof answer);
            ::_exit(127);
        }
        if (first > 0) {
            // Only process 1 keeps the pipes: the test sees their ends when it ends.
            ::close(report);
            ::close(held);
            ::close(release);
            endAs(first);
        }
    }
    (void)!::write(report, &kLimitsSet, 1);
    ::close(report);
    sHeldFd = held;
    sReleaseFd = release;
    int answer = 126;
    try {
        answer = body();
    } catch (...) {
        // Nothing may unwind into the copy of the test runner.
    }
    std::fflush(nullptr);
    ::_exit(answer & 0xFF);
}

} // namespace

int endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child > 0)
        (void)::waitpid(child, nullptr, 0);
    return child;
}

ChildOutcome runInChild(const std::function<int()>& body, const ChildLimits& limits)
{
    return HeldChild(body, limits).release();
}

HeldChild::HeldChild(const std::function<int()>& body, const ChildLimits& limits)
{
    int report[2], held[2], release[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return;
    if (::pipe2(held, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    std::fflush(nullptr); // buffered output would otherwise be written by both processes
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(report[0]);
        ::close(held[0]);
        ::close(release[1]);
        for (const int end : testEndsOfHeldChildren())
            ::close(end);
        runChild(body, limits, report[1], held[1], release[0]);
    }
    ::close(report[1]);
    ::close(held[1]);
    ::close(release[0]);
    m_held = held[0];
    m_release = release[1];
    testEndsOfHeldChildren().push_back(m_held);
    testEndsOfHeldChildren().push_back(m_release);
    if (m_pid < 0) {
        ::close(report[0]);
        return;
    }
    char answer[1 + sizeof(int)] = {};
    std::size_t got = 0;
    while (got < sizeof answer) {
        const ssize_t n = ::read(report[0], answer + got, sizeof answer - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(report[0]);
    m_outcome.ran = got >= 1 && answer[0] == kLimitsSet;
    if (got == sizeof answer && answer[0] == kNoNamespace) {
        int error = 0;
        std::memcpy(&error, answer + 1, sizeof error);
        m_outcome.notRun = std::string("no PID namespace may be made here: ") + std::strerror(error);
    }
}

HeldChild::~HeldChild()
{
    (void)release();
}

bool HeldChild::waitUntilHeld()
{
    char byte = 0;
    ssize_t n;
    do {
        n = m_held >= 0 ? ::read(m_held, &byte, 1) : 0;
    } while (n < 0 && errno == EINTR);
    return n == 1;
}

ChildOutcome HeldChild::release()
{
    closeTestEnd(m_release);
    int status = 0;
    pid_t waited = -1;
    while (m_pid > 0 && (waited = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // Closed only now: a body that holds after all is never killed by a pipe nobody reads.
    closeTestEnd(m_held);
    if (waited < 0)
        return m_outcome;
    if (WIFEXITED(status)) {
        m_outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_outcome.signal = WTERMSIG(status);
    }
    return m_outcome;
}

void HeldChild::sHoldHere()
{
    if (sHeldFd < 0)
        return;
    (void)!::write(sHeldFd, "H", 1);
    ::close(sHeldFd);
    sHeldFd = -1;
    char byte;
    while (::read(sReleaseFd, &byte, 1) < 0 && errno == EINTR) {
    }
}

int HeldChild::sHeldSync(int fd)
{
    sHoldHere();
    return ::fsync(fd);
}

long long signalsUnblockedInAThreadOf(pid_t pid, const std::vector<int>& quitSignals)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    const std::vector<std::string> threads = entriesOf(tasks);
    if (threads.empty())
        return -1;
    long long unblocked = 0;
    for (const std::string& thread : threads) {
        const std::string status = readFile(tasks + "/" + thread + "/status");
        const std::size_t at = status.find("SigBlk:");
        if (at == std::string::npos)
            continue; // ended meanwhile
        const unsigned long long blocked = std::strtoull(status.c_str() + at + 7, nullptr, 16);
        for (const int signal : quitSignals)
            if ((blocked & (1ull << (signal - 1))) == 0)
                unblocked |= 1ll << signal;
    }
    return unblocked;
}

bool processRunning(pid_t pid, const std::string& name)
{
    if (pid <= 0)
        return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string stat = readFile(proc + "/stat");
    const std::size_t state = stat.rfind(") ");
    return readFile(proc + "/comm") == name + "\n" && state != std::string::npos && stat.compare(state + 2, 1, "Z") != 0;
}

} // namespace awTest

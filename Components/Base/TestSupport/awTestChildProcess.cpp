#include "awTestChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    ChildOutcome outcome;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return outcome;
    std::fflush(nullptr); // buffered output would otherwise be written by both processes
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return outcome;
    }
    if (child == 0) {
        ::close(fds[0]);
        const bool set = setLimits(limits);
        const char report = set ? kLimitsSet : kLimitsFailed;
        (void)!::write(fds[1], &report, 1);
        ::close(fds[1]);
        if (!set)
            ::_exit(127);
        int answer = 126;
        try {
            answer = body();
        } catch (...) {
            // Nothing may unwind into the copy of the test runner.
        }
        std::fflush(nullptr);
        ::_exit(answer & 0xFF);
    }
    ::close(fds[1]);
    char report = 0;
    ssize_t got;
    do {
        got = ::read(fds[0], &report, 1);
    } while (got < 0 && errno == EINTR);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return outcome;
    }
    outcome.ran = got == 1 && report == kLimitsSet;
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

} // namespace awTest

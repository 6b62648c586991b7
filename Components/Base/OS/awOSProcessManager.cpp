#include "awOSProcessManager.h"

#include "awOSProcessManagerImpl.h"
#include "awOSSystemErrorImpl.h"
#include "awUtilSplit.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace awOS {

ProcessManager::~ProcessManager() = default;

ProcessManager& ProcessManager::getInstance()
{
    static ProcessManager* const sTheOne = createProcessManager();   // lives as long as the process
    return *sTheOne;
}

namespace {

// What a child tells its parent through the pipe when it could not start the program. Children
// may only make async-signal-safe calls, so they send numbers and the parent writes the text.
// Eight bytes and one write: below PIPE_BUF, so it arrives whole or not at all.
struct ChildReport {
    enum Stage : std::int32_t { eNone, ePipe, eFork, eExec, eChdir, eRead };
    std::int32_t code;
    std::int32_t stage;
    std::int32_t errorNumber;
};

// Everything the child needs, made before fork: after fork only async-signal-safe calls are
// allowed (another thread may have held the allocator's lock when we forked).
struct ExecPlan {
    std::string path;
    std::vector<std::string> args;
    std::vector<char*> argv;      // into args, null-terminated
    char** envp = nullptr;
    int folderFd = -1;            // the working folder (O_PATH), or -1 to stay where we are
};

// What a child runs after fork: it reports a failure on the descriptor and never returns.
using ChildBody = void (*)(const ExecPlan& plan, int reportFd);

void sendReport(int fd, const ChildReport& report)
{
    ssize_t n;
    do {
        n = ::write(fd, &report, sizeof report);
    } while (n < 0 && errno == EINTR);
}

// Reads a whole report; 0 when the pipe closed without one, the byte count otherwise, -1 with
// errno on failure. Interrupted reads are repeated.
ssize_t receiveReport(int fd, ChildReport& report)
{
    char* p = reinterpret_cast<char*>(&report);
    size_t got = 0;
    while (got < sizeof report) {
        const ssize_t n = ::read(fd, p + got, sizeof report - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Waits for one child of ours. The status, or -1 with errno.
int reapChild(pid_t pid, int& status)
{
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

int forkErrorCode(int errorNumber)
{
    if (errorNumber == EAGAIN)
        return 5;
    if (errorNumber == ENOMEM)
        return 4;
    return 1;
}

// Runs in the child: never returns. Async-signal-safe calls only.
[[noreturn]] void execInChild(const ExecPlan& plan, int reportFd)
{
    // Threads of this program block SIGCHLD (and may block others); the new program inherits
    // the mask and must start with nothing blocked.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (plan.folderFd >= 0 && ::fchdir(plan.folderFd) != 0) {
        sendReport(reportFd, {7, ChildReport::eChdir, errno});
        ::_exit(127);
    }
    ::execve(plan.path.c_str(), plan.argv.data(), plan.envp);
    sendReport(reportFd, {6, ChildReport::eExec, errno});
    ::_exit(127);
}

// Runs in the child of a detached start: starts the program in a grandchild, passes on whether
// it started, and ends, so the program is left to the system to reap. Never returns.
[[noreturn]] void detachInChild(const ExecPlan& plan, int reportFd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        sendReport(reportFd, {1, ChildReport::ePipe, errno});
        ::_exit(127);
    }
    // _Fork, not fork: this process is a copy of a possibly threaded one, and fork's handlers
    // could wait for locks that nobody here will release.
    const pid_t grandchild = ::_Fork();
    if (grandchild < 0) {
        const int err = errno;
        sendReport(reportFd, {forkErrorCode(err), ChildReport::eFork, err});
        ::_exit(127);
    }
    if (grandchild == 0) {
        ::close(fds[0]);
        ::close(reportFd);
        execInChild(plan, fds[1]);
    }
    ::close(fds[1]);
    ChildReport report{0, ChildReport::eNone, 0};
    const ssize_t n = receiveReport(fds[0], report);
    if (n < 0) {
        sendReport(reportFd, {1, ChildReport::eRead, errno});
        ::_exit(127);
    }
    if (n == static_cast<ssize_t>(sizeof report) && report.code != 0) {
        int status;
        (void)reapChild(grandchild, status);   // it has ended; leave no zombie to the system
        sendReport(reportFd, report);
        ::_exit(127);
    }
    ::_exit(0);
}

// Forks, runs body in the child, and learns through a close-on-exec pipe whether the child
// reached a successful exec (the pipe closes without a report) or failed (a report arrives).
ChildReport forkAndReport(ChildBody body, const ExecPlan& plan, pid_t& pid)
{
    pid = -1;
    int fds[2];
    // Close-on-exec on both ends from the start: other threads may start programs meanwhile.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {1, ChildReport::ePipe, errno};
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return {forkErrorCode(err), ChildReport::eFork, err};
    }
    if (child == 0) {
        ::close(fds[0]);
        body(plan, fds[1]);
        ::_exit(127);   // body does not return
    }
    pid = child;
    ::close(fds[1]);
    ChildReport report{0, ChildReport::eNone, 0};
    const ssize_t n = receiveReport(fds[0], report);
    const int err = errno;
    ::close(fds[0]);
    if (n < 0)
        return {1, ChildReport::eRead, err};
    if (n == 0)
        return {0, ChildReport::eNone, 0};
    if (n != static_cast<ssize_t>(sizeof report))
        return {1, ChildReport::eRead, EIO};
    return report;
}

// "<prefix><reason>", at most 255 characters.
awUtil::Error prefixedError(int code, const char* prefix, int errorNumber)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s%s", prefix, systemMessageImpl(errorNumber));
    return awUtil::Error(code, "%s", text);
}

awUtil::Error chdirError(const Filename& folder, int errorNumber)
{
    return awUtil::Error(7, "Can't chdir() to %S.  Reason: %s", folder.path().asWChar(),
                         systemMessageImpl(errorNumber));
}

awUtil::Error reportError(const ChildReport& report, const Filename& folder)
{
    switch (report.stage) {
    case ChildReport::ePipe:
        return prefixedError(report.code, "Can't create pre-fork pipe: ", report.errorNumber);
    case ChildReport::eFork:
        return prefixedError(report.code, "fork() failed: ", report.errorNumber);
    case ChildReport::eExec:
        return prefixedError(report.code, "exec() failed: ", report.errorNumber);
    case ChildReport::eChdir:
        return chdirError(folder, report.errorNumber);
    case ChildReport::eRead:
        return prefixedError(report.code, "Cannot read from pipe: ", report.errorNumber);
    default:
        return prefixedError(report.code ? report.code : 1, "", report.errorNumber);
    }
}

// While a start waits for its child, SIGCHLD must not be ignored: the system would reap the
// child itself and waitpid could not report its status.
class ChildSignalGuard {
public:
    ChildSignalGuard()
    {
        if (::sigaction(SIGCHLD, nullptr, &m_previous) == 0 &&
            (m_previous.sa_handler == SIG_IGN || (m_previous.sa_flags & SA_NOCLDWAIT))) {
            struct sigaction plain {};
            plain.sa_handler = SIG_DFL;
            ::sigemptyset(&plain.sa_mask);
            m_changed = ::sigaction(SIGCHLD, &plain, nullptr) == 0;
        }
    }
    ~ChildSignalGuard()
    {
        if (m_changed)
            ::sigaction(SIGCHLD, &m_previous, nullptr);
    }
    ChildSignalGuard(const ChildSignalGuard&) = delete;
    ChildSignalGuard& operator=(const ChildSignalGuard&) = delete;

private:
    struct sigaction m_previous {};
    bool m_changed = false;
};

class ProcessManagerUnixImpl : public ProcessManagerImpl {
public:
    awUtil::Error startAsync(const aw::vector<awString::IString>& args, const Filename& folder) override;
    SyncResult startSync(const aw::vector<awString::IString>& args, const Filename& folder) override;
    awUtil::Error findExecutable(const aw::vector<awString::IString>& args, Filename& path) override;
    awUtil::Error startChild(const aw::vector<awString::IString>& args, const Filename& folder,
                             int& pid) override;

private:
    // Prepares the start and forks a child that runs body. On success pid is the child's id, for
    // the caller to reap; a child that reported a failure has ended and is reaped here. The
    // caller keeps a ChildSignalGuard for as long as it may reap.
    awUtil::Error launch(ChildBody body, const aw::vector<awString::IString>& args, const Filename& folder,
                         pid_t& pid);
    awUtil::Error prepare(const aw::vector<awString::IString>& args, const Filename& folder, ExecPlan& plan);
    awUtil::Error findExecutableFrom(const aw::vector<awString::IString>& args, int folderFd,
                                     Filename& path);
};

// Whether the program at path (relative to folderFd) can be run: an executable regular file.
// Folders pass the execute test too, but exec would only fail on them.
bool isExecutable(int folderFd, const char* path)
{
    struct stat info;
    return ::faccessat(folderFd, path, X_OK, 0) == 0 && ::fstatat(folderFd, path, &info, 0) == 0 &&
           S_ISREG(info.st_mode);
}

awUtil::Error ProcessManagerUnixImpl::findExecutableFrom(const aw::vector<awString::IString>& args,
                                                         int folderFd, Filename& path)
{
    if (args.empty())
        return awUtil::Error(2, "no executable specified");
    const awString::IString& program = args[0];
    const Filename programName(program);
    if (programName.dirname().length() == 0) {
        const char* searchPath = std::getenv("PATH");
        if (!searchPath || !*searchPath)
            return awUtil::Error(3, "PATH environment variable not set.");
        const aw::vector<awString::IString> folders =
            awUtil::split(awString::IString(searchPath, awString::eUTF8), L':', true);
        if (folders.empty())
            return awUtil::Error(3, "PATH environment variable is empty.");
        for (const awString::IString& entry : folders) {
            const Filename candidate(entry, program);
            if (isExecutable(folderFd, candidate.path().asUTF8())) {
                path = candidate;
                return awUtil::Error();
            }
        }
    } else if (isExecutable(folderFd, program.asUTF8())) {
        path = Filename(program);
        return awUtil::Error();
    }
    return awUtil::Error(3, "%S: program not found.", program.asWChar());
}

awUtil::Error ProcessManagerUnixImpl::findExecutable(const aw::vector<awString::IString>& args, Filename& path)
{
    return findExecutableFrom(args, AT_FDCWD, path);
}

// Every argument must reach the program as it is: one that is not valid Unicode would arrive
// empty, and the program would act on something the caller never asked for.
awUtil::Error checkArguments(const aw::vector<awString::IString>& args)
{
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(args.size()); ++i) {
        bool whole = false;
        (void)args[i].asUTF8(&whole);
        if (!whole)
            return awUtil::Error(8, "Argument %u is not valid Unicode text.", i);
    }
    return awUtil::Error();
}

awUtil::Error ProcessManagerUnixImpl::prepare(const aw::vector<awString::IString>& args,
                                              const Filename& folder, ExecPlan& plan)
{
    awUtil::Error checked = checkArguments(args);
    if (checked.failed())
        return checked;
    if (!folder.isEmpty()) {
        // The folder is opened here and entered by the child alone: changing the working folder
        // of the whole process would pull it from under every other thread. Relative program
        // names and PATH entries are then looked up from that folder, as the child will see them.
        plan.folderFd = ::open(folder.path().asUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (plan.folderFd < 0)
            return chdirError(folder, errno);
    }
    Filename program;
    awUtil::Error found = findExecutableFrom(args, plan.folderFd >= 0 ? plan.folderFd : AT_FDCWD, program);
    if (found.failed())
        return found;
    plan.path = program.path().asUTF8();
    plan.args.reserve(static_cast<size_t>(args.size()));
    for (const awString::IString& arg : args)
        plan.args.emplace_back(arg.asUTF8());
    for (std::string& arg : plan.args)
        plan.argv.push_back(arg.data());
    plan.argv.push_back(nullptr);
    plan.envp = environ;
    return awUtil::Error();
}

// Owns the folder descriptor of a plan for the length of one start.
struct PlanCloser {
    ExecPlan& plan;
    ~PlanCloser()
    {
        if (plan.folderFd >= 0)
            ::close(plan.folderFd);
    }
};

awUtil::Error ProcessManagerUnixImpl::launch(ChildBody body, const aw::vector<awString::IString>& args,
                                             const Filename& folder, pid_t& pid)
{
    pid = -1;
    ExecPlan plan;
    PlanCloser closer{plan};
    awUtil::Error prepared = prepare(args, folder, plan);
    if (prepared.failed())
        return prepared;
    pid_t child;
    const ChildReport report = forkAndReport(body, plan, child);
    if (report.code != 0) {
        if (child > 0) {
            int status;
            (void)reapChild(child, status);   // it has reported and ended
        }
        return reportError(report, folder);
    }
    pid = child;
    return awUtil::Error();
}

ProcessManager::SyncResult ProcessManagerUnixImpl::startSync(const aw::vector<awString::IString>& args,
                                                             const Filename& folder)
{
    SyncResult result;
    ChildSignalGuard guard;
    pid_t pid;
    result.error = launch(&execInChild, args, folder, pid);
    if (result.error.failed())
        return result;
    int status = 0;
    if (reapChild(pid, status) != 0) {
        result.error = prefixedError(1, "waitpid() failed: ", errno);
        return result;
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

awUtil::Error ProcessManagerUnixImpl::startAsync(const aw::vector<awString::IString>& args, const Filename& folder)
{
    ChildSignalGuard guard;
    pid_t pid;
    awUtil::Error started = launch(&detachInChild, args, folder, pid);
    if (started.ok()) {
        // The middle process ends as soon as the program runs; the program is not our child.
        int status;
        (void)reapChild(pid, status);
    }
    return started;
}

awUtil::Error ProcessManagerUnixImpl::startChild(const aw::vector<awString::IString>& args,
                                                 const Filename& folder, int& pid)
{
    ChildSignalGuard guard;
    pid_t child;
    awUtil::Error started = launch(&execInChild, args, folder, child);
    if (started.ok())
        pid = child;
    return started;
}

} // namespace

ProcessManager* createProcessManager()
{
    return new ProcessManagerUnixImpl;
}

} // namespace awOS

#pragma once
// Runs part of a test in a forked child process under limits the test process itself must not
// take on. Tests run as root in CI, where file modes refuse nothing: a write that must fail runs
// under a file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored, so the write answers EFBIG instead
// of killing the child), and a test of permissions runs as an unprivileged user.
//
// The body runs in the child and its answer becomes the child's exit status; GoogleTest
// assertions inside it reach nobody, so the body checks with plain code and answers a number
// (0 for success). The child ends with _exit: no destructors or exit handlers of the copied
// process run twice. runInChild blocks until the child has ended; a HeldChild runs alongside the
// test, as another instance of the program would, and may stop where its body chooses until the
// test lets it go on.
//
// A child may run as process 1 of a PID namespace of its own (in a user namespace of its own too
// where the test may not make one otherwise), from where no process outside can be seen: how
// another instance in a sandbox or a container sees this one.

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace awTest {

struct ChildLimits {
    std::int64_t fileSizeLimit = -1; // bytes a file may grow to; -1 for no limit
    bool unprivileged = false;       // when root: run as user and group 65534 ("nobody")
    bool ownPidNamespace = false;    // run as process 1 of a PID namespace of its own
};

struct ChildOutcome {
    bool ran = false;  // the child started and set its limits; false when fork or a limit failed
    int exitCode = -1; // the body's answer (its low 8 bits); -1 when a signal ended the child
    int signal = 0;    // the signal that ended the child, or 0
    std::string notRun; // when the child could not be made as asked on this system: why (a test skips)
};

ChildOutcome runInChild(const std::function<int()>& body, const ChildLimits& limits = {});

// A child process running body alongside the test. Its body may call sHoldHere (or flush through
// sHeldSync) to stop once, there, until the test calls release(). Destroying it releases and reaps
// the child.
class HeldChild {
public:
    explicit HeldChild(const std::function<int()>& body, const ChildLimits& limits = {});
    ~HeldChild();
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    // Why the child could not be made as asked, as ChildOutcome::notRun; empty once it runs.
    const std::string& notRun() const { return m_outcome.notRun; }
    // Waits until the body is held; false when it ended (or never started) first.
    bool waitUntilHeld();
    // Lets the body go on and waits for the child's end.
    ChildOutcome release();

    // In the child: tells the test it is here and waits until release(); only the first call
    // holds, and outside a HeldChild nothing does.
    static void sHoldHere();
    // sHoldHere, then fsync(fd): a flush to the disk that lasts until the test lets it end (for
    // awOS::Storage::sSetSyncFunction).
    static int sHeldSync(int fd);

private:
    pid_t m_pid = -1;
    int m_held = -1;    // read end: a byte once the body is held
    int m_release = -1; // write end: closed to let it go on
    ChildOutcome m_outcome;
};

// The id of a process that has ended (and been reaped), so that no process has it now: what a
// killed run's id looks like to whoever finds what it left.
int endedProcessId();

// The signals among quitSignals that some thread of process pid does not block (a bit each, by
// number: 1 << signal); -1 when its threads cannot be read.
long long signalsUnblockedInAThreadOf(pid_t pid, const std::vector<int>& quitSignals);

// Whether process pid runs the command named name (as /proc shows it, "openbox") and has not ended
// (a zombie has). A test that started a process in the background checks this before it signals
// the pid, which may name another process once the first has ended and been reaped.
bool processRunning(pid_t pid, const std::string& name);

} // namespace awTest

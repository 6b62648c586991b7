#pragma once
// Runs part of a test in a forked child process under limits the test process itself must not
// take on. Tests run as root in CI, where file modes refuse nothing: a write that must fail runs
// under a file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored, so the write answers EFBIG instead
// of killing the child), and a test of permissions runs as an unprivileged user.
//
// The body runs in the child and its answer becomes the child's exit status; GoogleTest
// assertions inside it reach nobody, so the body checks with plain code and answers a number
// (0 for success). The child ends with _exit: no destructors or exit handlers of the copied
// process run twice. Blocks until the child has ended.

#include <cstdint>
#include <functional>

namespace awTest {

struct ChildLimits {
    std::int64_t fileSizeLimit = -1; // bytes a file may grow to; -1 for no limit
    bool unprivileged = false;       // when root: run as user and group 65534 ("nobody")
};

struct ChildOutcome {
    bool ran = false;  // the child started and set its limits; false when fork or a limit failed
    int exitCode = -1; // the body's answer (its low 8 bits); -1 when a signal ended the child
    int signal = 0;    // the signal that ended the child, or 0
};

ChildOutcome runInChild(const std::function<int()>& body, const ChildLimits& limits = {});

// The id of a process that has ended (and been reaped), so that no process has it now: what a
// killed run's id looks like to whoever finds what it left.
int endedProcessId();

} // namespace awTest

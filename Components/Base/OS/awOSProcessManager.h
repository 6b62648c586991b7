#ifndef AW_OS_PROCESSMANAGER_H
#define AW_OS_PROCESSMANAGER_H

#include "awOSFilename.h"
#include "awStringIString.h"
#include "awUtilError.h"
#include "awVector.h"

namespace awOS {

// Starts other programs as child processes. args[0] names the program: a name without a folder
// is looked up along PATH, a name with one is taken as it is; the whole list (args[0] included)
// becomes the program's argument vector, and it inherits the environment. A non-empty folder is
// the program's working folder; the caller's working folder is never changed. Starting is a
// blocking call; it waits for its own child with waitpid and so works whichever thread has
// SIGCHLD blocked or unblocked. The codes are this component's own:
//
//   1 "Can't create pre-fork pipe: ", "Cannot read from pipe: ", "fork() failed: ",
//     "waitpid() failed: ", each followed by the system's reason
//   2 "no executable specified" (args is empty)
//   3 "PATH environment variable not set.", "PATH environment variable is empty.",
//     "<program>: program not found."
//   4 / 5 "fork() failed: " and the reason, for lack of memory / the process limit
//   6 "exec() failed: " and the reason (the program was found but could not be run)
//   7 "Can't chdir() to <folder>.  Reason: <reason>"
//   8 "Argument <n> is not valid Unicode text." (counting from 0, the program): nothing is
//     started
class ProcessManager {
public:
    struct SyncResult {
        int exitStatus = 0;     // 0 to 255; -1 when a signal ended the program; 0 when it did not start
        awUtil::Error error;
    };

    virtual ~ProcessManager();

    // The one process manager, made on the first call.
    static ProcessManager& getInstance();

    // Starts the program so that it runs on its own: it is not a child of this process, so
    // nothing is left to reap. Returns once the program runs or has failed to start.
    [[nodiscard]] virtual awUtil::Error startAsync(const aw::vector<awString::IString>& args,
                                                   const Filename& folder) = 0;
    // Starts the program and waits for it to end.
    [[nodiscard]] virtual SyncResult startSync(const aw::vector<awString::IString>& args,
                                               const Filename& folder) = 0;
};

// Makes a new process manager for this platform; the caller owns it. getInstance() uses it once.
ProcessManager* createProcessManager();

} // namespace awOS

#endif

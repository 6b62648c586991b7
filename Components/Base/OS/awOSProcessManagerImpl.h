#ifndef AW_OS_PROCESSMANAGERIMPL_H
#define AW_OS_PROCESSMANAGERIMPL_H

#include "awOSProcessManager.h"

namespace awOS {

// The lower-level operations under the two start calls. Codes as for ProcessManager.
class ProcessManagerImpl : public ProcessManager {
public:
    // The program to run for args[0], relative to the caller's working folder. 2 or 3.
    [[nodiscard]] virtual awUtil::Error findExecutable(const aw::vector<awString::IString>& args,
                                                       Filename& path) = 0;
    // Starts the program without waiting; pid receives the child's id, which the caller must
    // reap with waitpid.
    [[nodiscard]] virtual awUtil::Error startChild(const aw::vector<awString::IString>& args,
                                                   const Filename& folder, int& pid) = 0;
};

} // namespace awOS

#endif

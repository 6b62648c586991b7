// The crash child of the error-report tests: hvq_crash_child MODE BIN_FOLDER DATA_FOLDER sets the
// client up as the application does (the sender looked for in BIN_FOLDER, the counter file in
// DATA_FOLDER; QVX_TURN_OFF_HVQ read as the application reads it) and then, by MODE:
//   clean          closes normally (status 0)
//   segv-thread    faults on a second thread, the wrapped calls armed just before
//   fault-cleanup  faults on the main thread, and again inside the clean-up function
//   stack-overflow recurses on the main thread until the stack is gone
//   stack-overflow-thread  the same on a thread the application starts (awThread::Thread)
// The clean-up function ends the process with 255, as the application's does.

#include "HVQCrashChildWraps.h"
#include "awHVQHVQClient.h"
#include "HVQTestInfo.h"
#include "awThreadThread.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

__attribute__((no_sanitize("address", "undefined"), noinline)) void fault()
{
    *reinterpret_cast<volatile int*>(std::uintptr_t{8}) = 1;
}

bool s_faultInCleanup = false;

[[noreturn]] void endAfterReport()
{
    if (s_faultInCleanup)
        fault();
    ::_exit(255);
}

__attribute__((no_sanitize("address", "undefined"), noinline)) int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) // never: keeps the recursion from being seen as endless
        return 0;
    return recurse(depth + 1) + frame[0];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string mode = argv[1];
    static HVQTestInfo info(argv[2], argv[3]);
    awHVQ::HVQClient* client = awHVQ::HVQClient::getHVQClient();
    client->initialize(&info, &endAfterReport);

    if (mode == "clean") {
        client->finalize();
        return 0;
    }
    if (mode == "segv-thread") {
        std::thread worker([] {
            armForbiddenCalls();
            fault();
        });
        worker.join();
        return 3;
    }
    if (mode == "fault-cleanup") {
        s_faultInCleanup = true;
        fault();
        return 3;
    }
    if (mode == "stack-overflow")
        return recurse(0);
    if (mode == "stack-overflow-thread") {
        awThread::Thread worker([](void*) { (void)recurse(0); }, nullptr);
        if (worker.start().code() != 0)
            return 4;
        (void)worker.wait();
        return 3;
    }
    return 2;
}

/*
 * Looks up service addresses, decodes replies and keeps the main thread's idle tasks turning while
 * a worker runs, with one process-wide flag for running headless.
 */
#include "TpOnline.h"

#include "TpWeb.h"
#include "awUtilIdleTasks.h"
#include "awThreadSignalStack.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<bool> s_onlineHeadless{false};
} // namespace

namespace TpOnline {

awString::IString address(const wchar_t* key)
{
    TpWeb::makeMeTheOne();
    return TpWeb::_theOne ? TpWeb::_theOne->linkedUrl(awString::IString(key)) : awString::IString();
}

awString::IString fromUTF8(const awString::CString& reply)
{
    bool ok = true;
    awString::IString text(reply, awString::eUTF8, &ok);
    return ok ? text : awString::IString();
}

void runOnWorker(const std::function<void()>& work)
{
    // The worker uses locals of this call by reference, so the join below must come before the
    // return. The second look at done skips the last sleep when the work has just ended.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        (void)awThread::SignalStack::sEnterThread();
        work();
        done.store(true);
    });
    while (!done.load()) {
        awUtil::getIdleTasks().runOne();
        if (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
}

void setHeadless(bool headless) { s_onlineHeadless = headless; }
bool isHeadless() { return s_onlineHeadless.load(); }

} // namespace TpOnline

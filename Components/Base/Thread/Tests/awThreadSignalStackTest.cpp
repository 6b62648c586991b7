#include "awThreadSignalStack.h"
#include "awThreadThread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

// The calling thread's alternate stack: its size, 0 when it has none.
std::size_t alternateStackSize()
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE))
        return 0;
    return current.ss_size;
}

} // namespace

// Off until switched on; then every thread the application starts has a stack of the size asked
// for, also where a sanitizer gave it a smaller one, and a thread made outside (std::thread
// without the call) has only what it was given.
TEST(awThreadSignalStack, ThreadsStartedAfterEnableHaveOne)
{
    std::thread([] { EXPECT_FALSE(awThread::SignalStack::sEnterThread()); }).join();
    static constexpr std::size_t kBytes = 512 * 1024;
    awThread::SignalStack::sEnable(kBytes);
    EXPECT_EQ(awThread::SignalStack::sBytes(), kBytes);
    std::size_t seen = 0;
    awThread::Thread worker(
        [](void* out) { *static_cast<std::size_t*>(out) = alternateStackSize(); }, &seen);
    ASSERT_EQ(worker.start().code(), 0);
    ASSERT_EQ(worker.wait().code(), 0);
    EXPECT_GE(seen, kBytes);
    std::thread([] {
        EXPECT_LT(alternateStackSize(), kBytes);
        EXPECT_TRUE(awThread::SignalStack::sEnterThread());
        EXPECT_GE(alternateStackSize(), kBytes);
        EXPECT_TRUE(awThread::SignalStack::sEnterThread()) << "a second call keeps the first stack";
    }).join();
    awThread::SignalStack::sEnable(0);
}

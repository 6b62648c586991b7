#pragma once
// Shared by the memory manager's tests. Test-only.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The manager is process-wide and never stops, and starting it installs the container library's
// allocation hooks for the whole process. So every test that starts it does so in a new process
// image (gtest's re-executing death-test mode): its tables start from nothing there, and the
// other tests of this executable keep the process they expect. The child collects its own
// assertion failures, prints them to standard error (which the parent shows) and reports them
// through its exit status.
template <class Body>
void mgrTestInFreshProcess(Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                body();
            }
            for (int k = 0; k < failures.size(); ++k) {
                ::testing::TestPartResult const& r = failures.GetTestPartResult(k);
                std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?",
                             r.line_number(), r.summary());
            }
            std::fflush(stdout);
            std::exit(failures.size() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

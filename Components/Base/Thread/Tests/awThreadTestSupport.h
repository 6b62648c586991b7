#pragma once

#include "awThreadCondition.h"
#include "awThreadMutexOp.h"

#include <cstdio>
#include <cstdlib>

namespace threadTest {

// A one-way gate between threads: waitOpen() blocks until some thread calls open(), and returns
// at once from then on.
class Latch {
public:
    void open()
    {
        awThread::MutexOp op(m_condition.getMutex(), true);
        op.lock();
        m_open = true;
        m_condition.broadcast();
    }
    void waitOpen()
    {
        awThread::MutexOp op(m_condition.getMutex(), true);
        op.lock();
        while (!m_open)
            m_condition.wait();
    }

private:
    awThread::Condition m_condition;
    bool m_open = false;
};

// Checks of a test body that runs in a child process (a death test), where gtest's assertions
// cannot report: each failure goes to standard error, and exit() ends the child with 0 and the
// line "all checks held" only when every check held.
class ChildChecks {
public:
    void expect(bool holds, char const* what)
    {
        if (!holds) {
            std::fprintf(stderr, "check failed: %s\n", what);
            ++m_failures;
        }
    }
    [[noreturn]] void exit()
    {
        if (m_failures == 0)
            std::fputs("all checks held\n", stderr);
        std::fflush(stderr);
        std::exit(m_failures == 0 ? 0 : 1);
    }

private:
    int m_failures = 0;
};

}  // namespace threadTest

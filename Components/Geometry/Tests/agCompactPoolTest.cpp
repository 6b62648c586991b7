// The evaluator pools. This file counts every operator new of the test program (plain, array,
// nothrow), so that an evaluation's allocations can be asserted; the counting forwards to malloc.

#include "agCompactFixture.h"

#include "agTestStream.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed order is enough, since nothing but the number itself is read. The rest of the program
// allocates too, so tests compare it before and after a stretch of code.
std::atomic<long> sCompactPoolNews{0};

void* compactPoolTestNew(std::size_t size)
{
    sCompactPoolNews.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, so a request for 0 bytes asks for 1 and null can only mean
    // failure.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Out of line, so the compiler does not see free() meet a pointer from the replaced operator new.
__attribute__((noinline)) void compactPoolTestRelease(void* p) { std::free(p); }
} // namespace

void* operator new(std::size_t size) { return compactPoolTestNew(size); }
void* operator new[](std::size_t size) { return compactPoolTestNew(size); }
// The nothrow forms report failure by returning null, so they cannot go through the throwing
// helper. They still use malloc, because every operator delete here ends in free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    sCompactPoolNews.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    sCompactPoolNews.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { compactPoolTestRelease(p); }
void operator delete[](void* p) noexcept { compactPoolTestRelease(p); }
void operator delete(void* p, std::size_t) noexcept { compactPoolTestRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { compactPoolTestRelease(p); }

using namespace awAG;

namespace {

class agCompactPoolTest : public agCompactFixture {};

TEST_F(agCompactPoolTest, WarmPoolsEvaluateWithoutAllocating)
{
    ag_surface* bicubic = keep(agTestWavyBicubic(10));
    const double P[] = {0, 0, 1, 1, 1, 2, 1, 3, 3, 1, 2, 4, 2, 2, 1, 4, 0, 1, 2, 5, 1, 3, 1, 6};
    int error = 0;
    ag_spline* cubic = keep(ag_bs_array(3, 3, nullptr, 4, P, 3, 1, &error));
    agCompactSurface surface(bicubic);
    agCompactSpline spline(cubic);
    // Order 3 in two parameters needs 1 + 2 + 3 + 4 = 10 rows.
    double v[10][4];
    double* r[10];
    for (int k = 0; k < 10; ++k)
        r[k] = v[k];
    // Held by the test throughout, to cover the overload that works in the caller's context.
    agCompactSurfaceEval* mine = getSurfaceEvalCtx(3, 3, 3, 3);
    // Warm-up: every n used below once.
    for (int n = 0; n <= 3; ++n) {
        surface.eval_n(0.5, 0.5, true, true, r, n);
        surface.eval_n(mine, 0.5, 0.5, true, true, r, n);
        spline.eval_n(0.5, true, r, n);
    }
    // Set up after the warm-up, so that only the measured loop is held against it.
    agTestCountingAllocator hooks;
    const long before = sCompactPoolNews.load();
    for (int k = 0; k < 1000; ++k) {
        // Runs from 0 to 9.6903, and 0.3 * t to about 2.9, so the loop keeps moving to other
        // spans.
        const double t = 0.0097 * k;
        const int n = k % 4;
        surface.eval_n(t, 10.0 - t, k & 1, true, r, n);
        surface.eval_n(mine, t, t, true, false, r, n);
        spline.eval_n(0.3 * t, (k & 2) != 0, r, n);
    }
    // Two counters are needed: this one sees operator new, the next the kernel's own allocation
    // hooks.
    EXPECT_EQ(sCompactPoolNews.load() - before, 0);
    EXPECT_EQ(agTestCountingAllocator::allocations(), 0);
    returnSurfaceEvalCtx(mine);
}

TEST_F(agCompactPoolTest, ReturnedContextsAreReusedInOrder)
{
    agCompactSplineEval* a = getSplineEvalCtx(3, 3, 3);
    agCompactSplineEval* b = getSplineEvalCtx(3, 3, 3);
    returnSplineEvalCtx(a);
    returnSplineEvalCtx(b);
    // Other tests may have left contexts in the pool, so sizes are compared only relative to this
    // one.
    const int pooled = splineEvalPoolSize();
    const long before = sCompactPoolNews.load();
    agCompactSplineEval* first = getSplineEvalCtx(3, 3, 3);
    // Asks for 2 where a was made with 3: a larger pooled context serves a smaller request without
    // allocating.
    agCompactSplineEval* second = getSplineEvalCtx(2, 3, 3);
    // The last one returned is the first one handed out.
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, a);
    EXPECT_EQ(sCompactPoolNews.load() - before, 0);
    EXPECT_EQ(splineEvalPoolSize(), pooled - 2);
    returnSplineEvalCtx(first);
    returnSplineEvalCtx(second);
    returnSplineEvalCtx(nullptr);
    EXPECT_EQ(splineEvalPoolSize(), pooled);
}

TEST_F(agCompactPoolTest, WithoutALockHookContextsAreNotPooled)
{
    // Empty both pools first (contexts taken and destroyed).
    std::vector<agCompactSurfaceEval*> surfaces;
    // The contexts are collected rather than returned, since returning them now would refill the
    // pool.
    while (surfaceEvalPoolSize() > 0)
        surfaces.push_back(getSurfaceEvalCtx(1, 1, 3, 3));
    std::vector<agCompactSplineEval*> splines;
    while (splineEvalPoolSize() > 0)
        splines.push_back(getSplineEvalCtx(1, 3, 3));
    // Saved for the end of the test. An ASSERT before the restore would leave early and let later
    // tests run without the hooks.
    void (*lock)() = ag_lock;
    void (*unlock)() = ag_unlock;
    ag_lock = nullptr;
    ag_unlock = nullptr;
    for (agCompactSurfaceEval* c : surfaces)
        returnSurfaceEvalCtx(c); // destroyed
    for (agCompactSplineEval* c : splines)
        returnSplineEvalCtx(c);
    ag_surface* s = keep(agTestWavyBicubic(2));
    agCompactSurface compact(s);
    double p[3];
    double* r[1] = {p};
    compact.eval_n(0.5, 0.5, true, true, r, 0);
    const long before = sCompactPoolNews.load();
    // The pool is empty, so this get has to allocate, and the return destroys the context instead
    // of keeping it.
    returnSurfaceEvalCtx(getSurfaceEvalCtx(2, 2, 3, 3));
    EXPECT_GT(sCompactPoolNews.load() - before, 0); // made anew: the counting sees it
    EXPECT_EQ(surfaceEvalPoolSize(), 0);
    EXPECT_EQ(splineEvalPoolSize(), 0);
    ag_lock = lock;
    ag_unlock = unlock;
}

} // namespace

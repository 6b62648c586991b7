// The written-out dot product and normalisation at n = 2, 3, 4 against a plain loop.

#include "agKernel.h"
#include "agVector.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Serves as the plain-loop baseline for both comparisons: directly for the dot product, and as the
// squared length for the normalisation. Each library call and its loop counterpart run on the same
// numbers and sizes, so their times can be compared directly.
double loopDot(const double* a, const double* b, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

void BM_VDot(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double a[4] = {1.5, -2.25, 3.0, 0.5}, b[4] = {0.75, 1.25, -0.5, 2.0};
    for (auto _ : state) {
        // Makes the compiler treat the array as changed, so the product is not folded into a
        // constant.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(ag_v_dot(a, b, n));
    }
}
BENCHMARK(BM_VDot)->DenseRange(2, 4);

void BM_VDotLoop(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double a[4] = {1.5, -2.25, 3.0, 0.5}, b[4] = {0.75, 1.25, -0.5, 2.0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(loopDot(a, b, n));
    }
}
BENCHMARK(BM_VDotLoop)->DenseRange(2, 4);

void BM_VNorm(benchmark::State& state)
{
    ag_init();
    const int n = static_cast<int>(state.range(0));
    double a[4];
    for (auto _ : state) {
        // Normalising works in place, so the vector is refilled each time; otherwise later passes
        // would measure a vector already of unit length.
        a[0] = 1.5, a[1] = -2.25, a[2] = 3.0, a[3] = 0.5;
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(ag_V_norm(a, n));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VNorm)->DenseRange(2, 4);

void BM_VNormLoop(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double a[4];
    for (auto _ : state) {
        a[0] = 1.5, a[1] = -2.25, a[2] = 3.0, a[3] = 0.5;
        benchmark::DoNotOptimize(a);
        // For n = 2 this is sqrt(2.25 + 5.0625), about 2.704; the fixed input is never zero, so
        // the division is defined.
        const double length = std::sqrt(loopDot(a, a, n));
        for (int i = 0; i < n; ++i)
            a[i] /= length;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VNormLoop)->DenseRange(2, 4);

} // namespace

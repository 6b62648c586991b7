// Points per second of the compact forms' evaluation beside the kernel's own, on the workloads of
// agSurfaceBench.cpp and agSplineEvalBench.cpp: a clamped bicubic of 10 x 10 spans (64 x 64
// parameter pairs in rows and shuffled; 0 to 2 derivatives) through agCompactSurface::eval_n with
// a pooled context and with the caller's, and through ag_eval2_n; a clamped 3-D cubic of 50 spans
// (4096 parameters) through agCompactSpline::eval_n and through ag_find_cnode + ag_eval_span_n.
// Every benchmark reports its allocations per evaluation: operator new (awBench, counting when
// configured with -DVQ_ROUTE_GLOBAL_NEW=OFF) and the kernel's allocation hook.
// bench/sisl/ (built apart) runs both workloads through SISL's s1421 and s1221.

#include "agCompact.h"
#include "agGeneric.h"
#include "agSplineEval.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestSurfaces.h"

#include <awBenchAllocations.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kCompactSurfaceSpans = 10;
constexpr int kCompactGrid = 64;
constexpr int kCompactCurveSpans = 50;
constexpr int kCompactCurveParameters = 4096;

std::vector<double> compactSurfaceParameters(bool shuffled)
{
    std::vector<double> uv;
    for (int j = 0; j < kCompactGrid; ++j)
        for (int i = 0; i < kCompactGrid; ++i) {
            uv.push_back(kCompactSurfaceSpans * (i + 0.5) / kCompactGrid);
            uv.push_back(kCompactSurfaceSpans * (j + 0.5) / kCompactGrid);
        }
    if (!shuffled)
        return uv;
    std::vector<int> order(kCompactGrid * kCompactGrid);
    for (int k = 0; k < kCompactGrid * kCompactGrid; ++k)
        order[k] = k;
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    std::vector<double> out;
    for (int k : order) {
        out.push_back(uv[2 * k]);
        out.push_back(uv[2 * k + 1]);
    }
    return out;
}

std::vector<double> compactCurveParameters(bool shuffled)
{
    std::vector<double> t(kCompactCurveParameters);
    for (int i = 0; i < kCompactCurveParameters; ++i)
        t[i] = kCompactCurveSpans * (i + 0.5) / kCompactCurveParameters;
    if (shuffled)
        std::shuffle(t.begin(), t.end(), std::mt19937(12345));
    return t;
}

// Allocation counters over the timed loop, per evaluation.
class compactBenchAllocations {
public:
    explicit compactBenchAllocations(benchmark::State& state) : m_state(state) {}
    void start()
    {
        m_news = awBench::allocationCount();
        m_hooks = agTestCountingAllocator::allocations();
    }
    void report(long evaluations)
    {
        const double n = static_cast<double>(std::max(evaluations, 1L));
        if (awBench::kCountsAllocations)
            m_state.counters["new/eval"] = static_cast<double>(awBench::allocationCount() - m_news) / n;
        m_state.counters["hooks/eval"] = static_cast<double>(agTestCountingAllocator::allocations() - m_hooks) / n;
    }

private:
    benchmark::State& m_state;
    agTestCountingAllocator m_counting;
    long m_news = 0;
    int m_hooks = 0;
};

// Args: n, context (0 pooled, 1 the caller's, 2 the kernel's ag_eval2_n), shuffled.
void BM_CompactSurfaceEval(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* srf = agTestWavyBicubic(kCompactSurfaceSpans);
    if (!srf) {
        state.SkipWithError("no surface");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const std::vector<double> uv = compactSurfaceParameters(state.range(2) != 0);
    awAG::agCompactSurface compact(srf);
    awAG::agCompactSurfaceEval* mine = awAG::getSurfaceEvalCtx(3, 3, 3, 3);
    auto* ob = reinterpret_cast<ag_ob*>(srf);
    double v[6][3];
    double* result[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    // The answers agree before timing; this also warms the pool.
    double w[6][3];
    double* check[6] = {w[0], w[1], w[2], w[3], w[4], w[5]};
    compact.eval_n(3.3, 4.7, true, true, result, n);
    compact.eval_n(mine, 3.3, 4.7, true, true, result, n);
    if (ag_eval2_n(3.3, 4.7, ob, 1, n, check) < 0 || std::fabs(v[0][2] - w[0][2]) > 1e-12) {
        state.SkipWithError("compact and kernel differ");
        awAG::returnSurfaceEvalCtx(mine);
        ag_db_srf(&srf);
        return;
    }
    compactBenchAllocations allocations(state);
    allocations.start();
    for (auto _ : state) {
        if (mode == 0)
            for (std::size_t k = 0; k < uv.size(); k += 2)
                compact.eval_n(uv[k], uv[k + 1], true, true, result, n);
        else if (mode == 1)
            for (std::size_t k = 0; k < uv.size(); k += 2)
                compact.eval_n(mine, uv[k], uv[k + 1], true, true, result, n);
        else
            for (std::size_t k = 0; k < uv.size(); k += 2)
                benchmark::DoNotOptimize(ag_eval2_n(uv[k], uv[k + 1], ob, 1, n, result));
        benchmark::ClobberMemory();
    }
    allocations.report(static_cast<long>(state.iterations()) * kCompactGrid * kCompactGrid);
    state.SetItemsProcessed(state.iterations() * kCompactGrid * kCompactGrid);
    awAG::returnSurfaceEvalCtx(mine);
    ag_db_srf(&srf);
}
BENCHMARK(BM_CompactSurfaceEval)
    ->ArgNames({"n", "context", "shuffled"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}, {0, 1}});

// Args: n, evaluator (0 compact pooled, 1 the kernel's span evaluator), shuffled.
void BM_CompactSplineEval(benchmark::State& state)
{
    agTestRegisterClasses();
    std::vector<double> P;
    for (int i = 0; i < kCompactCurveSpans + 3; ++i)
        P.insert(P.end(), {static_cast<double>(i), std::sin(0.7 * i), std::cos(0.3 * i)});
    int error = 0;
    ag_spline* bs = ag_bs_array(3, kCompactCurveSpans, nullptr, 0, P.data(), 3, 0, &error);
    if (!bs) {
        state.SkipWithError("no spline");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const bool kernel = state.range(1) != 0;
    const std::vector<double> t = compactCurveParameters(state.range(2) != 0);
    awAG::agCompactSpline compact(bs);
    double v[3][3];
    double* result[3] = {v[0], v[1], v[2]};
    compact.eval_n(1.0, true, result, n);
    compactBenchAllocations allocations(state);
    allocations.start();
    for (auto _ : state) {
        if (kernel)
            for (double ti : t) {
                ag_find_cnode(ti, bs);
                benchmark::DoNotOptimize(ag_eval_span_n(ti, n, bs, result));
            }
        else
            for (double ti : t)
                compact.eval_n(ti, true, result, n);
        benchmark::ClobberMemory();
    }
    allocations.report(static_cast<long>(state.iterations()) * kCompactCurveParameters);
    state.SetItemsProcessed(state.iterations() * kCompactCurveParameters);
    ag_db_bs(&bs);
}
BENCHMARK(BM_CompactSplineEval)->ArgNames({"n", "kernel", "shuffled"})->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}});

} // namespace

// Points per second of ag_eval_srf (0 to 2 derivatives) and ag_eval_srf_1_n on a bicubic of
// 10 x 10 spans, polynomial and rational, parameters row by row (the cursor moves at most one
// patch) and shuffled. bench/sisl/ (built apart) runs the plain surface workload through s1421.

#include "agSurfaceAlgebra.h"
#include "agTestClasses.h"
#include "agTestSurfaces.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Times surface evaluation by building one surface and one list of 4096 parameter pairs outside
// the timed loop, then walking the whole list in each iteration. Both benchmarks share the list
// and surface builders, so their figures differ only by evaluator and arguments. The derivative
// benchmark also tests one corner point before timing starts, and every path that got a surface
// frees it.
constexpr int kAlgebraSpans = 10;
constexpr int kAlgebraGrid = 64;

std::vector<double> algebraParameters(bool shuffled)
{
    std::vector<double> uv;
    for (int j = 0; j < kAlgebraGrid; ++j)
        for (int i = 0; i < kAlgebraGrid; ++i) {
            // Samples sit at cell midpoints, from 10 * 0.5 / 64 = 0.078125 to 9.921875, so none
            // lands on a whole number or on the ends of the range.
            uv.push_back(kAlgebraSpans * (i + 0.5) / kAlgebraGrid);
            uv.push_back(kAlgebraSpans * (j + 0.5) / kAlgebraGrid);
        }
    if (!shuffled)
        return uv;
    std::vector<int> order(kAlgebraGrid * kAlgebraGrid);
    for (int k = 0; k < kAlgebraGrid * kAlgebraGrid; ++k)
        order[k] = k;
    // Pair indices are shuffled rather than the values, which keeps each u with its v; the fixed
    // seed repeats the same order in each run.
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    std::vector<double> out;
    for (int k : order) {
        out.push_back(uv[2 * k]);
        out.push_back(uv[2 * k + 1]);
    }
    return out;
}

// The wavy bicubic, made rational (weights varying over the net) when asked.
ag_surface* algebraSurface(bool rational)
{
    ag_surface* srf = agTestWavyBicubic(kAlgebraSpans);
    if (!srf || !rational)
        return srf;
    ag_srf_to_rat(srf);
    // The weights cycle through 1, 1.125, 1.25, 1.0625 and 1.1875, so they vary but stay positive.
    int k = 0;
    for (ag_snode* row = srf->node0; row; row = row->vnext)
        for (ag_snode* p = row; p; p = p->unext)
            if (p->Pw)
                p->Pw[3] = 1.0 + 0.25 * ((k++ * 7) % 5) / 4.0;
    return srf;
}

void BM_SrfEval(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* srf = algebraSurface(state.range(2) != 0);
    if (!srf) {
        state.SkipWithError("no surface");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> uv = algebraParameters(state.range(1) != 0);
    ag_spts2 pts;
    ag_spoint* grid = ag_init_spts2(&pts);
    if (ag_eval_srf(0.0, 0.0, n, n, srf, grid) != 1 || pts.P[0] != 0.0) {
        state.SkipWithError("wrong corner");
        ag_db_srf(&srf);
        return;
    }
    for (auto _ : state) {
        for (std::size_t k = 0; k < uv.size(); k += 2)
            benchmark::DoNotOptimize(ag_eval_srf(uv[k], uv[k + 1], n, n, srf, grid));
        benchmark::ClobberMemory();
    }
    // One iteration evaluates the full list, hence 64 * 64 items.
    state.SetItemsProcessed(state.iterations() * kAlgebraGrid * kAlgebraGrid);
    ag_db_srf(&srf);
}
BENCHMARK(BM_SrfEval)->ArgNames({"n", "shuffled", "rational"})->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}});

void BM_SrfEvalNormal(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* srf = algebraSurface(state.range(1) != 0);
    if (!srf) {
        state.SkipWithError("no surface");
        return;
    }
    // The arguments here are shuffled first, then rational, with no derivative count before them.
    const std::vector<double> uv = algebraParameters(state.range(0) != 0);
    double P[3], Pu[3], Pv[3], N[3];
    for (auto _ : state) {
        for (std::size_t k = 0; k < uv.size(); k += 2)
            benchmark::DoNotOptimize(ag_eval_srf_1_n(uv[k], uv[k + 1], srf, P, Pu, Pv, N));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAlgebraGrid * kAlgebraGrid);
    ag_db_srf(&srf);
}
BENCHMARK(BM_SrfEvalNormal)->ArgNames({"shuffled", "rational"})->ArgsProduct({{0, 1}, {0, 1}});

} // namespace

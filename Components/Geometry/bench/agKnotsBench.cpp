// Knot insertion: 50 single insertions at the span midpoints of a fresh copy of a 50-span cubic
// (the copy made with the timing paused), and the refinement of that copy into Bezier spans.
// agKnotsScipy.py runs the same insertions through scipy for comparison by hand.

#include "agKnots.h"
#include "agTestClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

ag_spline* fiftySpanCubic()
{
    agTestRegisterClasses();
    std::vector<double> P;
    for (int i = 0; i < 53; ++i) {
        P.push_back(i);
        P.push_back(std::sin(0.4 * i));
    }
    int error = 0;
    return ag_bs_array(3, 50, nullptr, 0, P.data(), 2, 0, &error);
}

void BM_KnotInsertion(benchmark::State& state)
{
    ag_spline* source = fiftySpanCubic();
    for (auto _ : state) {
        state.PauseTiming();
        ag_spline* bs = ag_bs_copy(source, nullptr, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < 50; ++i)
            benchmark::DoNotOptimize(ag_bs_add_knot(i + 0.5, 1, bs, 1e-10));
        state.PauseTiming();
        ag_db_bs(&bs);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 50);
    ag_db_bs(&source);
}
BENCHMARK(BM_KnotInsertion);

void BM_BezierSpans(benchmark::State& state)
{
    ag_spline* source = fiftySpanCubic();
    for (auto _ : state) {
        state.PauseTiming();
        ag_spline* bs = ag_bs_copy(source, nullptr, nullptr);
        state.ResumeTiming();
        ag_bs_Bez_spans(bs);
        benchmark::DoNotOptimize(bs->n);
        state.PauseTiming();
        ag_db_bs(&bs);
        state.ResumeTiming();
    }
    ag_db_bs(&source);
}
BENCHMARK(BM_BezierSpans);

} // namespace

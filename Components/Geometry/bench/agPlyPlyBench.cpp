// Intersections of two polynomial spans per second: two planar cubic spans crossing three times,
// and a parabola touching a straight cubic; the subdivision calls per intersection as a counter.
// Each intersection starts from fresh span records (trees built anew).

#include "Intersection/agPlyPly.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agTestClasses.h"

#include <benchmark/benchmark.h>

namespace {

ag_spline* plyPlyBenchSpan(int m, const double* P, double t0, double t1)
{
    double knots[6];
    for (int i = 0; i < m; ++i) {
        knots[i] = t0;
        knots[m + i] = t1;
    }
    int error = 0;
    return ag_bs_array(m, 1, knots, 0, P, 2, 0, &error);
}

void plyPlyBenchRun(benchmark::State& state, ag_spline* A, ag_spline* B)
{
    const std::uint64_t before = ag__x_ply_ply_calls();
    std::int64_t records = 0;
    for (auto _ : state) {
        ag_xpp_hdr hdr{1e-6, ag_bld_ply(2), ag_bld_ply(2), nullptr};
        hdr.plyA->Bez = A;
        hdr.plyB->Bez = B;
        int err = 0;
        ag_x_ply_ply_eps(&hdr, &err);
        if (ag_ccxd* r = hdr.ccxd0)
            do {
                ++records;
                r = r->next;
            } while (r != hdr.ccxd0);
        ag_db_ccxdl_eps(&hdr.ccxd0);
        for (ag_ply* ply : {hdr.plyA, hdr.plyB}) {
            ply->Bez = nullptr;
            ply->hBez = nullptr;
            ag_db_ply(&ply);
        }
    }
    const double calls = static_cast<double>(ag__x_ply_ply_calls() - before);
    state.SetItemsProcessed(state.iterations());
    state.counters["subdivisions"] = calls / static_cast<double>(state.iterations());
    state.counters["records"] = static_cast<double>(records) / static_cast<double>(state.iterations());
}

// Spans of degrees mA and mB on [0, 1] from packed planar points.
void plyPlyBenchPair(benchmark::State& state, int mA, const double* PA, int mB, const double* PB)
{
    agTestRegisterClasses();
    ag_spline* A = plyPlyBenchSpan(mA, PA, 0.0, 1.0);
    ag_spline* B = plyPlyBenchSpan(mB, PB, 0.0, 1.0);
    plyPlyBenchRun(state, A, B);
    ag_db_bs(&A);
    ag_db_bs(&B);
}

void BM_SpanPairCrossingThreeTimes(benchmark::State& state)
{
    const double PA[] = {0, 0, 1, 2, 2, -2, 3, 0};
    const double PB[] = {-0.5, 0.2, 1, -0.3, 2, 0.4, 3.5, -0.2};
    plyPlyBenchPair(state, 3, PA, 3, PB);
}
BENCHMARK(BM_SpanPairCrossingThreeTimes);

void BM_SpanPairNearTangent(benchmark::State& state)
{
    const double PA[] = {-1, 1, 0, -1, 1, 1};
    const double PB[] = {-1, 0, -1.0 / 3, 0, 1.0 / 3, 0, 1, 0};
    plyPlyBenchPair(state, 2, PA, 3, PB);
}
BENCHMARK(BM_SpanPairNearTangent);

} // namespace

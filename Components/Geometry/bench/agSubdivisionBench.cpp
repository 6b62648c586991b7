// Bounding volumes and span trees: caps of a cubic in 8 pieces and cakes of a bicubic patch per
// second, and the point-on test of a span record per query, with a new tree each query (cold) and
// with the split tree cached.

#include "Intersection/agCakes.h"
#include "Intersection/agCap.h"
#include "Intersection/agPly.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agSplineEval.h"
#include "agSurface.h"
#include "agTestClasses.h"
#include "agTestSurfaces.h"

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

ag_spline* subdivisionCubic()
{
    const double knots[] = {0, 0, 0, 1, 1, 1};
    const double P[] = {0, 0, 0, 1, 2, -1, 3, -1, 2, 4, 1, 0};
    int error = 0;
    return ag_bs_array(3, 1, knots, 0, P, 3, 0, &error);
}

void BM_CapsOfACubicIn8Pieces(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_spline* bs = subdivisionCubic();
    ag_cap store[8];
    ag_cap* caps[8];
    double params[9];
    for (int i = 0; i < 8; ++i)
        caps[i] = &store[i];
    for (int i = 0; i <= 8; ++i)
        params[i] = i / 8.0;
    for (auto _ : state) {
        int status = 0;
        ag_Bez_caps(bs, 8, params, caps, &status);
        benchmark::DoNotOptimize(store[7].radius);
    }
    state.SetItemsProcessed(state.iterations());
    ag_db_bs(&bs);
}
BENCHMARK(BM_CapsOfACubicIn8Pieces);

void BM_CakeOfABicubicPatch(benchmark::State& state)
{
    agTestRegisterClasses();
    std::vector<double> P;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            P.insert(P.end(), {1.0 * i, 1.0 * j + 0.2 * i, 0.4 * std::sin(i + 2.0 * j)});
    ag_surface* patch = agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, P);
    ag_cake cake{};
    for (auto _ : state) {
        ag_cake_Bez(patch, &cake);
        benchmark::DoNotOptimize(cake.flat);
    }
    state.SetItemsProcessed(state.iterations());
    ag_db_srf(&patch);
}
BENCHMARK(BM_CakeOfABicubicPatch);

// Argument 0: a new record (and tree) per query; 1: one record whose tree stays split.
void BM_PointOnPly(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_spline* bs = subdivisionCubic();
    constexpr int kQueries = 64;
    double points[kQueries][3];
    for (int i = 0; i < kQueries; ++i)
        ag_eval_bs_0((i + 0.5) / kQueries, bs, points[i]);
    const bool cached = state.range(0) == 1;
    ag_ply* kept = ag_bld_ply(3);
    kept->Bez = bs;
    int found = 0;
    for (auto _ : state) {
        for (int i = 0; i < kQueries; ++i) {
            ag_ply* ply = kept;
            if (!cached) {
                ply = ag_bld_ply(3);
                ply->Bez = bs;
            }
            double t = 0.0;
            int error = 0;
            found += ag_pt_on_ply(ply, points[i], &t, &error);
            if (!cached) {
                ply->Bez = ply->hBez = nullptr;
                ag_db_ply(&ply);
            }
        }
    }
    if (found != kQueries * static_cast<int>(state.iterations()))
        state.SkipWithError("a point on the span was missed");
    state.SetItemsProcessed(state.iterations() * kQueries);
    kept->Bez = kept->hBez = nullptr;
    ag_db_ply(&kept);
    ag_db_bs(&bs);
}
BENCHMARK(BM_PointOnPly)->Arg(0)->Arg(1);

} // namespace

// Patches per second of ag_srf_box_gen, the sampled box of a surface (at most 97 evaluations a
// patch), on a bicubic of 10 x 10 spans: through the control net alone, and through a synthetic
// exact evaluator attached as pre-computed patch data (the net then only approximates it). Also
// knot removal: measuring and removing an inserted interior knot of that bicubic.

#include "agBox.h"
#include "agSrfPrc.h"
#include "agSurface.h"
#include "agSurfaceKnots.h"
#include "agTestClasses.h"
#include "agTestSurfaces.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kPrcBenchSpans = 10;

// The height field z = sin(0.7 u) cos(0.3 v) with its partials, in the packed order.
int prcBenchEval(double u, double v, int nu, int nv, ag_surface*, double** out)
{
    const int D = nu > nv ? nu : nv;
    int index = 0;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= (nu < D - j ? nu : D - j); ++i, ++index) {
            double* P = out[index];
            if (!P)
                continue;
            P[0] = i == 0 && j == 0 ? u : (i == 1 && j == 0 ? 1.0 : 0.0);
            P[1] = i == 0 && j == 0 ? v : (i == 0 && j == 1 ? 1.0 : 0.0);
            P[2] = std::pow(0.7, i) * std::sin(0.7 * u + 0.5 * M_PI * i) * std::pow(0.3, j) *
                   std::cos(0.3 * v + 0.5 * M_PI * j);
        }
    return 0;
}

void BM_SrfBoxGen(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* srf = agTestWavyBicubic(kPrcBenchSpans);
    if (!srf) {
        state.SkipWithError("no surface");
        return;
    }
    if (state.range(0)) {
        ag_srf_prc_ops ops{};
        ops.eval = prcBenchEval;
        ag_bld_srf_prc(srf, &ops);
    }
    ag_mmbox* box = ag_bld_mmbox(3);
    for (auto _ : state) {
        ag_srf_box_gen(srf, 0, box);
        benchmark::DoNotOptimize(box->min[0]);
    }
    state.SetItemsProcessed(state.iterations() * kPrcBenchSpans * kPrcBenchSpans);
    ag_db_mmbox(&box, 3);
    ag_db_srf(&srf);
}
BENCHMARK(BM_SrfBoxGen)->ArgName("exact")->Arg(0)->Arg(1);

// One measure of a knot's removal (every row of the bicubic).
void BM_SrfRemKnMeasure(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* srf = agTestWavyBicubic(kPrcBenchSpans);
    if (!srf) {
        state.SkipWithError("no surface");
        return;
    }
    ag_snode* p = srf->node0;
    for (int i = 0; i < kPrcBenchSpans / 2; ++i)
        p = p->unext;
    int err = 0;
    for (auto _ : state) {
        srf->node = p;
        benchmark::DoNotOptimize(ag_srf_rem_kn(srf, 0, -1, 1, &err));
    }
    state.SetItemsProcessed(state.iterations());
    ag_db_srf(&srf);
}
BENCHMARK(BM_SrfRemKnMeasure);

} // namespace

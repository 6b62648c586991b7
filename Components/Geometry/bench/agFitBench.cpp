// Fitting curves by rational Bezier pieces at tolerances 1e-3 and 1e-6: a helix (radius 3, rising
// 0.5 per radian, two turns) through ag_bs_fit_pcrv, and a (u, v) cubic on a bicubic
// (agTestBicubicS1, the cubic (0.2, 0.4), (1.9, 1.9), (0.1, 0.05), (1.7, 1.8) that turns back in u
// and v) through ag_crv_fit_bs_uv: fits per second, the pieces of each result and the kernel
// allocations per fit. bench/occt/agFitOcct.cpp runs the same curves through Open CASCADE's
// GeomConvert_ApproxCurve and Approx_CurveOnSurface in a program of its own.

#include "agCrvFitUv.h"
#include "agCurve.h"
#include "agFitPcrv.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestSurfaces.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void fitBenchHelix(double t, void*, double* P, double* T)
{
    P[0] = 3.0 * std::cos(t);
    P[1] = 3.0 * std::sin(t);
    P[2] = 0.5 * t;
    if (T) {
        T[0] = -3.0 * std::sin(t);
        T[1] = 3.0 * std::cos(t);
        T[2] = 0.5;
    }
}

// Rational cubic Bezier pieces of a spline of the fit (triple knots).
int fitBenchPieces(const ag_spline* bs) { return bs->m == 3 ? (bs->n + 2) / 3 : bs->n; }

void BM_FitHelix(benchmark::State& state)
{
    agTestRegisterClasses();
    const double tol = std::pow(10.0, -static_cast<double>(state.range(0)));
    int pieces = 0;
    agTestCountingAllocator counting;
    const int before = agTestCountingAllocator::allocations();
    for (auto _ : state) {
        int error = 0;
        ag_spline* bs = ag_bs_fit_pcrv(0.0, 4.0 * M_PI, &fitBenchHelix, nullptr, tol, &error);
        pieces = bs ? fitBenchPieces(bs) : -1;
        ag_db_bs(&bs);
    }
    state.counters["pieces"] = pieces;
    state.counters["allocations"] =
        (agTestCountingAllocator::allocations() - before) / static_cast<double>(state.iterations());
    ag_cleanup();
}
BENCHMARK(BM_FitHelix)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_FitUvCubicOnBicubic(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* s = agTestBicubicS1();
    const double knots[] = {0, 0, 0, 1, 1, 1};
    const double P[] = {0.2, 0.4, 1.9, 1.9, 0.1, 0.05, 1.7, 1.8};
    int error = 0;
    ag_spline* uv = ag_bs_array(3, 1, knots, 0, P, 2, 0, &error);
    const double tol = std::pow(10.0, -static_cast<double>(state.range(0)));
    int pieces = 0;
    agTestCountingAllocator counting;
    const int before = agTestCountingAllocator::allocations();
    for (auto _ : state) {
        int code = 0;
        ag_curve* c = ag_crv_fit_bs_uv(uv, s, tol, 0.0, &code);
        pieces = 0;
        ag_spline* bs = c ? c->bs0 : nullptr;
        for (int i = 0; c && i < c->nbs; ++i, bs = bs->next)
            pieces += fitBenchPieces(bs);
        ag_db_crv(&c);
    }
    state.counters["pieces"] = pieces;
    state.counters["allocations"] =
        (agTestCountingAllocator::allocations() - before) / static_cast<double>(state.iterations());
    ag_db_bs(&uv);
    ag_db_srf(&s);
    ag_cleanup();
}
BENCHMARK(BM_FitUvCubicOnBicubic)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);

} // namespace

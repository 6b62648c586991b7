// Closest points on a bicubic of 6 x 6 patches (agTestWavyBicubic(6), about 8 by 8 by 2 units):
// queries per second of ag_cls_pt_srf for points near the surface (0.05 off along the normal),
// far from it (20 off) and beyond its corners (3 units out along both parameter directions), with
// the patches converted and solved, and the kernel allocations per query. Every query converts
// its patches afresh (bi-Bezier, then power basis). The same surface and points may be timed by
// hand through SISL's s1954 or Open CASCADE's GeomAPI_ProjectPointOnSurf in a separate program.

#include "Projection/agSrfClosest.h"
#include "agSurfaceAlgebra.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestSurfaces.h"
#include "agVector.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

enum SrfClosestBenchKind { kSrfClosestNear = 0,
                           kSrfClosestFar = 1,
                           kSrfClosestCorners = 2 };

// 1024 query points of the kind.
std::vector<double> srfClosestBenchPoints(ag_surface* s, int kind)
{
    std::mt19937 random(61);
    std::uniform_real_distribution<double> parameter(0.0, 6.0);
    std::uniform_int_distribution<int> corner(0, 3);
    std::vector<double> points;
    for (int i = 0; i < 1024; ++i) {
        double X[3];
        if (kind == kSrfClosestCorners) {
            const int c = corner(random);
            const double u = c & 1 ? 6.0 : 0.0, v = c & 2 ? 6.0 : 0.0;
            double P[3], Pu[3], Pv[3];
            ag_eval_srf_1(u, v, s, P, Pu, Pv);
            const double su = (u == 0.0 ? -3.0 : 3.0) / ag_v_len(Pu, 3), sv = (v == 0.0 ? -3.0 : 3.0) / ag_v_len(Pv, 3);
            ag_V_ApbBpcC(P, su, Pu, sv, Pv, X, 3);
        } else {
            double P[3], N[3];
            ag_eval_srf_0_n(parameter(random), parameter(random), s, P, N);
            ag_V_ApbB(P, kind == kSrfClosestNear ? 0.05 : 20.0, N, X, 3);
        }
        points.insert(points.end(), X, X + 3);
    }
    return points;
}

void BM_ClosestPointOnBicubic(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* s = agTestWavyBicubic(6);
    const std::vector<double> points = srfClosestBenchPoints(s, static_cast<int>(state.range(0)));
    std::size_t i = 0;
    double uv[2];
    int err = 0;
    agTestCountingAllocator counting;
    const int allocationsBefore = agTestCountingAllocator::allocations();
    ag__cls_srf_patches = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ag_cls_pt_srf(s, &points[3 * i], uv, &err));
        i = (i + 1) % (points.size() / 3);
    }
    const double queries = static_cast<double>(state.iterations());
    state.counters["patches_solved"] = static_cast<double>(ag__cls_srf_patches) / queries;
    state.counters["allocations"] = (agTestCountingAllocator::allocations() - allocationsBefore) / queries;
    state.SetItemsProcessed(state.iterations());
    ag_db_srf(&s);
}
BENCHMARK(BM_ClosestPointOnBicubic)->Arg(kSrfClosestNear)->Arg(kSrfClosestFar)->Arg(kSrfClosestCorners);

} // namespace

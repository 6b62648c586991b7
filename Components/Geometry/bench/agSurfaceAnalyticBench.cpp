// Analytic surface recognition: asks per second of ag_get_srf_type on NURBS cylinders, cones,
// spheres, tori and surfaces of revolution, cold (the cached record dropped before each ask, so
// every ask runs the recogniser: views, conic spans, middle normal) and warm (the cached record).

#include "agGeneric.h"
#include "agKernel.h"
#include "agSubStr.h"
#include "agSurfaceAnalytic.h"
#include "agTestClasses.h"
#include "agTestRevolve.h"

#include <benchmark/benchmark.h>

namespace {

ag_surface* analyticBenchSurface(int stype)
{
    using namespace agTestRevolve;
    switch (stype) {
    case AG_CYLINDER:
        return revolve({{2, 0, 1}, {2, 3, 1}}, 1, kLine, stype);
    case AG_CONE:
        return revolve({{1, 0, 1}, {3, 2, 1}}, 1, kLine, stype);
    case AG_SPHERE: {
        ag_surface* s = revolve(sphereProfile(3), 2, kHalfCircle, stype);
        if (s)
            s->polev = 3;
        return s;
    }
    case AG_TORUS:
        return revolve(torusProfile(5, 1.5), 2, UnitCircle(4).knots, stype);
    default:
        return revolve({{1, 0, 1}, {2, 1, 1}, {1.5, 2, 1}, {2, 3, 1}}, 3, {0, 0, 0, 1, 1, 1}, stype);
    }
}

void BM_AnalyticType(benchmark::State& state)
{
    agTestRegisterClasses();
    const int stype = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    ag_surface* srf = analyticBenchSurface(stype);
    if (!srf) {
        state.SkipWithError("no surface");
        return;
    }
    for (auto _ : state) {
        if (cold)
            ag_sub_str_clr(&srf->sub_str);
        const int type = ag_get_srf_type(srf);
        benchmark::DoNotOptimize(type);
        if (type != stype) {
            state.SkipWithError("not recognised");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    ag_db_srf(&srf);
    ag_cleanup();
}

BENCHMARK(BM_AnalyticType)
    ->ArgNames({"stype", "cold"})
    ->ArgsProduct({{AG_CYLINDER, AG_CONE, AG_SPHERE, AG_TORUS, AG_SRF_REV}, {1, 0}});

} // namespace

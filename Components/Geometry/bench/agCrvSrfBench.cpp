// Curve-surface intersection of a 3-D cubic B-spline of 20 spans: against the bicubic graph
// z = 10 v (u - 0.23)(u - 0.52)(u - 0.81) of 6 x 6 patches (argument 0, the general path: the
// curve (t, 0.45, 2 (t - 0.23)(t - 0.52)(t - 0.81)) meets it three times), and a wavy cubic
// against a NURBS sphere (argument 1) and torus (argument 2), the closed forms. Items are
// intersection calls; the counters give the records found, the span-patch pair steps and leaf
// pairs and the kernel allocations (through its allocation hook) per call.

#include "Intersection/agCrvSrf.h"
#include "Intersection/agPlyBiply.h"
#include "agCurveObjects.h"
#include "agKernel.h"
#include "agTestClasses.h"
#include "agTestCrvSrf.h"
#include "agTestRevolve.h"
#include "agTestStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

ag_curve* crvSrfBenchWave()
{
    std::vector<double> P;
    for (int i = 0; i < 23; ++i)
        P.insert(P.end(), {-1.5 + 3.0 * i / 22.0, 0.2, 0.3 * std::sin(0.8 * i)});
    return agTestCubicCurve(20, P.data());
}

void BM_CurveSurfaceIntersect(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* srf = nullptr;
    ag_curve* crv = nullptr;
    switch (state.range(0)) {
    case 0:
        srf = agTestCubicGraphSurface();
        crv = agTestCubicGraphCurve();
        break;
    case 1:
        srf = agTestRevolve::revolve(agTestRevolve::sphereProfile(1.0), 2, agTestRevolve::kHalfCircle, 4);
        if (srf)
            srf->polev = 3; // both ends of the meridians are poles
        crv = crvSrfBenchWave();
        break;
    case 2:
        srf = agTestRevolve::revolve(agTestRevolve::torusProfile(1.0, 0.3), 2, agTestRevolve::UnitCircle(4).knots, 5);
        crv = crvSrfBenchWave();
        break;
    default: {
        srf = agTestCubicGraphSurface();
        const double f[4] = {-0.23 * 0.52 * 0.81, 0.23 * 0.52 + 0.23 * 0.81 + 0.52 * 0.81, -(0.23 + 0.52 + 0.81), 1.0};
        const double X[4] = {0, 1, 0, 0}, Y[4] = {0.45, 0, 0, 0};
        const double Z[4] = {4.5 * f[0] + 0.72, 4.5 * f[1] - 2.4, 4.5 * f[2] + 2.0, 4.5 * f[3]};
        crv = agTestCubicPolyCurve(20, X, Y, Z);
        break;
    }
    }
    if (!srf || !crv) {
        state.SkipWithError("objects not built");
        ag_db_srf(&srf);
        ag_db_crv(&crv);
        return;
    }
    int records = 0;
    const std::uint64_t steps0 = ag__x_pbx_steps();
    const long leaves0 = ag__x_pbx_leaf_pairs;
    agTestCountingAllocator counting;
    for (auto _ : state) {
        AG_XCS_HEADER header{AG_XCS_HEADER_ID, 1e-6, reinterpret_cast<ag_ob*>(crv), reinterpret_cast<ag_ob*>(srf),
                             nullptr};
        int status = 0;
        ag_x_crv_srf_eps(&header, &status);
        records = 0;
        if (ag_csxd* r = header.csxd0) {
            do {
                ++records;
                r = r->next;
            } while (r != header.csxd0);
        }
        ag_db_csxdl_eps(&header.csxd0);
        if (status != 0)
            state.SkipWithError("intersection failed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["records"] = records;
    state.counters["pair_steps"] = static_cast<double>(ag__x_pbx_steps() - steps0) / n;
    state.counters["leaf_pairs"] = static_cast<double>(ag__x_pbx_leaf_pairs - leaves0) / n;
    state.counters["allocations"] = static_cast<double>(counting.allocations()) / n;
    state.SetItemsProcessed(state.iterations());
    ag_db_srf(&srf);
    ag_db_crv(&crv);
}
BENCHMARK(BM_CurveSurfaceIntersect)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

// A 20-span cubic weaving round the z axis (radius about 3.2, height swinging by 1.3) against the
// analytic surfaces, span by span as the analytic path of curve-surface intersection takes it:
// each span converted to a Bezier from the store and intersected with ag_x_Bez_srf_spec_eps.
// Argument 0 the plane z = 0, 1 a sphere of radius 3.3, 2 a torus of radii 3 and 1. Items are
// whole-curve intersections; the counters give the records found and the kernel allocations per
// curve (records included).

#include "Intersection/agBezAnalytic.h"
#include "agCurveObjects.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSurfaceAnalytic.h"
#include "agTestAnalytic.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

ag_curve* bezAnBenchCurve()
{
    std::vector<double> P;
    for (int i = 0; i < 23; ++i) {
        P.push_back(3.2 * std::cos(0.35 * i));
        P.push_back(3.2 * std::sin(0.35 * i));
        P.push_back(1.3 * std::sin(0.9 * i));
    }
    int error = 0;
    ag_spline* bs = ag_bs_array(3, 20, nullptr, 0, P.data(), 3, 0, &error);
    return bs ? ag_crv_bs(bs) : nullptr;
}

ag_surface* bezAnBenchSurface(int kind)
{
    if (kind == 0) {
        const double P00[3] = {-4, -4, 0}, P10[3] = {4, -4, 0}, P01[3] = {-4, 4, 0}, P11[3] = {4, 4, 0};
        return agTestBilinear(P00, P10, P01, P11, AG_PLANE);
    }
    if (kind == 1)
        return agTestTurned(agTestRevolve::sphereProfile(3.3), 2, agTestRevolve::kHalfCircle, AG_SPHERE);
    return agTestTurned(agTestRevolve::torusProfile(3.0, 1.0), 2, agTestFullCircleKnots(), AG_TORUS);
}

void BM_BezAnalyticCurve(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_curve* crv = bezAnBenchCurve();
    ag_surface* srf = bezAnBenchSurface(static_cast<int>(state.range(0)));
    if (!crv || !srf || ag_get_srf_type(srf) != srf->stype) {
        state.SkipWithError("objects not built");
        return;
    }
    ag_spline* bs = crv->bs0;
    int records = 0;
    agTestCountingAllocator counting;
    for (auto _ : state) {
        AG_XCS_HEADER hdr{AG_XCS_HEADER_ID, 1e-6, reinterpret_cast<ag_ob*>(crv), reinterpret_cast<ag_ob*>(srf), nullptr};
        for (ag_cnode* node = bs->node0; node != bs->noden; node = node->next) {
            if (node->t == node->next->t)
                continue;
            bs->node = node;
            ag_spline* Bez = ag_bs_sp_to_Bez(bs, nullptr);
            int status = 0;
            ag_x_Bez_srf_spec_eps(Bez, &hdr, &status);
            ag_Bez_ret(&Bez);
            if (status != 0)
                state.SkipWithError("intersection failed");
        }
        bs->node = bs->node0;
        records = 0;
        if (ag_csxd* r = hdr.csxd0)
            do {
                ++records;
                r = r->next;
            } while (r != hdr.csxd0);
        ag_db_csxdl_eps(&hdr.csxd0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["records"] = records;
    state.counters["allocations"] = static_cast<double>(counting.allocations()) / n;
    state.SetItemsProcessed(state.iterations());
    ag_db_crv(&crv);
    ag_db_srf(&srf);
}
BENCHMARK(BM_BezAnalyticCurve)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

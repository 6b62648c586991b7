// Closest points near a known parameter (rma_clspt_crv) on a spatial cubic of 20 spans (a rising
// spiral, control point i at angle 0.35 i, radius 5 + 0.25 i, height 0.4 sin 0.9 i; knots 0 to 20
// clamped): 1000 points near the curve, each started at the middle of its foot's span, against the
// global search alone (limit 0), with the local iteration's endings counted per query.
// bench/occt/agJoinClosestOcct.cpp (built apart, never linked) runs the same curve, points and
// starts through OpenCascade's Extrema_LocateExtPC and GeomAPI_ProjectPointOnCurve.

#include "Projection/agClosest.h"
#include "Projection/agJoinClosest.h"
#include "agKnots.h"
#include "agSpline.h"
#include "agTestClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

ag_spline* joinBenchSpiral()
{
    std::vector<double> P;
    for (int i = 0; i < 23; ++i) {
        const double a = 0.35 * i, r = 5.0 + 0.25 * i;
        P.insert(P.end(), {r * std::cos(a), r * std::sin(a), 0.4 * std::sin(0.9 * i)});
    }
    int err = 0;
    return ag_bs_array(3, 20, nullptr, 0, P.data(), 3, 0, &err);
}

struct JoinBenchQueries {
    std::vector<double> points; // 3 per query
    std::vector<double> starts; // the middle of the foot's span
};

// Points 0 to 0.3 off the curve in a random direction; starts from the global search.
JoinBenchQueries joinBenchQueries(ag_spline* bs)
{
    JoinBenchQueries q;
    std::mt19937 random(112);
    std::uniform_real_distribution<double> along(0.0, 20.0), unit(-1.0, 1.0), off(0.0, 0.3);
    for (int i = 0; i < 1000; ++i) {
        double C[3];
        ag_eval_bs_0(along(random), bs, C);
        const double d[3] = {unit(random), unit(random), unit(random)};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double h = off(random);
        const double X[3] = {C[0] + h * d[0] / len, C[1] + h * d[1] / len, C[2] + h * d[2] / len};
        double t = 0.0;
        int flag = 0;
        ag_cls_pt_bs(bs, X, &t, &flag);
        q.points.insert(q.points.end(), X, X + 3);
        q.starts.push_back(std::floor(std::fmin(t, 19.5)) + 0.5);
    }
    return q;
}

void BM_ClosestPointNearAStart(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_spline* bs = joinBenchSpiral();
    const JoinBenchQueries q = joinBenchQueries(bs);
    const int limit = static_cast<int>(state.range(0));
    const long globalBefore = rma__clspt_global_searches;
    long phasesBefore[2] = {rma__clspt_phases[0], rma__clspt_phases[1]};
    std::size_t i = 0;
    double sink = 0.0;
    for (auto _ : state) {
        double t = q.starts[i];
        if (rma_clspt_crv(reinterpret_cast<ag_ob*>(bs), &q.points[3 * i], limit, &t) != 0) {
            state.SkipWithError("not found");
            break;
        }
        sink += t;
        i = i + 1 == q.starts.size() ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(sink);
    const double n = static_cast<double>(state.iterations());
    state.counters["global/query"] = static_cast<double>(rma__clspt_global_searches - globalBefore) / n;
    state.counters["brent/query"] = static_cast<double>(rma__clspt_phases[1] - phasesBefore[1]) / n;
    state.SetItemsProcessed(state.iterations());
    ag_db_bs(&bs);
}
BENCHMARK(BM_ClosestPointNearAStart)->Arg(40)->Arg(0);

} // namespace

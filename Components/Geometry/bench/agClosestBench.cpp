// Closest points on a French curve's kind of guide (a closed rational cubic of 50 spans, about 260 by
// 200 units): queries per second for points on the curve, near it (5 units off along the normal)
// and far from it (500 units off), with the spans converted to power basis, the root finder's
// evaluations and the kernel allocations per query; and Ag_get_crv_length_to_pt, the engine's call
// per pen sample (closest point, then the arc length to it with a warm span-length record).
// bench/occt/agClosestOcct.cpp (built apart) runs the same curve and points through OpenCascade's
// GeomAPI_ProjectPointOnCurve for comparison by hand.

#include "Projection/agClosest.h"
#include "Projection/agConvert.h"
#include "agCurveObjects.h"
#include "agLength.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agTestClasses.h"
#include "agTestCurves.h"
#include "agTestStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// 1024 query points at the given distance from the guide along its normal (0: on it).
std::vector<double> closestBenchPoints(ag_spline* bs, double offset)
{
    std::mt19937 random(98);
    std::uniform_real_distribution<double> along(0.0, 50.0);
    std::vector<double> points;
    for (int i = 0; i < 1024; ++i) {
        double X[2], D[2];
        ag_eval_bs_1(along(random), bs, X, D);
        const double speed = std::hypot(D[0], D[1]);
        points.push_back(X[0] - offset * D[1] / speed);
        points.push_back(X[1] + offset * D[0] / speed);
    }
    return points;
}

void BM_ClosestPointOnGuide(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_spline* bs = agTestFrenchCurveSpline();
    const std::vector<double> points = closestBenchPoints(bs, static_cast<double>(state.range(0)));
    std::size_t i = 0;
    double t = 0.0;
    int flag = 0;
    agTestCountingAllocator counting;
    const int allocationsBefore = agTestCountingAllocator::allocations();
    // The first point's answer lies no farther than the point was put off the curve.
    double foot[2] = {};
    if (ag_cls_pt_bs(bs, &points[0], &t, &flag) != 1 || ag_eval_bs_0(t, bs, foot) != 0 ||
        std::hypot(foot[0] - points[0], foot[1] - points[1]) > static_cast<double>(state.range(0)) + 1e-6) {
        state.SkipWithError("the closest point is farther than the offset");
        ag_db_bs(&bs);
        return;
    }
    ag__cls_spans_converted = 0;
    ag__ply_zero_calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ag_cls_pt_bs(bs, &points[2 * i], &t, &flag));
        i = (i + 1) % (points.size() / 2);
    }
    const double queries = static_cast<double>(state.iterations());
    state.counters["spans_converted"] = static_cast<double>(ag__cls_spans_converted) / queries;
    state.counters["root_evaluations"] = static_cast<double>(ag__ply_zero_calls) / queries;
    state.counters["allocations"] = (agTestCountingAllocator::allocations() - allocationsBefore) / queries;
    state.SetItemsProcessed(state.iterations());
    ag_db_bs(&bs);
}
BENCHMARK(BM_ClosestPointOnGuide)->Arg(0)->Arg(5)->Arg(500);

void BM_LengthToPenPoint(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_curve* curve = ag_crv_bs(agTestFrenchCurveSpline());
    const std::vector<double> points = closestBenchPoints(curve->bs0, 5.0);
    (void)ag_len_crv(curve, 0.0, nullptr); // the stroke's first call leaves the length record warm
    std::size_t i = 0;
    double length = 0.0;
    if (Ag_get_crv_length_to_pt(reinterpret_cast<ag_ob*>(curve), &points[0], nullptr, &length) != 0 || !(length >= 0.0)) {
        state.SkipWithError("no length to the first pen point");
        ag_db_crv(&curve);
        return;
    }
    agTestCountingAllocator counting;
    const int allocationsBefore = agTestCountingAllocator::allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Ag_get_crv_length_to_pt(reinterpret_cast<ag_ob*>(curve), &points[2 * i], nullptr, &length));
        i = (i + 1) % (points.size() / 2);
    }
    state.counters["allocations"] =
        (agTestCountingAllocator::allocations() - allocationsBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    ag_db_crv(&curve);
}
BENCHMARK(BM_LengthToPenPoint);

} // namespace

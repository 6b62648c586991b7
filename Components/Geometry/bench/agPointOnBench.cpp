// Point-on tests on a clamped rational cubic of 20 spans (control points in a 100-square, weights
// between 0.5 and 1.5, knots 0 to 20): queries per second of the tolerance family's
// ag_pt_on_bs_eps (eps 1e-6) and of the exact ag_pt_on_bs, for points on the curve, 1e-7 off it
// along its normal and 50 units off, with the spans converted to Beziers and the kernel
// allocations per query. bench/sisl/agPointOnSisl.cpp (built apart) runs the same curve and points
// through SISL's curve-point intersection s1871.

#include "Projection/agPointOn.h"
#include "agSplineEval.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

ag_spline* pointOnBenchSpline()
{
    std::mt19937 random(20);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0), weight(0.5, 1.5);
    std::vector<double> Pw;
    for (int i = 0; i < 23; ++i) {
        const double x = coordinate(random);
        const double y = coordinate(random);
        Pw.insert(Pw.end(), {x, y, weight(random)});
    }
    int error = 0;
    return ag_bs_array(3, 20, nullptr, 0, Pw.data(), 2, 1, &error);
}

// 1024 points at the given distance from the curve along its normal (0: on it).
std::vector<double> pointOnBenchPoints(ag_spline* bs, double offset)
{
    std::mt19937 random(98);
    std::uniform_real_distribution<double> along(0.0, 20.0);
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

constexpr double kPointOnOffsets[3] = {0.0, 1e-7, 50.0};

template <bool Tolerance>
void pointOnBench(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_spline* bs = pointOnBenchSpline();
    const double offset = kPointOnOffsets[state.range(0)];
    const std::vector<double> points = pointOnBenchPoints(bs, offset);
    const auto query = [&](const double* P) {
        if constexpr (Tolerance) {
            ag_pocd record{};
            return ag_pt_on_bs_eps(P, bs, 1e-6, &record);
        } else {
            double t = 0.0;
            int status = 0;
            return ag_pt_on_bs(bs, P, &t, 1e-6, &status);
        }
    };
    // The first answer is checked before timing: on and near the curve yes, far from it no.
    if (query(&points[0]) != (offset < 1.0 ? 1 : 0)) {
        state.SkipWithError("the first point's answer is wrong");
        ag_db_bs(&bs);
        return;
    }
    std::size_t i = 0;
    agTestCountingAllocator counting;
    const int allocationsBefore = agTestCountingAllocator::allocations();
    ag__pt_on_spans_converted = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(query(&points[2 * i]));
        i = (i + 1) % (points.size() / 2);
    }
    const double queries = static_cast<double>(state.iterations());
    state.counters["spans_converted"] = static_cast<double>(ag__pt_on_spans_converted) / queries;
    state.counters["allocations"] = (agTestCountingAllocator::allocations() - allocationsBefore) / queries;
    state.SetItemsProcessed(state.iterations());
    ag_db_bs(&bs);
}

void BM_PointOnSplineEps(benchmark::State& state) { pointOnBench<true>(state); }
void BM_PointOnSplineExact(benchmark::State& state) { pointOnBench<false>(state); }
// Argument: 0 on the curve, 1 1e-7 off, 2 50 units off.
BENCHMARK(BM_PointOnSplineEps)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_PointOnSplineExact)->Arg(0)->Arg(1)->Arg(2);

} // namespace

// Arc-length positions along a French curve's kind of guide (a closed rational cubic of 50 spans):
// ag_crvp_fs_crv at random lengths with the span-length record warm (the per-dab call of a stroke
// along the guide) and ag_len_crv cold (the record dropped before each call, the first-point call of
// a stroke), each with the integrand calls and kernel allocations per call.
// agLengthOcct.cpp (built apart, see its head) runs the same workload through OpenCascade's
// GCPnts_AbscissaPoint for comparison by hand.

#include "agCurveObjects.h"
#include "agLength.h"
#include "agSubStr.h"
#include "agTestClasses.h"
#include "agTestCurves.h"
#include "agTestStream.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

ag_curve* lengthBenchCurve()
{
    agTestRegisterClasses();
    return ag_crv_bs(agTestFrenchCurveSpline());
}

void BM_PositionAtArcLengthWarm(benchmark::State& state)
{
    ag_curve* curve = lengthBenchCurve();
    const double L = ag_len_crv(curve, 0.0, nullptr);
    std::mt19937 random(96);
    std::uniform_real_distribution<double> along(0.0, L);
    std::vector<double> lengths(4096);
    for (double& s : lengths)
        s = along(random);
    double P[2], t = 0.0;
    int error = 0;
    std::size_t i = 0;
    agTestCountingAllocator counting;
    const int allocationsBefore = agTestCountingAllocator::allocations();
    ag__len_speed_calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ag_crvp_fs_crv(curve, lengths[i], 0.0, P, &t, &error));
        i = (i + 1) % lengths.size();
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["integrand_calls"] = static_cast<double>(ag__len_speed_calls) / calls;
    state.counters["length"] = L;
    state.counters["allocations"] = (agTestCountingAllocator::allocations() - allocationsBefore) / calls;
    state.SetItemsProcessed(state.iterations());
    ag_db_crv(&curve);
}
BENCHMARK(BM_PositionAtArcLengthWarm);

void BM_CurveLengthCold(benchmark::State& state)
{
    ag_curve* curve = lengthBenchCurve();
    long calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ag_sub_str_clr(&curve->bs0->sub_str);
        ag__len_speed_calls = 0;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ag_len_crv(curve, 0.0, nullptr));
        calls += ag__len_speed_calls;
    }
    state.counters["integrand_calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
    ag_db_crv(&curve);
}
BENCHMARK(BM_CurveLengthCold);

} // namespace

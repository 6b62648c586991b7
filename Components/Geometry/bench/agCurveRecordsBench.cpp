// Insertion into the ordered store of curve-curve records: 10 000 lone records inserted one by one
// with a carried cursor, in ascending order (argument 0) and shuffled (argument 1); items are
// records. The records are built and freed with the timing paused.

#include "Intersection/agCurveRecords.h"
#include "agTestClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

void BM_CurveRecordInsert(benchmark::State& state)
{
    agTestRegisterClasses();
    constexpr int kRecords = 10000;
    std::vector<double> s(kRecords);
    for (int i = 0; i < kRecords; ++i)
        s[i] = 0.001 * i;
    if (state.range(0) == 1)
        std::shuffle(s.begin(), s.end(), std::mt19937(5));
    std::vector<ag_ccxd*> records(kRecords);
    for (auto _ : state) {
        state.PauseTiming();
        const double P[2] = {0.0, 0.0};
        for (int i = 0; i < kRecords; ++i)
            records[i] = ag_bld_ccxd_eps(nullptr, nullptr, s[i], 0.5, P, P, 0.0, 0, 2);
        AG_XCC_HEADER header{14, -1.0, nullptr, nullptr, nullptr};
        ag_ccxd* cursor = nullptr;
        state.ResumeTiming();
        for (int i = 0; i < kRecords; ++i)
            ag_ccxd_ins_eps(&header, &cursor, &records[i]);
        state.PauseTiming();
        if (header.ccxd0->s != 0.0 || header.ccxd0->prev->s != 0.001 * (kRecords - 1))
            state.SkipWithError("the loop is out of order");
        ag_db_ccxdl_eps(&header.ccxd0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CurveRecordInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// What the class table costs: a curve evaluation through ag_eval1_1 (class lookup, level walk,
// method pointer) against calling the class's eval method directly.

#include "agClass.h"
#include "agGeneric.h"
#include "agTestClasses.h"

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks evaluate the same 2-D segment, (0, 0) to (3, 4), at t = 0.25, so their times
// differ by the dispatch. The constructor registers the classes before building the object, and
// the destructor deletes it.
struct Segment {
    Segment()
    {
        agTestRegisterClasses();
        const double p0[2] = {0, 0}, p1[2] = {3, 4};
        object = reinterpret_cast<ag_ob*>(agTestMakeSegment(2, p0, p1));
    }
    ~Segment() { ag_delete(&object); }
    ag_ob* object;
};

void BM_Eval1_1ThroughTable(benchmark::State& state)
{
    Segment segment;
    double p[2], d1[2];
    double t = 0.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ag_eval1_1(t, segment.object, p, d1));
        benchmark::DoNotOptimize(p);
        // Makes the compiler assume memory is read here, so the stores into p count as needed in
        // each pass.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Eval1_1ThroughTable);

void BM_Eval1_1Direct(benchmark::State& state)
{
    Segment segment;
    // Looked up once, outside the timed loop, and after segment, whose constructor registers the
    // classes. The static_cast is unchecked.
    const auto* record = static_cast<const ag_class_record_pob1*>(ag_get_class_record(AG_TEST_SEGMENT_ID));
    double p[2], d1[2];
    double* result[2] = {p, d1};
    double t = 0.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(record->eval(t, segment.object, 1, 1, result));
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Eval1_1Direct);

} // namespace

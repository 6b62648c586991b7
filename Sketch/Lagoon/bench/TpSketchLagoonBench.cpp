// The lagoon's two hot paths: a move in the air within one hot spot (every pen sample over the
// panel; it must neither allocate nor recompose), and the composite of each set after a colour
// change (every colour pick).

#include "../Tests/TpLagoonWorld.h"

#include "TpLagoonImage.h"
#include "awBenchAllocations.h"

#include <benchmark/benchmark.h>

namespace {

void BM_MoveInAirWithinOneSpot(benchmark::State& state)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    // Onto MM1's spot first: the marking is made once, outside the timing.
    (void)lagoon->OnPenMoveInAir(world.at(96, 111));
    const TpPenEvent events[2] = {world.at(97, 112), world.at(95, 110)};
    const int updates = lagoon->panelUpdates();
    const long before = awBench::allocationCount();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lagoon->OnPenMoveInAir(events[i++ & 1]));
    // Counted by Base_BenchSupport (nothing in builds that route operator new).
    const long allocations = awBench::allocationCount() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0 || lagoon->panelUpdates() != updates || lagoon->lagoonImage(0)->needsComposing())
        state.SkipWithError("a move within one spot allocated or redrew");
}
BENCHMARK(BM_MoveInAirWithinOneSpot);

void BM_CompositeAfterColourChange(benchmark::State& state)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    const PaintColor colours[2] = {{0.9f, 0.1f, 0.1f, 1.0f}, {0.1f, 0.2f, 0.9f, 1.0f}};
    std::size_t i = 0;
    for (auto _ : state) {
        lagoon->SetCurrentColor(colours[i++ & 1]);
        benchmark::DoNotOptimize(lagoon->lagoonImage(0)->GetImage());
        benchmark::DoNotOptimize(lagoon->lagoonImage(1)->GetImage());
    }
}
BENCHMARK(BM_CompositeAfterColourChange);

} // namespace

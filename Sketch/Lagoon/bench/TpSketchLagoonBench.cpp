// The lagoon's two hot paths: a move in the air within one hot spot (every pen sample over the
// panel; it must neither allocate nor recompose), and the composite of each set after a colour
// change (every colour pick).

#include "../Tests/TpLagoonWorld.h"

#include "TpLagoonImage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> s_allocations{0};
} // namespace

// Every allocation of the program counted; malloc underneath, so the pairs match whatever the
// compiler inlines (it cannot see that, hence the warning switched off here).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    ++s_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void BM_MoveInAirWithinOneSpot(benchmark::State& state)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    // Onto MM1's spot first: the marking is made once, outside the timing.
    (void)lagoon->OnPenMoveInAir(world.at(96, 111));
    const TpPenEvent events[2] = {world.at(97, 112), world.at(95, 110)};
    const int updates = lagoon->panelUpdates();
    const long before = s_allocations.load();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lagoon->OnPenMoveInAir(events[i++ & 1]));
    const long allocations = s_allocations.load() - before;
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

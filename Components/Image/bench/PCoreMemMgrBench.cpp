#include "PCoreMemMgr.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

// A general allocation and its free through the manager, by request size; the lock is shared
// by every thread, so the threaded runs show what contention costs.
static void BM_PCoreAllocFree(benchmark::State& state)
{
    PCoreMemMgr::startup();
    unsigned long const size = static_cast<unsigned long>(state.range(0));
    std::vector<void*> held(64, nullptr);
    std::size_t next = 0;
    for (auto _ : state) {
        void*& slot = held[next++ % held.size()];
        if (slot && !PCoreMemMgr::free(slot))
            std::free(slot);
        slot = PCoreMemMgr::alloc(size);
        benchmark::DoNotOptimize(slot);
    }
    for (void* p : held) {
        if (p && !PCoreMemMgr::free(p))
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PCoreAllocFree)->Arg(24)->Arg(100)->Arg(4000)->Arg(100000)->ThreadRange(1, 8);

// The same pattern through the system allocator, for comparison.
static void BM_SystemAllocFree(benchmark::State& state)
{
    std::size_t const size = static_cast<std::size_t>(state.range(0));
    std::vector<void*> held(64, nullptr);
    std::size_t next = 0;
    for (auto _ : state) {
        void*& slot = held[next++ % held.size()];
        std::free(slot);
        slot = std::malloc(size);
        benchmark::DoNotOptimize(slot);
    }
    for (void* p : held)
        std::free(p);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SystemAllocFree)->Arg(24)->Arg(100)->Arg(4000)->Arg(100000)->ThreadRange(1, 8);

// A 64 KB page and its return: what every page realized for writing costs.
static void BM_PCoreBigPage(benchmark::State& state)
{
    PCoreMemMgr::startup();
    std::vector<void*> held(256, nullptr);
    std::size_t next = 0;
    for (auto _ : state) {
        void*& slot = held[next++ % held.size()];
        if (slot)
            PCoreMemMgr::freeBigPage(slot, false);
        slot = PCoreMemMgr::allocBigPage(false, false);
        benchmark::DoNotOptimize(slot);
    }
    for (void* p : held) {
        if (p)
            PCoreMemMgr::freeBigPage(p, false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PCoreBigPage)->ThreadRange(1, 8);

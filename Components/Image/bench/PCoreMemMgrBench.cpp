#include "PCoreMemMgr.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

// A general allocation and its free through the manager, by request size, with 64 allocations
// held per thread; the small sizes come from each thread's cache, the large ones take the lock
// shared by every thread, so the threaded runs show what contention costs there.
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

// One allocation and its free at once, by size, on 1 to 8 threads: the pattern of short-lived
// objects (strings, events, small vectors) that every thread makes. Run beside the system
// allocator's pairs below; the small classes come from each thread's own cache.
static void BM_PCorePair(benchmark::State& state)
{
    PCoreMemMgr::startup();
    unsigned long const size = static_cast<unsigned long>(state.range(0));
    for (auto _ : state) {
        void* p = PCoreMemMgr::alloc(size);
        benchmark::DoNotOptimize(p);
        if (!PCoreMemMgr::free(p))
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PCorePair)->Arg(100)->Arg(4000)->ThreadRange(1, 8)->UseRealTime();

// The same pairs through the global operators, which the manager serves in release builds.
static void BM_PCoreOperatorPair(benchmark::State& state)
{
    PCoreMemMgr::startup();
    std::size_t const size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = PCoreNew(size);
        benchmark::DoNotOptimize(p);
        PCoreDelete(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PCoreOperatorPair)->Arg(100)->Arg(4000)->ThreadRange(1, 8)->UseRealTime();

static void BM_SystemPair(benchmark::State& state)
{
    std::size_t const size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SystemPair)->Arg(100)->Arg(4000)->ThreadRange(1, 8)->UseRealTime();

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

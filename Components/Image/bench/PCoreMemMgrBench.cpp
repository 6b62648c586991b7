#include "PCoreMemMgr.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Checked once before timing: the manager serves the request from the kind of memory it should
// (a size class below 256 KB, a 64 KB element for a page), aligned and writable end to end, so
// that the loop does not time the system allocator or a failure.
bool pcoreBenchServes(void* p, unsigned long size, PCoreMemMgr::OwnerKind expected)
{
    if (!p || reinterpret_cast<std::uintptr_t>(p) % 16 != 0)
        return false;
    std::memset(p, 0xA5, size);
    return PCoreMemMgr::findOwner(p).kind == expected;
}

// The same for a general allocation of size, which a size class serves; skips the benchmark
// with an error otherwise.
bool pcoreBenchClassServes(benchmark::State& state, unsigned long size)
{
    void* probe = PCoreMemMgr::alloc(size);
    bool const served = pcoreBenchServes(probe, size, PCoreMemMgr::eTinyClass);
    if (!PCoreMemMgr::free(probe))
        std::free(probe);
    if (!served)
        state.SkipWithError("the manager did not serve the request from a size class");
    return served;
}

}  // namespace

// A general allocation and its free through the manager, by request size, with 64 allocations
// held per thread, in the order of a queue. Every size is served from each thread's cache; the
// threaded runs show whether threads still queue on the manager's lock. Real time: items per
// second is the throughput of all threads together, to set beside BM_SystemAllocFree.
static void BM_PCoreAllocFree(benchmark::State& state)
{
    PCoreMemMgr::startup();
    unsigned long const size = static_cast<unsigned long>(state.range(0));
    if (!pcoreBenchClassServes(state, size))
        return;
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
BENCHMARK(BM_PCoreAllocFree)->Arg(24)->Arg(100)->Arg(4000)->Arg(100000)->ThreadRange(1, 8)->UseRealTime();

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
BENCHMARK(BM_SystemAllocFree)->Arg(24)->Arg(100)->Arg(4000)->Arg(65536)->Arg(100000)->ThreadRange(1, 8)->UseRealTime();

// One allocation and its free at once, by size, on 1 to 8 threads: the pattern of short-lived
// objects (strings, events, small vectors) that every thread makes. Run beside the system
// allocator's pairs below; the small classes come from each thread's own cache.
static void BM_PCorePair(benchmark::State& state)
{
    PCoreMemMgr::startup();
    unsigned long const size = static_cast<unsigned long>(state.range(0));
    if (!pcoreBenchClassServes(state, size))
        return;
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
    if (PCoreMemMgr::routesGlobalOperators()) {
        void* probe = PCoreNew(size);
        bool const served = pcoreBenchServes(probe, size, PCoreMemMgr::eTinyClass);
        PCoreDelete(probe);
        if (!served) {
            state.SkipWithError("the operator body did not take a size class");
            return;
        }
    }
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

// A 64 KB page and its return, 256 held per thread: what every page realized for writing costs.
// Set beside BM_SystemAllocFree/65536.
static void BM_PCoreBigPage(benchmark::State& state)
{
    PCoreMemMgr::startup();
    {
        void* probe = PCoreMemMgr::allocBigPage(false, false);
        bool const served = pcoreBenchServes(probe, 65536, PCoreMemMgr::eBigPage);
        PCoreMemMgr::freeBigPage(probe, false);
        if (!served) {
            state.SkipWithError("the manager did not serve a 64 KB page from a block");
            return;
        }
    }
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
BENCHMARK(BM_PCoreBigPage)->ThreadRange(1, 8)->UseRealTime();

// Bursts: each thread takes 64 allocations, then gives all 64 back, so that every thread's cache
// runs empty and overflows in turn and the batches to and from the blocks (under the manager's
// lock) are part of what is timed. range(0): 65536 for a 64 KB page (allocBigPage), otherwise a
// general allocation of that size. An item is one allocation and its free; set beside
// BM_SystemBurst.
static void BM_PCoreBurst(benchmark::State& state)
{
    PCoreMemMgr::startup();
    unsigned long const size = static_cast<unsigned long>(state.range(0));
    bool const page = size == 65536;
    if (page) {
        void* probe = PCoreMemMgr::allocBigPage(false, false);
        bool const served = pcoreBenchServes(probe, 65536, PCoreMemMgr::eBigPage);
        PCoreMemMgr::freeBigPage(probe, false);
        if (!served) {
            state.SkipWithError("the manager did not serve a 64 KB page from a block");
            return;
        }
    } else if (!pcoreBenchClassServes(state, size)) {
        return;
    }
    constexpr int kBurst = 64;
    void* held[kBurst] = {};
    for (auto _ : state) {
        for (void*& p : held) {
            p = page ? PCoreMemMgr::allocBigPage(false, false) : PCoreMemMgr::alloc(size);
            benchmark::DoNotOptimize(p);
        }
        for (void* p : held) {
            if (page)
                PCoreMemMgr::freeBigPage(p, false);
            else if (!PCoreMemMgr::free(p))
                std::free(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_PCoreBurst)->Arg(65536)->Arg(100000)->ThreadRange(1, 8)->UseRealTime();

static void BM_SystemBurst(benchmark::State& state)
{
    std::size_t const size = static_cast<std::size_t>(state.range(0));
    constexpr int kBurst = 64;
    void* held[kBurst] = {};
    for (auto _ : state) {
        for (void*& p : held) {
            p = std::malloc(size);
            benchmark::DoNotOptimize(p);
        }
        for (void* p : held)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_SystemBurst)->Arg(65536)->Arg(100000)->ThreadRange(1, 8)->UseRealTime();

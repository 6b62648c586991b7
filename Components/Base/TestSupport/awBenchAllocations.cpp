#include "awBenchAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if !VQ_ROUTE_GLOBAL_NEW
namespace {
std::atomic<long> s_benchAllocations{0};
// Out of line, so the compiler does not see free() meet a pointer from the replaced operator new.
__attribute__((noinline)) void releaseBenchBlock(void* p) { std::free(p); }
} // namespace

void* operator new(std::size_t size)
{
    s_benchAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The nothrow form too (std::stable_sort's buffer): otherwise its block would come from the
// runtime's allocator and meet free() here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    s_benchAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { releaseBenchBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { releaseBenchBlock(p); }
void operator delete(void* p, std::size_t) noexcept { releaseBenchBlock(p); }

long awBench::allocationCount() { return s_benchAllocations.load(std::memory_order_relaxed); }
#else
long awBench::allocationCount() { return 0; }
#endif

#pragma once
// Counts the allocations a benchmark makes, by replacing the global operator new of the benchmark
// executable that links Base_BenchSupport. Builds that route operator new through the paint-core
// memory manager (release builds) count nothing: configure with -DVQ_ROUTE_GLOBAL_NEW=OFF to see
// the counts.

namespace awBench {

// True when allocationCount() counts.
#if VQ_ROUTE_GLOBAL_NEW
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;
#endif

// Every operator new (plain and nothrow) of the process so far; 0 when not counting.
long allocationCount();

} // namespace awBench

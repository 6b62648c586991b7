// The topology streams: writing and reading a shell of 33 unit squares side by side (132 tedges, so
// the twin table is allocated; neighbours twinned across faces) and of the closed unit cube (24
// tedges in local tables), and the whole check of the cube shell. Items are tedges.

#include "agGeneric.h"
#include "agKernel.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestTopology.h"

#include <benchmark/benchmark.h>

namespace {

AG_SHELL* topologyBenchShell(int faces) { return faces == 6 ? agTestCubeShell() : agTestStripShell(faces); }

void BM_TopologyShellWrite(benchmark::State& state)
{
    agTestRegisterClasses();
    agTestMemoryHooks hooks;
    ag_ob* shell = reinterpret_cast<ag_ob*>(topologyBenchShell(static_cast<int>(state.range(0))));
    // One stream whose buffer stays allocated: growing it anew each time measures the allocator.
    agTestMemoryStream out;
    for (auto _ : state) {
        out.bytes.clear();
        if (ag_write(shell, &out) != 0)
            state.SkipWithError("the shell was not written");
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * 4 * state.range(0));
    ag_delete(&shell);
}
BENCHMARK(BM_TopologyShellWrite)->Arg(6)->Arg(33)->Unit(benchmark::kMicrosecond);

void BM_TopologyShellRead(benchmark::State& state)
{
    agTestRegisterClasses();
    agTestMemoryHooks hooks;
    ag_ob* shell = reinterpret_cast<ag_ob*>(topologyBenchShell(static_cast<int>(state.range(0))));
    agTestMemoryStream bytes;
    ag_write(shell, &bytes);
    ag_delete(&shell);
    for (auto _ : state) {
        agTestMemoryStream in{bytes.bytes, 0};
        ag_ob* again = ag_read(&in);
        if (!again)
            state.SkipWithError("the shell was not read");
        state.PauseTiming();
        ag_delete(&again);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 4 * state.range(0));
}
BENCHMARK(BM_TopologyShellRead)->Arg(6)->Arg(33)->Unit(benchmark::kMicrosecond);

void BM_TopologyCubeCheck(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_ob* shell = reinterpret_cast<ag_ob*>(agTestCubeShell());
    for (auto _ : state)
        if (ag_check(shell) != 0)
            state.SkipWithError("the cube does not check");
    state.SetItemsProcessed(state.iterations() * 24);
    ag_delete(&shell);
}
BENCHMARK(BM_TopologyCubeCheck)->Unit(benchmark::kMicrosecond);

} // namespace

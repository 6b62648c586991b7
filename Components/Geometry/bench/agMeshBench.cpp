// Meshes: copy (through the label tables) and the cascading delete of triangulated grids of 10^3,
// 10^4 and 10^5 vertices; both should grow linearly. Items are vertices.

#include "agGeneric.h"
#include "agKernel.h"
#include "agTestClasses.h"
#include "agTestMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

AG_MESH* meshBenchGrid(long vertices)
{
    // The side is the rounded square root and the other count is an integer quotient, so the
    // product can fall short of the request: 1000 gives 32 by 31, which is 992.
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(vertices))));
    return agTestMeshGrid(side, static_cast<int>(vertices / side));
}

void BM_MeshCopy(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_ob* mesh = reinterpret_cast<ag_ob*>(meshBenchGrid(state.range(0)));
    for (auto _ : state) {
        ag_ob* copy = ag_copy(mesh);
        if (!copy)
            state.SkipWithError("the mesh was not copied");
        // Deleting the copy each pass keeps meshes from piling up, and the pause keeps that cost
        // out of the copy time.
        state.PauseTiming();
        ag_delete(&copy);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ag_delete(&mesh);
}
// Sizes step by ten, so linear growth shows as a steady items rate.
BENCHMARK(BM_MeshCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MeshDelete(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_ob* mesh = reinterpret_cast<ag_ob*>(meshBenchGrid(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Deletion uses up its mesh, so each pass needs a new copy, made off the clock.
        ag_ob* copy = ag_copy(mesh);
        state.ResumeTiming();
        ag_delete(&copy);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ag_delete(&mesh);
}
BENCHMARK(BM_MeshDelete)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

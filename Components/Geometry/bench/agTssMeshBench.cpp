// Tessellation meshes: handing out items from the pools (per item, at the default block sizes and
// at one block for all), and the stream of a triangulated grid of 10^3 to 10^5 polygons written
// and read back. Items are polygons (edges and vertices come with them).

#include "agGeneric.h"
#include "agKernel.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTssMesh.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A grid of quads, each split into two triangles whose diagonal edges are twins; about `polygons`
// polygons.
AG_TSS_MESH* tssBenchGrid(int polygons)
{
    // Finds the smallest side with 2 * side * side >= polygons. For 1000, side 22 gives 968, so
    // the loop stops at 23 and the mesh has 1058 polygons.
    int side = 1;
    while (2 * side * side < polygons)
        ++side;
    AG_TSS_MESH* m = ag_tss_fetch_mesh(20, 40, 20);
    std::vector<AG_TSS_VERT*> verts;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            AG_TSS_VERT* v = ag_tss_fetch_vert(m);
            v->position[0] = i;
            v->position[1] = j;
            ag_tss_mesh_add_vert(m, v);
            verts.push_back(v);
        }
    // Vertices were stored row by row with side + 1 per row; with side 23, at(2, 1) is entry 1 *
    // 24 + 2 = 26.
    auto at = [&](int i, int j) { return verts[static_cast<std::size_t>(j * (side + 1) + i)]; };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            // Both triangles run counterclockwise, so they cross their shared diagonal in opposite
            // directions, as twins do.
            AG_TSS_VERT* corner[2][3] = {{at(i, j), at(i + 1, j), at(i + 1, j + 1)},
                                         {at(i, j), at(i + 1, j + 1), at(i, j + 1)}};
            AG_TSS_EDGE* diagonal[2] = {nullptr, nullptr};
            for (int k = 0; k < 2; ++k) {
                AG_TSS_POLY* p = ag_tss_fetch_poly(m);
                AG_TSS_EDGE* e[3];
                for (int n = 0; n < 3; ++n) {
                    e[n] = ag_tss_fetch_edge(m);
                    e[n]->owner = p;
                    e[n]->start = corner[k][n];
                    e[n]->end = corner[k][(n + 1) % 3];
                    e[n]->start_data.uv[0] = corner[k][n]->position[0];
                    e[n]->end_data.uv[0] = corner[k][(n + 1) % 3]->position[0];
                    // Later triangles overwrite this, so a vertex keeps the last edge built that
                    // starts at it; any such edge is a valid start.
                    corner[k][n]->first_edge = e[n];
                    ag_tss_mesh_add_edge(m, e[n]);
                }
                // The ring is closed in a second loop because each edge needs its neighbours to
                // exist already; (n + 2) % 3 is the previous index, so edge 0 points back to edge
                // 2.
                for (int n = 0; n < 3; ++n) {
                    e[n]->next_in_poly = e[(n + 1) % 3];
                    e[n]->prev_in_poly = e[(n + 2) % 3];
                }
                // The diagonal closes the first triangle as its edge 2 and opens the second as its
                // edge 0.
                diagonal[k] = k == 0 ? e[2] : e[0];
                p->edge_count = 3;
                p->first_edge = e[0];
                ag_tss_mesh_add_poly(m, p);
            }
            // Only the diagonals are paired; sides shared by neighbouring quads get no twin here.
            diagonal[0]->twin = diagonal[1];
            diagonal[1]->twin = diagonal[0];
        }
    return m;
}

void BM_TssFetchPolygon(benchmark::State& state)
{
    agTestRegisterClasses();
    const int count = static_cast<int>(state.range(0));
    // With 100000 polygons, blocks of 20 mean 5000 blocks, against a single one when the argument
    // is 1.
    const int block = state.range(1) ? count : 20;
    for (auto _ : state) {
        AG_TSS_MESH* m = ag_tss_fetch_mesh(block, block, block);
        for (int i = 0; i < count; ++i)
            ag_tss_mesh_add_poly(m, ag_tss_fetch_poly(m));
        benchmark::DoNotOptimize(m->polys);
        // Returning the mesh is timed too, so the cost per item includes setting up and tearing
        // down the pools.
        ag_tss_return_mesh(&m);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TssFetchPolygon)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);

void BM_TssWrite(benchmark::State& state)
{
    agTestRegisterClasses();
    agTestMemoryHooks hooks;
    AG_TSS_MESH* m = tssBenchGrid(static_cast<int>(state.range(0)));
    ag_ob* mesh = reinterpret_cast<ag_ob*>(m);
    agTestMemoryStream out;
    for (auto _ : state) {
        // The stream is emptied but kept between iterations, so each write starts from no bytes
        // without a new stream object.
        out.bytes.clear();
        if (ag_write(mesh, &out) != 0)
            state.SkipWithError("the mesh was not written");
        benchmark::DoNotOptimize(out.bytes.data());
    }
    // The actual polygon count is used, since the grid rounds the request up; it must be read
    // before the mesh is deleted.
    state.SetItemsProcessed(state.iterations() * m->poly_count);
    ag_delete(&mesh);
}
BENCHMARK(BM_TssWrite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TssRead(benchmark::State& state)
{
    agTestRegisterClasses();
    agTestMemoryHooks hooks;
    ag_ob* mesh = reinterpret_cast<ag_ob*>(tssBenchGrid(static_cast<int>(state.range(0))));
    // Saved now because the mesh is gone by the time the items are counted.
    const int polygons = reinterpret_cast<AG_TSS_MESH*>(mesh)->poly_count;
    agTestMemoryStream bytes;
    if (ag_check(mesh) != 0 || ag_write(mesh, &bytes) != 0)
        state.SkipWithError("the grid is not sound");
    ag_delete(&mesh);
    for (auto _ : state) {
        // Each read gets its own copy of the bytes, positioned at the start; that copy and the
        // deletion below are inside the timing.
        agTestMemoryStream in{bytes.bytes, 0};
        ag_ob* again = ag_read(&in);
        if (!again)
            state.SkipWithError("the mesh was not read");
        ag_delete(&again);
    }
    state.SetItemsProcessed(state.iterations() * polygons);
}
BENCHMARK(BM_TssRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

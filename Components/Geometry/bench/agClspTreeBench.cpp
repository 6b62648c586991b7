// Closest points on a bicubic of 20 x 20 patches (agTestWavyBicubic(20)) for 10 000 points along a
// path over it (up to 0.3 off the surface): queries per second, tree nodes allocated per query and
// kernel allocations per query (with the patch conversions of leaf building)
// with one tree kept and reused between queries, with the kept records re-split for every query
// (reuse flag 0), with a new tree built and freed for every query, and through ag_cls_pt_srf. The
// same surface and points may be timed by hand through SISL's s1954 or Open CASCADE's
// GeomAPI_ProjectPointOnSurf in a separate program.

#include "Projection/agClspTree.h"
#include "Projection/agSrfClosest.h"
#include "agGeneric.h"
#include "agTestClasses.h"
#include "agTestStream.h"
#include "agTestSurfaces.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

enum ClspTreeBenchMode { kClspTreeKept = 0,
                         kClspTreeResplit = 1,
                         kClspTreeFresh = 2,
                         kClspTreeClsPtSrf = 3 };

int clspTreeBenchNodes(const as_st* n)
{
    if (!n)
        return 0;
    int count = 1;
    for (const as_st* c : n->child)
        count += clspTreeBenchNodes(c);
    return count;
}

std::vector<double> clspTreeBenchPath(ag_surface* s)
{
    std::vector<double> points;
    for (int i = 0; i < 10000; ++i) {
        const double t = i / 9999.0;
        const double u = 0.5 + 19.0 * t, v = 10.0 + 8.0 * std::sin(6.2831853 * t);
        double S[3], N[3];
        ag_eval2_0normal(u, v, reinterpret_cast<ag_ob*>(s), 1, S, N);
        const double off = 0.3 * std::sin(40.0 * t);
        for (int k = 0; k < 3; ++k)
            points.push_back(S[k] + off * N[k]);
    }
    return points;
}

void BM_ClosestPointAlongAPath(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* s = agTestWavyBicubic(20);
    const std::vector<double> points = clspTreeBenchPath(s);
    const int mode = static_cast<int>(state.range(0));
    as_st* tree = nullptr;
    std::size_t i = 0;
    double uv[2];
    int err = 0;
    agTestCountingAllocator counting;
    const int allocationsBefore = agTestCountingAllocator::allocations();
    for (auto _ : state) {
        const double* P = &points[3 * i];
        double bound = 0.0;
        switch (mode) {
        case kClspTreeKept:
            benchmark::DoNotOptimize(as_clsp_srf_tree(s, P, &bound, &tree, 0, 1, uv));
            break;
        case kClspTreeResplit:
            benchmark::DoNotOptimize(as_clsp_srf_tree(s, P, &bound, &tree, 0, 0, uv));
            break;
        case kClspTreeFresh:
            benchmark::DoNotOptimize(as_clsp_srf_tree(s, P, &bound, &tree, 0, 1, uv));
            as_db_st(&tree);
            break;
        default:
            benchmark::DoNotOptimize(ag_cls_pt_srf(s, P, uv, &err));
            break;
        }
        i = (i + 1) % (points.size() / 3);
    }
    state.counters["allocations"] =
        (agTestCountingAllocator::allocations() - allocationsBefore) / static_cast<double>(state.iterations());
    // Tree nodes allocated per query: a kept tree's records spread over the queries; a new tree's
    // counted over the first 1000 points afterwards (outside the timing).
    double nodes = clspTreeBenchNodes(tree) / static_cast<double>(state.iterations());
    if (mode == kClspTreeFresh) {
        long total = 0;
        for (int k = 0; k < 1000; ++k) {
            double bound = 0.0;
            as_clsp_srf_tree(s, &points[3 * k], &bound, &tree, 0, 1, uv);
            total += clspTreeBenchNodes(tree);
            as_db_st(&tree);
        }
        nodes = total / 1000.0;
    }
    if (mode != kClspTreeClsPtSrf)
        state.counters["nodes"] = nodes;
    state.SetItemsProcessed(state.iterations());
    as_db_st(&tree);
    ag_db_srf(&s);
}
BENCHMARK(BM_ClosestPointAlongAPath)
    ->Arg(kClspTreeKept)
    ->Arg(kClspTreeResplit)
    ->Arg(kClspTreeFresh)
    ->Arg(kClspTreeClsPtSrf);

} // namespace

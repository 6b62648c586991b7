// Tedge evaluations per second with one derivative on the crease of a cylinder and a tilted plane
// (agTestCrease: the edge the exact meeting ellipse, e_tol and pe_tol 1e-4), by kind: 1 the edge
// itself, -2 the plane's exact pcurve (t on the edge, the pcurve parameter found by the plane
// iteration), 4 the edge projected onto the cylinder, 6 the meeting curve of both surfaces, each
// at 1024 parameters spread over the edge, with the kernel allocations per evaluation. Every
// classification and edge-face step pays one of these.

#include "Projection/agTedgeEval.h"
#include "agCurveQuery.h"
#include "agTestClasses.h"
#include "agTestCrease.h"
#include "agTestStream.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

void BM_TedgeEvaluation(benchmark::State& state)
{
    agTestRegisterClasses();
    const int kind = static_cast<int>(state.range(0));
    {
        agTestCrease crease;
        AG_TEDGE* te = kind == -2 ? &crease.tw : &crease.te;
        std::mt19937 random(113);
        std::uniform_real_distribution<double> parameter(0.0, 4.0);
        std::vector<double> ts(1024);
        for (double& t : ts)
            t = parameter(random);
        double P[3], D[3];
        ag_cpoint e[2];
        ag_cpoint* list = ag_set_cp1(&e[0], &e[1], P, D);
        std::size_t i = 0;
        int status = 0, err = 0;
        agTestCountingAllocator counting;
        const int allocationsBefore = agTestCountingAllocator::allocations();
        for (auto _ : state) {
            ag_eval_te(ts[i], 1, te, kind, list, nullptr, nullptr, nullptr, nullptr, &status, &err);
            benchmark::DoNotOptimize(P[0]);
            i = (i + 1) % ts.size();
        }
        const double evaluations = static_cast<double>(state.iterations());
        state.counters["allocations"] = (agTestCountingAllocator::allocations() - allocationsBefore) / evaluations;
        state.counters["failed"] = status != 0 || err != 0 ? 1.0 : 0.0;
        state.SetItemsProcessed(state.iterations());
    }
    ag_cleanup();
}
BENCHMARK(BM_TedgeEvaluation)->Arg(1)->Arg(-2)->Arg(4)->Arg(6);

} // namespace

// Points per second of B-spline evaluation on a 50-span cubic through the class eval method (span
// search from the cursor, de Boor, differencing, the quotient rule): 2-D and 3-D, polynomial and
// rational, 0 to 2 derivatives, parameters in increasing order (the cursor moves at most one span)
// and shuffled (every call searches). Args: dim, rational, nd, shuffled.

#include "agGeneric.h"
#include "agSpline.h"
#include "agSplineEval.h"
#include "agTestClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kSpans = 50;
constexpr int kDegree = 3;
constexpr int kParameters = 4096;

struct Cubic {
    Cubic(int dim, bool rational)
    {
        agTestRegisterClasses();
        std::vector<double> P;
        for (int i = 0; i < kSpans + kDegree; ++i) {
            P.push_back(i);
            P.push_back(std::sin(0.7 * i));
            if (dim == 3)
                P.push_back(std::cos(0.3 * i));
            if (rational)
                P.push_back(0.75 + 0.25 * std::cos(1.3 * i));
        }
        int error = 0;
        bs = ag_bs_array(kDegree, kSpans, nullptr, 0, P.data(), dim, rational ? 1 : 0, &error);
    }
    ~Cubic() { ag_db_bs(&bs); }
    ag_spline* bs = nullptr;
};

std::vector<double> parameters(bool shuffled)
{
    std::vector<double> t(kParameters);
    for (int i = 0; i < kParameters; ++i)
        t[i] = kSpans * (i + 0.5) / kParameters;
    if (shuffled)
        std::shuffle(t.begin(), t.end(), std::mt19937(12345));
    return t;
}

void BM_SplineEval(benchmark::State& state)
{
    const int dim = static_cast<int>(state.range(0));
    const bool rational = state.range(1) != 0;
    const int nd = static_cast<int>(state.range(2));
    Cubic cubic(dim, rational);
    if (!cubic.bs) {
        state.SkipWithError("no spline");
        return;
    }
    auto* ob = reinterpret_cast<ag_ob*>(cubic.bs);
    const std::vector<double> t = parameters(state.range(3) != 0);
    double v[3][3];
    double* result[3] = {v[0], v[1], v[2]};
    for (auto _ : state) {
        for (double ti : t)
            benchmark::DoNotOptimize(ag_eval1_n(ti, ob, 1, nd, result));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_SplineEval)
    ->ArgNames({"dim", "rat", "nd", "shuffled"})
    ->ArgsProduct({{2, 3}, {0, 1}, {0, 1, 2}, {0, 1}});

// The span evaluator alone, the cursor placed by the caller: what de Boor itself costs.
void BM_SpanEvalOnly(benchmark::State& state)
{
    Cubic cubic(static_cast<int>(state.range(0)), false);
    if (!cubic.bs) {
        state.SkipWithError("no spline");
        return;
    }
    const std::vector<double> t = parameters(false);
    double v[3][3];
    double* result[3] = {v[0], v[1], v[2]};
    for (auto _ : state) {
        for (double ti : t) {
            ag_find_cnode(ti, cubic.bs);
            benchmark::DoNotOptimize(ag_eval_span_n(ti, 1, cubic.bs, result));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_SpanEvalOnly)->Arg(2)->Arg(3);

} // namespace

// The Bezier store against building and destroying each Bezier; the box of a 50-span cubic after
// it was marked invalid; a 2-D rotation of a 90-point spline, as placing a French curve does.

#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agTestClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

ag_spline* wavyCubic(int points)
{
    agTestRegisterClasses();
    std::vector<double> P;
    for (int i = 0; i < points; ++i) {
        P.push_back(i);
        P.push_back(std::sin(0.7 * i));
    }
    return ag_bs_array(3, points - 3, nullptr, 0, P.data(), 2, 0, nullptr);
}

// Arg: 1 through the store, 0 built and destroyed every time.
void BM_BezierGetAndReturn(benchmark::State& state)
{
    agTestRegisterClasses();
    const bool stored = state.range(0) != 0;
    for (auto _ : state) {
        ag_spline* bs = stored ? ag_Bez_get(3, 0, AG_BEZIER, 2) : ag_bld_bs_kn(2, nullptr, nullptr, AG_BEZIER, 3, 1, 0, 0, 1);
        benchmark::DoNotOptimize(bs);
        if (stored)
            ag_Bez_ret(&bs);
        else
            ag_db_bs(&bs);
    }
    ag_cleanup();
}
BENCHMARK(BM_BezierGetAndReturn)->Arg(0)->Arg(1);

void BM_BoxAfterBoxdel(benchmark::State& state)
{
    ag_spline* bs = wavyCubic(53);
    auto* ob = reinterpret_cast<ag_ob*>(bs);
    for (auto _ : state) {
        ag_boxdel(ob);
        benchmark::DoNotOptimize(ag_box(ob));
    }
    ag_db_bs(&bs);
}
BENCHMARK(BM_BoxAfterBoxdel);

void BM_RotateSpline(benchmark::State& state)
{
    ag_spline* bs = wavyCubic(90);
    auto* ob = reinterpret_cast<ag_ob*>(bs);
    double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    for (auto _ : state)
        benchmark::DoNotOptimize(ag_rotate(ob, origin, axis, 1.0));
    ag_db_bs(&bs);
}
BENCHMARK(BM_RotateSpline);

} // namespace

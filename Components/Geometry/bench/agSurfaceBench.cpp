// Points per second of surface evaluation through the class eval method (ag_eval2_n: patch
// placement from the cursor, de Boor across the patch in u and v, the derivative reordering) on a
// bicubic of 10 x 10 spans, 0 to 2 derivatives, parameters row by row (the cursor moves at most
// one patch) and shuffled; evaluations per second of triangular Bezier patches of degree 3 and 6.
// bench/sisl/ (built apart) runs the same surface workload through SISL's s1421.

#include "agGeneric.h"
#include "agSurface.h"
#include "agTestClasses.h"
#include "agTestSurfaces.h"
#include "agTriangle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kSurfaceSpans = 10;
constexpr int kGrid = 64; // kGrid x kGrid parameter pairs

std::vector<double> surfaceParameters(bool shuffled)
{
    std::vector<double> uv;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            uv.push_back(kSurfaceSpans * (i + 0.5) / kGrid);
            uv.push_back(kSurfaceSpans * (j + 0.5) / kGrid);
        }
    if (shuffled) {
        std::vector<int> order(kGrid * kGrid);
        for (int k = 0; k < kGrid * kGrid; ++k)
            order[k] = k;
        std::shuffle(order.begin(), order.end(), std::mt19937(12345));
        std::vector<double> out;
        for (int k : order) {
            out.push_back(uv[2 * k]);
            out.push_back(uv[2 * k + 1]);
        }
        return out;
    }
    return uv;
}

void BM_SurfaceEval(benchmark::State& state)
{
    agTestRegisterClasses();
    ag_surface* srf = agTestWavyBicubic(kSurfaceSpans);
    if (!srf) {
        state.SkipWithError("no surface");
        return;
    }
    auto* ob = reinterpret_cast<ag_ob*>(srf);
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> uv = surfaceParameters(state.range(1) != 0);
    double v[6][3];
    double* result[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    // The first answer is checked before timing: the surface's corner point.
    double corner[3];
    if (ag_eval2_0(0.0, 0.0, ob, corner) != 0 || corner[0] != 0.0 || corner[1] != 0.0) {
        state.SkipWithError("wrong corner");
        ag_db_srf(&srf);
        return;
    }
    for (auto _ : state) {
        for (std::size_t k = 0; k < uv.size(); k += 2)
            benchmark::DoNotOptimize(ag_eval2_n(uv[k], uv[k + 1], ob, 1, n, result));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
    ag_db_srf(&srf);
}
BENCHMARK(BM_SurfaceEval)->ArgNames({"n", "shuffled"})->ArgsProduct({{0, 1, 2}, {0, 1}});

void BM_TriangleEval(benchmark::State& state)
{
    agTestRegisterClasses();
    const int degree = static_cast<int>(state.range(0));
    ag_ob* ob = ag_create(AG_TRIBEZIER_ID);
    auto* tri = reinterpret_cast<AG_TRIBEZIER*>(ob);
    ag_tri_set_fields(tri, degree, 3, 0, 0);
    const int count = ag_tri_point_count(tri);
    tri->P = ag_al_dbl(3 * count);
    int index = 0;
    for (int r = 0; r <= degree; ++r)
        for (int k = 0; k <= r; ++k, ++index) {
            tri->P[3 * index] = static_cast<double>(r - k) / degree;
            tri->P[3 * index + 1] = static_cast<double>(k) / degree;
            tri->P[3 * index + 2] = std::sin(1.7 * index);
        }
    const int n = static_cast<int>(state.range(1));
    std::vector<double> ab;
    std::mt19937 random(777);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 4096; ++k) {
        double a = unit(random), b = unit(random);
        if (a + b > 1) {
            a = 1 - a;
            b = 1 - b;
        }
        ab.push_back(a);
        ab.push_back(b);
    }
    double v[6][3];
    double* result[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    for (auto _ : state) {
        for (std::size_t k = 0; k < ab.size(); k += 2)
            benchmark::DoNotOptimize(ag_eval2_n(ab[k], ab[k + 1], ob, 1, n, result));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4096);
    ag_delete(&ob);
}
BENCHMARK(BM_TriangleEval)->ArgNames({"degree", "n"})->ArgsProduct({{3, 6}, {0, 2}});

} // namespace

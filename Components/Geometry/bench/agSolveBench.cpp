// Polynomial zeros: roots per second of ag_ply_zero and ag_ply_zero_x on random degree-8
// polynomials with four to eight real roots in [0, 1] (the size of a cubic span's perpendicularity
// polynomial), with function evaluations per root; and ag_zeroin against plain bisection on the
// brackets of those roots (evaluations per root to full precision). bench/occt/ runs the same
// brackets through OpenCascade's math_BracketedRoot, built apart.

#include "Intersection/agZeroin.h"
#include "agKernel.h"
#include "agSolve.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct SolveBenchPolynomial {
    std::vector<double> p;
    std::vector<double> roots;
};

// 256 monic-times-scale polynomials of degree 8: 4 to 8 real roots in [0, 1], the rest from
// quadratic factors without real roots.
std::vector<SolveBenchPolynomial> solveBenchPolynomials()
{
    ag_init();
    std::mt19937 random(97);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<SolveBenchPolynomial> out(256);
    for (SolveBenchPolynomial& poly : out) {
        poly.p = {1.0 + unit(random)};
        auto times = [&](const std::vector<double>& f) {
            std::vector<double> r(poly.p.size() + f.size() - 1, 0.0);
            for (std::size_t i = 0; i < poly.p.size(); ++i)
                for (std::size_t j = 0; j < f.size(); ++j)
                    r[i + j] += poly.p[i] * f[j];
            poly.p = r;
        };
        const int real = 4 + 2 * static_cast<int>(unit(random) * 3);
        for (int i = 0; i < real; ++i) {
            const double r = unit(random);
            poly.roots.push_back(r);
            times({-r, 1.0});
        }
        while (poly.p.size() < 9) {
            const double c = unit(random), d = 0.05 + unit(random);
            times({c * c + d * d, -2.0 * c, 1.0});
        }
    }
    return out;
}

long sSolveBenchCalls = 0;
double solveBenchValue(double x, void* data)
{
    ++sSolveBenchCalls;
    const auto* poly = static_cast<const SolveBenchPolynomial*>(data);
    return ag_horner1(poly->p.data(), 8, x);
}

template <int (*Find)(const double*, int, double, int, double, int, double*)>
void BM_PolynomialZeros(benchmark::State& state)
{
    const auto polys = solveBenchPolynomials();
    double roots[10];
    long found = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        found += Find(polys[i].p.data(), 8, 0.0, 1, 1.0, 1, roots);
        i = (i + 1) % polys.size();
    }
    state.SetItemsProcessed(found);
    state.counters["roots_per_call"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK_TEMPLATE(BM_PolynomialZeros, ag_ply_zero);
BENCHMARK_TEMPLATE(BM_PolynomialZeros, ag_ply_zero_x);

// The brackets of the roots: between the midpoints to the neighbouring roots.
std::vector<std::pair<double, double>> solveBenchBrackets(const SolveBenchPolynomial& poly)
{
    std::vector<double> r = poly.roots;
    std::sort(r.begin(), r.end());
    std::vector<std::pair<double, double>> out;
    for (std::size_t k = 0; k < r.size(); ++k) {
        const double lo = k == 0 ? r[k] - 0.01 : 0.5 * (r[k - 1] + r[k]);
        const double hi = k + 1 == r.size() ? r[k] + 0.01 : 0.5 * (r[k] + r[k + 1]);
        out.push_back({lo, hi});
    }
    return out;
}

void BM_ZeroinPerRoot(benchmark::State& state)
{
    const auto polys = solveBenchPolynomials();
    long roots = 0;
    sSolveBenchCalls = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        for (auto [lo, hi] : solveBenchBrackets(polys[i])) {
            benchmark::DoNotOptimize(ag_zeroin(lo, hi, 0.0, &solveBenchValue, const_cast<SolveBenchPolynomial*>(&polys[i])));
            ++roots;
        }
        i = (i + 1) % polys.size();
    }
    state.SetItemsProcessed(roots);
    state.counters["evaluations_per_root"] = static_cast<double>(sSolveBenchCalls) / static_cast<double>(roots);
}
BENCHMARK(BM_ZeroinPerRoot);

void BM_BisectionPerRoot(benchmark::State& state)
{
    const auto polys = solveBenchPolynomials();
    long roots = 0;
    sSolveBenchCalls = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        auto* poly = const_cast<SolveBenchPolynomial*>(&polys[i]);
        for (auto [lo, hi] : solveBenchBrackets(polys[i])) {
            double flo = solveBenchValue(lo, poly);
            solveBenchValue(hi, poly);
            for (;;) {
                const double mid = 0.5 * (lo + hi);
                if (mid <= lo || mid >= hi)
                    break;
                const double f = solveBenchValue(mid, poly);
                if ((f < 0) == (flo < 0))
                    lo = mid, flo = f;
                else
                    hi = mid;
            }
            benchmark::DoNotOptimize(lo);
            ++roots;
        }
        i = (i + 1) % polys.size();
    }
    state.SetItemsProcessed(roots);
    state.counters["evaluations_per_root"] = static_cast<double>(sSolveBenchCalls) / static_cast<double>(roots);
}
BENCHMARK(BM_BisectionPerRoot);

} // namespace

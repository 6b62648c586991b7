// The workload of agClspTreeBench.cpp through SISL's s1954 (closest points of a surface): the same
// bicubic of 20 x 20 patches (knots 0 to 20 clamped, P(i, j) = (i, j, sin 0.7i cos 0.3j +
// 0.1ij/23)) and the same 10 000-point path over it (up to 0.3 off along the normal); of the points
// s1954 returns the nearest is taken (evaluated with s1421). Prints nanoseconds per query and the
// largest distance found.

#include <sisl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main()
{
    const int spans = 20, order = 4, n = spans + 3;
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < spans; ++i)
        knots.push_back(i);
    for (int i = 0; i < 4; ++i)
        knots.push_back(spans);
    std::vector<double> coef;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            coef.push_back(i);
            coef.push_back(j);
            coef.push_back(std::sin(0.7 * i) * std::cos(0.3 * j) + 0.1 * i * j / n);
        }
    SISLSurf* surface = newSurf(n, n, order, order, knots.data(), knots.data(), coef.data(), 1, 3, 1);
    if (!surface)
        return 1;
    int ileft1 = 0, ileft2 = 0, status = 0;
    std::vector<double> queries;
    for (int i = 0; i < 10000; ++i) {
        const double t = i / 9999.0;
        double uv[2] = {0.5 + 19.0 * t, 10.0 + 8.0 * std::sin(6.2831853 * t)};
        double out[9], normal[3];
        s1421(surface, 1, uv, &ileft1, &ileft2, out, normal, &status);
        const double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        const double off = 0.3 * std::sin(40.0 * t);
        for (int k = 0; k < 3; ++k)
            queries.push_back(out[k] + off * normal[k] / len);
    }
    using clock = std::chrono::steady_clock;
    double largest = 0.0;
    const auto start = clock::now();
    for (std::size_t q = 0; q < queries.size() / 3; ++q) {
        double* P = &queries[3 * q];
        int points = 0, curves = 0;
        double* params = nullptr;
        SISLIntcurve** found = nullptr;
        s1954(surface, P, 3, 1e-10, 1e-8, &points, &params, &curves, &found, &status);
        double best = HUGE_VAL;
        for (int k = 0; k < points; ++k) {
            double out[3], normal[3];
            s1421(surface, 0, &params[2 * k], &ileft1, &ileft2, out, normal, &status);
            const double d = std::sqrt((out[0] - P[0]) * (out[0] - P[0]) + (out[1] - P[1]) * (out[1] - P[1]) +
                                       (out[2] - P[2]) * (out[2] - P[2]));
            best = std::fmin(best, d);
        }
        if (points > 0)
            largest = std::fmax(largest, best);
        std::free(params);
        if (found)
            freeIntcrvlist(found, curves);
    }
    const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count() / (queries.size() / 3);
    std::printf("s1954: %.0f ns per query (largest distance %g)\n", ns, largest);
    freeSurf(surface);
    return 0;
}

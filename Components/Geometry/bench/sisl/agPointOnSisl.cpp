// The workload of agPointOnBench.cpp through SISL: the same clamped rational cubic of 20 spans
// (control points and weights from the same generator and seed, knots 0 to 20), 1024 query points
// on it, 1e-7 and 50 units off along its normal (the same generator and seed), each intersected
// with the curve by s1871 at tolerance 1e-6. Prints nanoseconds per query and how many queries
// found the point on the curve.

#include <sisl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main()
{
    std::mt19937 random(20);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0), weight(0.5, 1.5);
    std::vector<double> coef; // homogeneous: x w, y w, w
    for (int i = 0; i < 23; ++i) {
        const double x = coordinate(random);
        const double y = coordinate(random);
        const double w = weight(random);
        coef.insert(coef.end(), {x * w, y * w, w});
    }
    std::vector<double> knots{0.0, 0.0, 0.0, 0.0};
    for (int i = 1; i < 20; ++i)
        knots.push_back(i);
    knots.insert(knots.end(), {20.0, 20.0, 20.0, 20.0});
    SISLCurve* curve = newCurve(23, 4, knots.data(), coef.data(), 2, 2, 1);
    for (const double offset : {0.0, 1e-7, 50.0}) {
        std::mt19937 along(98);
        std::uniform_real_distribution<double> parameter(0.0, 20.0);
        std::vector<double> queries;
        for (int i = 0; i < 1024; ++i) {
            int left = 0, status = 0;
            double derivatives[4];
            s1221(curve, 1, parameter(along), &left, derivatives, &status);
            const double speed = std::hypot(derivatives[2], derivatives[3]);
            queries.push_back(derivatives[0] - offset * derivatives[3] / speed);
            queries.push_back(derivatives[1] + offset * derivatives[2] / speed);
        }
        using clock = std::chrono::steady_clock;
        const int rounds = 5;
        int on = 0;
        const auto start = clock::now();
        for (int r = 0; r < rounds; ++r)
            for (std::size_t i = 0; i < queries.size(); i += 2) {
                int points = 0, curves = 0, status = 0;
                double* parameters = nullptr;
                SISLIntcurve** intersections = nullptr;
                s1871(curve, &queries[i], 2, 1e-6, &points, &parameters, &curves, &intersections, &status);
                on += points > 0 || curves > 0 ? 1 : 0;
                std::free(parameters);
                if (intersections)
                    freeIntcrvlist(intersections, curves);
            }
        const double ns =
            std::chrono::duration<double, std::nano>(clock::now() - start).count() / (rounds * queries.size() / 2);
        std::printf("offset %g: %.0f ns per query, %d of %zu on the curve\n", offset, ns, on / rounds,
                    queries.size() / 2);
    }
    freeCurve(curve);
    return 0;
}

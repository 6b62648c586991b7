// Curves the tests and benchmarks share.

#include "agTestCurves.h"

#include <cmath>
#include <vector>

ag_spline* agTestFrenchCurveSpline()
{
    constexpr int spans = 50, degree = 3, points = spans + degree;
    std::vector<double> Pw;
    for (int i = 0; i < points; ++i) {
        const int k = i == points - 1 ? 0 : i;
        const double a = 2.0 * M_PI * k / (points - 1);
        const double r = 100.0 + 20.0 * std::sin(3.0 * a) + 7.0 * std::cos(7.0 * a);
        Pw.push_back(r * std::cos(a) * 1.3);
        Pw.push_back(r * std::sin(a));
        Pw.push_back(1.0 + 0.5 * std::sin(5.0 * a + 0.3 * k));
    }
    Pw[3 * (points - 1) + 2] = Pw[2];
    int error = 0;
    return ag_bs_array(degree, spans, nullptr, 0, Pw.data(), 2, 1, &error);
}

#pragma once
// The spline fixture with one-span Beziers built from packed points, for the span tests of the
// candidate finders and the point-on tests.

#include "agKernel.h"
#include "agSplineFixture.h"

#include <cmath>
#include <vector>

class agBezSpanFixture : public agSplineFixture {
protected:
    // A one-span Bezier of degree m on [t0, t1] from packed points (dim coordinates, then the
    // weight when rational).
    ag_spline* span(int m, const std::vector<double>& P, int dim, int rational = 0, double t0 = 0.0, double t1 = 1.0)
    {
        std::vector<double> knots(static_cast<std::size_t>(m), t0);
        knots.insert(knots.end(), static_cast<std::size_t>(m), t1);
        return array(m, 1, knots.data(), P.data(), dim, rational);
    }
    // The Bernstein coefficients on [0, 1] of a polynomial given in power basis.
    static std::vector<double> bernstein(const std::vector<double>& power)
    {
        const int n = static_cast<int>(power.size()) - 1;
        std::vector<double> b(power.size(), 0.0);
        for (int i = 0; i <= n; ++i)
            for (int k = 0; k <= i; ++k)
                b[i] += AG_binom[i][k] / AG_binom[n][k] * power[k];
        return b;
    }
    // The rational quarter circle of radius r about the origin, (r, 0) to (0, r) on [0, 1].
    ag_spline* quarter(double r) { return span(2, {r, 0.0, 1.0, r, r, std::sqrt(0.5), 0.0, r, 1.0}, 2, 1); }
};
